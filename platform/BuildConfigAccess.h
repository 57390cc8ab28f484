#pragma once

namespace vadev {

// The vendor's home and support page, chosen when the program is built.
const char *vendorUrl();

} // namespace vadev
