/*
 * Decides whether a signature-checked information file may be acted on. buildInfoExpectations
 * gathers the running build's product, platform and day. checkInfoFile then tests the release list
 * and the file's "expires", "product", "platform", "method" and "size-" entries against them, and
 * returns the first verdict that fails. parseInfoDate and releaseFileSize read entries strictly,
 * so a line that is present but malformed stops the check rather than counting as missing.
 */
#include "upgrade/UpgradeInfoCheck.h"

#include "BuildConfig.h"

#include <QRegularExpression>

namespace vadev {

namespace {

// Same cap as the 2 GB named in the over-cap notice; a size above it is refused, not clipped.
constexpr qint64 largestReleaseFile = 0x7fffffff; // what the download engine takes at most

bool sameName(const QByteArray &value, const QString &expected)
{
    // The value is decoded with infoText and compared ignoring surrounding blanks and case, so
    // padding or other capitals still match.
    return infoText(value).trimmed().compare(expected, Qt::CaseInsensitive) == 0;
}

// Only what a web server answers: a local file, another protocol or a script is never fetched or opened.
bool webAddress(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

InfoExpectations buildInfoExpectations(const QDate &today)
{
    InfoExpectations expected;
    expected.product = QString::fromUtf8(build::updateProduct);
    expected.platform = QString::fromUtf8(build::updatePlatform);
    expected.today = today;
    // Files lacking the newer entries can pass only where build::forTests is set.
    expected.olderPublishersAllowed = build::forTests;
    return expected;
}

std::optional<QDate> parseInfoDate(const QByteArray &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, so the captures are reordered. A month of 13 or February 30
    // fits the pattern but gives an invalid date, and so nothing.
    const QDate date(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<qint64> releaseFileSize(const InfoFile &info, const QByteArray &urlKey)
{
    const QByteArray text = info.value("size-" + urlKey).trimmed();
    // Ten digits at most keeps toLongLong far from qint64 overflow. An eleven-digit value is
    // refused here, and a ten-digit one such as 9999999999 by the cap below.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const qint64 size = text.toLongLong();
    return size <= largestReleaseFile ? std::optional<qint64>(size) : std::nullopt;
}

InfoVerdict checkInfoFile(const InfoFile &info, const QList<ReleaseFile> &files, const InfoExpectations &expected)
{
    // Addresses are checked first, so an unsafe address outranks every other verdict.
    for (const ReleaseFile &file : files) {
        if (!webAddress(file.url))
            return InfoVerdict::UnsafeAddress;
    }
    // A line that is there counts, whatever the build allows for one that is not.
    const QByteArray expires = info.value("expires");
    if (!expires.isEmpty()) {
        const std::optional<QDate> last = parseInfoDate(expires);
        if (!last)
            return InfoVerdict::Incomplete;
        if (*last < expected.today)
            return InfoVerdict::Expired;
    }
    const QByteArray product = info.value("product");
    if (!product.isEmpty() && !sameName(product, expected.product))
        return InfoVerdict::OtherProduct;
    const QByteArray platform = info.value("platform");
    if (!platform.isEmpty() && !sameName(platform, expected.platform))
        return InfoVerdict::OtherPlatform;
    for (const ReleaseFile &file : files) {
        if (!info.value("size-" + file.key).isEmpty() && !releaseFileSize(info, file.key))
            return InfoVerdict::Incomplete;
    }
    if (expected.olderPublishersAllowed)
        return InfoVerdict::Usable;
    // From here on only strict builds remain, and all three header entries must be present.
    if (expires.isEmpty() || product.isEmpty() || platform.isEmpty())
        return InfoVerdict::Incomplete;
    // A release that is only a web page to open downloads nothing.
    if (upgradeMethodOf(info.value("method")) != umRedirectToURL) {
        // Every listed file, url0 and the numbered ones included, needs its own size-<key> entry;
        // an empty list passes.
        for (const ReleaseFile &file : files) {
            if (!releaseFileSize(info, file.key))
                return InfoVerdict::Incomplete;
        }
    }
    return InfoVerdict::Usable;
}

} // namespace vadev
