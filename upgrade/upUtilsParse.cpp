// The text routines of the upgrade client: addresses, HTTP dates, versions, command lines. They depend on
// nothing but QtCore and libcurl's URL parser, so the fuzz targets build them alone.
#include "upgrade/upUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace vadev {

namespace {

// Day 0 of TDateTime; every conversion here counts days from this date.
const QDate epoch(1899, 12, 30);

QString trimLeft(const QString &s)
{
    // Every code unit up to the blank, control characters included, counts as a blank.
    qsizetype i = 0;
    while (i < s.size() && s.at(i).unicode() <= ' ')
        ++i;
    return s.mid(i);
}

QString trimBoth(const QString &s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).unicode() <= ' ')
        --end;
    return trimLeft(s.left(end));
}

// The token before the first separator; the text keeps what follows it (or becomes empty).
QString takeToken(QString &text, const QString &separator)
{
    // With separator ":", the text "a:b:c" gives "a" and keeps "b:c"; without a separator, the
    // whole text is returned and the text becomes empty.
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return std::exchange(text, QString());
    QString token = text.left(at);
    text.remove(0, at + separator.size());
    return token;
}

// Leading blanks, an optional sign and decimal digits filling the rest, within 32 bits.
std::optional<int> strictInt(const QString &text)
{
    qsizetype i = 0;
    // Only spaces are skipped, not tabs; a text holding just a sign, or nothing, is rejected
    // below.
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The limit is max + 1 so that "-2147483648" still fits; qint64 keeps the running value
        // from overflowing before the check.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // "2147483648" is rejected here, while its negative was allowed through.
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

int toIntDef(const QString &text, int fallback)
{
    return strictInt(text).value_or(fallback);
}

int monthNumber(const QString &upper)
{
    static const char *const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 12; ++i) {
        if (upper == QLatin1String(names[i]))
            return i + 1;
    }
    return 0;
}

bool isWeekday(const QString &upper)
{
    static const char *const names[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return upper == QLatin1String(n); });
}

// Reads the calendar date and the time of day; false for a value that makes no date or time (the text
// then stays as far as it was read).
bool readDateAndTime(QString &s, QDateTime &utc)
{
    // Recognised by its first three letters, so "Sun," and "Sunday," are both dropped up to the
    // first blank.
    if (s.size() >= 3 && isWeekday(s.left(3).toUpper())) {
        takeToken(s, QStringLiteral(" "));
        s = trimLeft(s);
    }
    // Both positions are one-based, so a missing character gives 0. "06-Nov-94 08:49:37" has its
    // dash at 3 and blank at 10 and uses "-"; "06 Nov 1994 ..." has no dash and uses " ".
    const qsizetype dash = s.indexOf(QLatin1Char('-')) + 1;
    const qsizetype blank = s.indexOf(QLatin1Char(' ')) + 1;
    const QString sep = (dash <= 1 || dash >= blank) ? QStringLiteral(" ") : QStringLiteral("-");

    int day = 1;
    int month = 0;
    auto readDay = [&] {
        day = toIntDef(takeToken(s, sep), 1);
        s = trimLeft(s);
    };
    auto readMonth = [&] {
        month = monthNumber(takeToken(s, sep).toUpper());
        s = trimLeft(s);
    };
    const qsizetype firstSep = s.indexOf(sep);
    // The asctime form "Nov  6 08:49:37 1994" starts with the month; the other two forms start
    // with the day.
    if (monthNumber((firstSep < 0 ? s : s.left(firstSep)).toUpper()) != 0) {
        readMonth();
        readDay();
    } else {
        readDay();
        readMonth();
    }

    const QString yearToken = takeToken(s, QStringLiteral(" "));
    int year = toIntDef(yearToken, 1900);
    // In asctime the token taken as the year is the time: "08:49:37" is no number, so the year
    // comes from the rest ("1994") and the time token is put back for the code below.
    if (year == 1900) { // the form with the time before the year
        year = toIntDef(s, 1900);
        s = yearToken;
    }
    // Two-digit years: 94 becomes 1994 and 79 becomes 2079.
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    const QDate date(year, month, day);
    // An unknown month stays 0, and an impossible day such as 30 February is refused by QDate, so
    // both fail here.
    if (year < 1 || year > 9999 || !date.isValid())
        return false;
    utc = QDateTime(date, QTime(0, 0), Qt::UTC);

    // A time is read only when a colon remains. "08:49:37" adds 31777 seconds; "08:49" has no
    // seconds part and counts them as 0.
    if (s.contains(QLatin1Char(':'))) {
        QString time = takeToken(s, QStringLiteral(" "));
        const int hours = toIntDef(takeToken(time, QStringLiteral(":")), 0);
        const int minutes = toIntDef(takeToken(time, QStringLiteral(":")), 0);
        const int seconds = toIntDef(time, 0);
        if (hours < 0 || hours >= 24 || minutes < 0 || minutes >= 60 || seconds < 0 || seconds >= 60)
            return false;
        utc = utc.addSecs(hours * 3600 + minutes * 60 + seconds);
    }
    // What remains is the zone text, such as "GMT" or "+0200", which ParseHTTPDate reads.
    s = trimLeft(s);
    return true;
}

// Extension as the command rules see it: from the last "." after the last "\" or ":".
QString extensionOf(const QString &path)
{
    // The largest of the three positions wins: "C:\dir.x\prog" gives "\" at 8, not the "." at 6,
    // so it has no extension, while "prog.exe" gives ".exe".
    const qsizetype at = std::max(
        {path.lastIndexOf(QLatin1Char('.')), path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
    if (at < 0 || path.at(at) != QLatin1Char('.'))
        return {};
    return path.mid(at);
}

qsizetype lastPathSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
}

void deleteFirstQuote(QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('"'));
    if (at >= 0)
        text.remove(at, 1);
}

struct UrlDeleter {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// One part of a parsed address; nullopt when the part is absent, or empty text for "fail" through ok.
std::optional<QByteArray> urlPart(CURLU *url, CURLUPart what, unsigned flags, bool &ok)
{
    char *value = nullptr;
    const CURLUcode rc = curl_url_get(url, what, &value, flags);
    if (rc != CURLUE_OK) {
        // An absent part is not a failure; anything else (a bad escape, a zero byte) is.
        if (rc != CURLUE_NO_USER && rc != CURLUE_NO_PASSWORD && rc != CURLUE_NO_PORT && rc != CURLUE_NO_QUERY &&
            rc != CURLUE_NO_FRAGMENT && rc != CURLUE_NO_HOST && rc != CURLUE_NO_SCHEME)
            ok = false;
        return std::nullopt;
    }
    // Copied before curl_free, since libcurl allocated the text.
    QByteArray bytes(value);
    curl_free(value);
    return bytes;
}

} // namespace

TDateTime toTDateTime(const QDateTime &local)
{
    if (!local.isValid())
        return 0;
    // Before the epoch, the fraction moves away from zero: 1899-12-29 06:00 gives -1.25, not
    // -0.75.
    const qint64 days = epoch.daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

QDateTime fromTDateTime(TDateTime value)
{
    // Non-finite values and those beyond about 8200 years either side give an invalid result.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    const double day = std::trunc(value);
    // The absolute fraction undoes the sign rule of toTDateTime: -1.25 gives day -1 and 06:00.
    const double fraction = std::fabs(value - day);
    const QDate date = epoch.addDays(qint64(day));
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // A fraction that rounds up to a full day is held at 23:59:59.999 rather than rolling into the
    // next date.
    if (ms >= 86400000)
        ms = 86400000 - 1;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool SplitURL(const QString &address, TupURLParts &parts)
{
    QString text = address;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return false;
    const QByteArray bytes = text.toUtf8();
    // A zero byte would cut the C string passed to libcurl, so it is refused first; the flags
    // accept schemes libcurl cannot fetch and blanks inside the address.
    if (bytes.contains('\0') || curl_url_set(url.get(), CURLUPART_URL, bytes.constData(),
                                             CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return false;

    // ok collects failures from all parts, and nothing is written to parts until every check below
    // has passed.
    bool ok = true;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME, 0, ok);
    const auto host = urlPart(url.get(), CURLUPART_HOST, 0, ok);
    const auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, ok);
    const auto user = urlPart(url.get(), CURLUPART_USER, CURLU_URLDECODE, ok);
    const auto password = urlPart(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE, ok);
    const auto path = urlPart(url.get(), CURLUPART_PATH, CURLU_URLDECODE, ok);
    const auto query = urlPart(url.get(), CURLUPART_QUERY, CURLU_URLDECODE, ok);
    const auto fragment = urlPart(url.get(), CURLUPART_FRAGMENT, CURLU_URLDECODE, ok);
    if (!ok)
        return false;
    QByteArray extra;
    if (query)
        extra += '?' + *query;
    if (fragment)
        extra += '#' + *fragment;
    auto fits = [](const std::optional<QByteArray> &part, qsizetype limit) { return !part || part->size() <= limit; };
    if (!fits(scheme, 32) || !fits(host, 256) || !fits(user, 128) || !fits(password, 128) || !fits(path, 2048) ||
        extra.size() > 2048)
        return false;
    bool portOk = true;
    const uint portNumber = port ? port->toUInt(&portOk) : 0;
    if (!portOk || portNumber > 65535)
        return false;

    parts.Scheme = QString::fromUtf8(scheme.value_or(QByteArray()));
    parts.HostName = QString::fromUtf8(host.value_or(QByteArray()));
    parts.Port = quint16(portNumber);
    parts.UserName = QString::fromUtf8(user.value_or(QByteArray()));
    parts.Password = QString::fromUtf8(password.value_or(QByteArray()));
    parts.Path = QString::fromUtf8(path.value_or(QByteArray()));
    parts.ExtraInfo = QString::fromUtf8(extra);
    return true;
}

QString URLToFileName(const QString &url)
{
    QString text = url;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text.mid(lastPathSeparator(text) + 1);
}

TDateTime ParseHTTPDate(const QString &input)
{
    QString s = trimBoth(input);
    if (s.isEmpty())
        return 0;
    QDateTime utc;
    if (!readDateAndTime(s, utc))
        utc = QDateTime(epoch, QTime(0, 0), Qt::UTC);

    qint64 offset = 0;
    // A zone needs a sign and four digits: "+0200" gives 7200 seconds, which are subtracted to
    // reach UTC; "GMT" leaves the offset at 0.
    if (s.size() >= 5 && (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-'))) {
        const auto hours = strictInt(s.mid(1, 2));
        const auto minutes = strictInt(s.mid(3, 2));
        if (hours && minutes && *hours >= 0 && *hours < 24 && *minutes >= 0 && *minutes < 60)
            offset = (qint64(*hours) * 3600 + qint64(*minutes) * 60) * (s.at(0) == QLatin1Char('-') ? -1 : 1);
    }
    // The local time of that very instant (its own daylight-saving state), not the state of today.
    return toTDateTime(utc.addSecs(-offset).toLocalTime());
}

int CompareVersions(const QString &a, const QString &b)
{
    // The added "." closes the last part, and missing parts become "0": "1.2" gives 1, 2, 0, 0,
    // while "1.2.3.4.5" drops the 5.
    auto split = [](QString v) {
        v += QLatin1Char('.');
        QStringList parts;
        for (int i = 0; i < 4; ++i)
            parts << (v.contains(QLatin1Char('.')) ? takeToken(v, QStringLiteral(".")) : QStringLiteral("0"));
        return parts;
    };
    const QStringList pa = split(a);
    const QStringList pb = split(b);
    for (int i = 0; i < 4; ++i) {
        const int x = toIntDef(pa[i], -1);
        const int y = toIntDef(pb[i], -1);
        // Any part that is not a number, an empty part included, switches to a byte comparison of
        // the whole texts: "1.2a" against "1.10" compares "2" with "1" and returns 1.
        if (x == -1 || y == -1) {
            const QByteArray ba = a.toUtf8();
            const QByteArray bb = b.toUtf8();
            const int c = std::memcmp(ba.constData(), bb.constData(), size_t(std::min(ba.size(), bb.size())));
            if (c != 0)
                return c > 0 ? 1 : -1;
            // When one text starts with the other, the longer one is the newer.
            return ba.size() == bb.size() ? 0 : (ba.size() > bb.size() ? 1 : -1);
        }
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

quint8 PercentOf(qint64 total, qint64 part)
{
    if (total == 0)
        return 0;
    // Ties go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
    const double value = std::nearbyint(double(part) * 100.0 / double(total)); // ties to even
    // Bounded so that the conversion to qint64 below stays defined.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    // Only the low byte is kept, so a part three times the total gives 300 and returns 44.
    return quint8(qint64(value) & 0xFF);
}

int SecondsLeft(qint64 total, qint64 received, int elapsed)
{
    // Worked out in floating point and held to an int: one byte of a 2 GB file after a minute would be
    // more seconds than an int holds.
    const double expected = received != 0 ? std::nearbyint(double(total) / double(received) * double(elapsed)) : 0.0;
    // With total 1000, received 250 and 10 seconds elapsed, the whole takes 40 seconds and 30 are
    // left; with nothing received, the result is minus the elapsed seconds.
    const double left = expected - double(elapsed);
    if (!std::isfinite(left))
        return 0;
    return int(std::clamp(left, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

void SplitCommandLine(const QString &command, QString &program, QString &parameters)
{
    program.clear();
    parameters.clear();
    QString s = trimBoth(command);
    if (s.isEmpty())
        return;

    // Quoted form: for "\"C:\Prog\app.exe\" \"%1\"" both quotes around the program are removed,
    // the program is the quoted text, and the two quotes around "%1" are deleted from the
    // parameters.
    const qsizetype open = s.indexOf(QLatin1Char('"'));
    if (open >= 0) {
        s.remove(open, 1);
        const qsizetype close = s.indexOf(QLatin1Char('"'), open);
        if (close >= 0) {
            s.remove(close, 1);
            if (open == 0) {
                program = s.left(close);
                parameters = trimBoth(s.mid(close + 1));
                deleteFirstQuote(parameters);
                deleteFirstQuote(parameters);
            } else {
                // With the quote later, as in app.exe "x", the program ends one character before
                // it (the blank) and the parameters start at its place.
                parameters = s.mid(open);
                program = s.left(std::max<qsizetype>(open - 1, 0));
            }
            program = trimBoth(program);
            parameters = trimBoth(parameters);
            return;
        }
    }

    const QString remembered = s;
    program = s;
    // Separators are tried in this order until one yields parameters. A split is skipped when the
    // text so far has an extension but the part left of the separator would not, as with a folder
    // name that contains " -".
    for (const char *separator : {" -", " /", " \\", ",", " %"}) {
        if (!parameters.isEmpty())
            break;
        const QString sep = QLatin1String(separator);
        const qsizetype at = s.indexOf(sep);
        const QString left = at < 0 ? s : s.left(at);
        // A comma is dropped; other separators stay with the parameters, so "run.exe /s" gives
        // "/s".
        const QString right = at < 0 ? QString() : s.mid(sep == QLatin1String(",") ? at + 1 : at);
        if (!extensionOf(program).isEmpty() && extensionOf(left).isEmpty())
            continue;
        program = left;
        parameters = right;
    }

    // "rundll32.exe shell32.dll,Control_RunDLL x.cpl" splits at the comma into a program ending in
    // ".dll", so it is split again at the first blank after the folder: program "rundll32.exe",
    // parameters "shell32.dll,Control_RunDLL x.cpl".
    if (extensionOf(program).toUpper() == QLatin1String(".DLL") &&
        program.toUpper().contains(QLatin1String("RUNDLL"))) {
        const qsizetype folderEnd = lastPathSeparator(remembered) + 1;
        QString name = remembered.mid(folderEnd);
        const QString first = takeToken(name, QStringLiteral(" "));
        program = remembered.left(folderEnd) + first;
        parameters = name;
    }
    program = trimBoth(program);
    parameters = trimBoth(parameters);
}

} // namespace vadev
