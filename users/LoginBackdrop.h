#pragma once

#include <QPixmap>
#include <QSize>

namespace vadev {

// The sign-in window's background: a title band over ruled cash-book paper, drawn for the size given.
QPixmap loginBackdrop(const QSize &size);

} // namespace vadev
