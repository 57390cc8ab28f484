#pragma once

#include "data/AmountLimit.h"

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

// A computed amount rounded to ten-thousandths, the footer's precision.
double roundToMoney(double value);

// minuend - subtrahend rounded to money and written in the general format, so the stored difference is the
// amount a person would write (1458.51 - 1385.58 is stored as 72.93). Throws the conversion error for a text
// that is no number.
QString differenceText(const QString &minuend, const QString &subtrahend);

// Tells that the line was changed by someone else since it was read, what was therefore not done (outcome), and
// what the line holds now, field by field as the panel names them.
QString changedLineMessage(const QString &outcome, const QVariantMap &current);

// The amount an entry box holds; throws the conversion error for a text that is no number and the range error
// for one that is negative, written with an exponent, too large or too finely divided.
double amountValue(const QString &text);

// The column values of data to write. Every conversion happens here, before anything is written.
QVariantMap lineValues(const LineTexts &texts);

// What the entry panel says of the first of its required boxes that is empty (category, summary, the four
// amounts, in the panel's order); empty when every one is filled.
QString missingFieldMessage(const LineTexts &texts);

// A line written without the panel, as the panel would write it: the required boxes, the category one of the
// two the panel offers, the outstanding parts computed from the totals, then lineValues. Throws vadev::Error
// with the first reason.
QVariantMap checkedLineValues(LineTexts texts);

} // namespace vadev
