/*
 * Formats numbers, dates and times in fixed forms, and parses numbers and dates strictly, throwing
 * vadev::Error with a two-language message on bad input.
 */
#include "platform/Text.h"

#include "platform/Error.h"

#include <QRegularExpression>

#include <cmath>

namespace vadev {

QString formatGeneral(double value)
{
    // NaN reads as "0", the same as zero itself.
    if (value == 0.0 || std::isnan(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    // 'g' switches to an exponent early; plain digits read better up to 15 of them.
    if (text.contains(QLatin1Char('e'))) {
        const double magnitude = std::fabs(value);
        if (magnitude >= 1e-5 && magnitude < 1e15) {
            // The decimals are chosen to leave 15 significant digits: for 1e-5, 'g' gives "1e-05"
            // and the exponent is -5. So 15 + 5 - 1 = 19 decimals are asked for, and trimming the
            // trailing zeros gives "0.00001".
            text = QString::number(value, 'f', 15 - static_cast<int>(std::floor(std::log10(magnitude))) - 1);
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
        } else {
            // Outside that range the exponent stays, written with a capital E and no plus sign:
            // 1e-20 becomes "1E-20".
            text.replace(QStringLiteral("e+"), QStringLiteral("E"));
            text.replace(QStringLiteral("e-"), QStringLiteral("E-"));
        }
    }
    return text;
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

QString dateTimeText(const QDateTime &dateTime)
{
    return dateText(dateTime.date()) + QLatin1Char(' ') + timeText(dateTime.time());
}

double parseFloat(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    bool ok = false;
    double value = 0;
    if (number.match(text).hasMatch())
        value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw Error(QStringLiteral("“%1”不是有效的数字。金额只能填写数字，例如 1234.56（不用千位分隔符）。\n"
                                   "('%1' is not a valid floating point value)")
                        .arg(text));
    return value;
}

QDate parseDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{1,4})-(\d{1,2})-(\d{1,2})\s*$)"));
    const auto match = form.match(text);
    QDate date;
    // The pattern checks only the shape, so one-digit months and days such as 2010-9-16 pass;
    // QDate then refuses a day that does not exist, such as 2010-02-30.
    if (match.hasMatch())
        date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        throw Error(
            QStringLiteral("“%1”不是有效的日期。请按“年-月-日”填写，例如 2010-09-16。\n('%1' is not a valid date)")
                .arg(text));
    return date;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every character at 0x20 or below counts as a blank, spaces and control characters alike;
    // characters above it are kept.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace vadev
