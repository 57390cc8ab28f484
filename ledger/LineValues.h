#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vadev {

// One ledger line as the entry panel holds it: every value as the text of its box.
struct LineTexts {
    QString category;
    QString date;
    QString summary;
    QString unit;
    QString income;
    QString received;
    QString expense;
    QString paid;
    QString receivable; // never shown; set by the compute step
    QString payable;
};

// A stored value as the panel shows it: empty when missing, numbers in the general format.
QString fieldText(const QVariant &value);

// minuend - subtrahend written in the general format, so the stored difference carries the rounding of
// its 15-digit text (0.3 - 0.1 is stored as 0.2). Throws the conversion error for a text that is no number.
QString differenceText(const QString &minuend, const QString &subtrahend);

// The column values of data to write. Every conversion happens here, before anything is written.
QVariantMap lineValues(const LineTexts &texts);

} // namespace vadev
