#pragma once

#include <QIcon>

namespace vadev {

enum class ToolbarPicture { NewLine, DeleteLine, Print, Reports, Backup, Settings, Support };

// The 32 x 32 toolbar pictures, drawn rather than shipped so that they stay sharp on any screen.
QIcon toolbarIcon(ToolbarPicture picture);

} // namespace vadev
