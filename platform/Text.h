#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vadev {

// The program's one way of writing numbers and dates as text.
QString formatGeneral(double value);             // at most 15 significant digits, "." decimal point
QString dateText(const QDate &date);             // yyyy-mm-dd
QString timeText(const QTime &time);             // hh:mm:ss
QString dateTimeText(const QDateTime &dateTime); // date, one blank, time

// Conversions that fail with the program's conversion messages (vadev::Error): what to type instead, then
// "('%s' is not a valid floating point value)" or "('%s' is not a valid date)".
double parseFloat(const QString &text);
QDate parseDate(const QString &text);

// Leading and trailing blanks and control characters removed.
QString trimmed(const QString &text);

} // namespace vadev
