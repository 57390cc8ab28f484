#pragma once

#include <QString>

namespace vadev {

// The vendor's home and support page, chosen when the program is built.
const char *vendorUrl();
// The program's name, and the name with its version as the main window's title shows it.
QString productName();
QString productTitle();

} // namespace vadev
