#include "ledger/LineValues.h"

#include "platform/Text.h"

namespace vadev {

QString fieldText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        return formatGeneral(value.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

QString differenceText(const QString &minuend, const QString &subtrahend)
{
    const double a = parseFloat(minuend);
    const double b = parseFloat(subtrahend);
    return formatGeneral(a - b);
}

QVariantMap lineValues(const LineTexts &texts)
{
    QVariantMap values;
    values.insert(QStringLiteral("a"), trimmed(texts.category));
    values.insert(QStringLiteral("b"), trimmed(texts.summary));
    values.insert(QStringLiteral("c"), trimmed(texts.unit));
    values.insert(QStringLiteral("1"), parseFloat(texts.income));
    values.insert(QStringLiteral("2"), parseFloat(texts.received));
    values.insert(QStringLiteral("3"), parseFloat(texts.receivable));
    values.insert(QStringLiteral("4"), parseFloat(texts.expense));
    values.insert(QStringLiteral("5"), parseFloat(texts.paid));
    values.insert(QStringLiteral("6"), parseFloat(texts.payable));
    values.insert(QStringLiteral("day1"), dateText(parseDate(texts.date)));
    values.insert(QStringLiteral("o"), QStringLiteral("1"));
    return values;
}

} // namespace vadev
