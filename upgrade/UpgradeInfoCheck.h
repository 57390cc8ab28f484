#pragma once

#include "upgrade/UpgradeInfo.h"

#include <QDate>
#include <QString>

#include <optional>

namespace vadev {

// What this build asks of a signed information file besides its signature: that it is still current, names
// this product and platform, gives every release file its size, and points only at http and https addresses.
struct InfoExpectations {
    QString product;
    QString platform;
    QDate today;
    // Files of older publishers, without "#expires", "#product", "#platform" and "#size-urlN": read as they
    // are (no expiry, any product, the general size cap) only where the build allows them.
    bool olderPublishersAllowed = false;
};
// The expectations of the running build, for the day given.
InfoExpectations buildInfoExpectations(const QDate &today);

enum class InfoVerdict {
    Usable,
    Expired,       // "#expires" lies before today
    OtherProduct,  // made for another program of the publisher
    OtherPlatform, // made for another system
    Incomplete,    // a line this build requires is missing or unreadable
    UnsafeAddress, // an address neither http nor https
};
InfoVerdict checkInfoFile(const InfoFile &info, const QList<ReleaseFile> &files, const InfoExpectations &expected);

// "MM/DD/YYYY" as a date, nothing when it is not exactly such a date.
std::optional<QDate> parseInfoDate(const QByteArray &text);
// The size of a release file from "#size-<url key>=" (decimal digits, at most 2147483647 bytes).
std::optional<qint64> releaseFileSize(const InfoFile &info, const QByteArray &urlKey);

} // namespace vadev
