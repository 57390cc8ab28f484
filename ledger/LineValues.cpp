/*
 * Turns the entry panel's texts into the column values of a ledger line, and turns stored values
 * back into panel text. checkedLineValues runs the chain: required boxes, then the category, then
 * the two outstanding amounts computed by differenceText, then lineValues, which converts every
 * box. Any failure throws Error before a value map exists, so a caller writes all of a line or
 * none of it.
 */
#include "ledger/LineValues.h"

#include "platform/Error.h"
#include "platform/Text.h"

#include <QRegularExpression>

#include <cmath>

namespace vadev {

QString fieldText(const QVariant &value)
{
    // A missing value becomes empty text rather than a zero, so an empty stored cell shows as an
    // empty box.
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

double roundToMoney(double value)
{
    // Ten-thousandths are the finest unit the footer shows; beyond that a difference only carries the binary
    // error of its operands (1458.51 - 1385.58 is 72.93000000000006). Amounts beyond 10^11 keep every digit
    // a double holds anyway.
    if (!std::isfinite(value) || std::abs(value) >= 1e11)
        return value;
    // The value is scaled to ten-thousandths, rounded, and scaled back. For -0.00004, the scaled
    // value -0.4 rounds to -0, which the next line turns into a plain 0.
    const double rounded = std::round(value * 10000.0) / 10000.0;
    return rounded == 0.0 ? 0.0 : rounded; // never a negative zero
}

QString differenceText(const QString &minuend, const QString &subtrahend)
{
    const double a = parseFloat(minuend);
    const double b = parseFloat(subtrahend);
    return formatGeneral(roundToMoney(a - b));
}

QString changedLineMessage(const QString &outcome, const QVariantMap &current)
{
    // The columns in the order the message lists them. Keys absent from current read as null,
    // which fieldText shows as empty.
    static const std::pair<const char *, const char *> shown[] = {
        {"a", "收支类别"}, {"day1", "日期"},  {"b", "项目摘要"}, {"c", "单位名称"},
        {"1", "收入合计"}, {"2", "已收金额"}, {"4", "支出合计"}, {"5", "已付金额"}};
    QString text = QStringLiteral("这条记录已被其他用户修改，%1。\n它现在的内容是：").arg(outcome);
    for (const auto &[column, label] : shown)
        text += QStringLiteral("\n%1：%2")
                    .arg(QString::fromUtf8(label), fieldText(current.value(QString::fromLatin1(column))));
    return text;
}

double amountValue(const QString &text)
{
    // The number is parsed before the pattern check, so text that is no number throws the
    // conversion error instead of the range error.
    const double value = parseFloat(text);
    // Plain digits only: no sign, no exponent, whatever was typed or pasted.
    static const QRegularExpression plain(QStringLiteral(R"(^\s*(\d{1,11}(\.\d{0,4})?|\.\d{1,4})\s*$)"));
    // The pattern allows at most 11 whole digits and 4 decimals. "12." and ".5" pass, while "-5",
    // "1e3" and a 12-digit amount fail.
    if (!plain.match(text).hasMatch())
        throw Error(QStringLiteral("金额“%1”超出范围：只能输入 0 到 %2 之间的数，最多 4 位小数。")
                        .arg(text, QString::fromLatin1(largestAmount)));
    return value;
}

QVariantMap lineValues(const LineTexts &texts)
{
    QVariantMap values;
    values.insert(QStringLiteral("a"), trimmed(texts.category));
    values.insert(QStringLiteral("b"), trimmed(texts.summary));
    values.insert(QStringLiteral("c"), trimmed(texts.unit));
    values.insert(QStringLiteral("1"), amountValue(texts.income));
    values.insert(QStringLiteral("2"), amountValue(texts.received));
    // The two computed differences are only parsed, not range-checked, because received above
    // income gives a negative amount. For example, income 80 and received 100 give -20.
    values.insert(QStringLiteral("3"), parseFloat(texts.receivable));
    values.insert(QStringLiteral("4"), amountValue(texts.expense));
    values.insert(QStringLiteral("5"), amountValue(texts.paid));
    values.insert(QStringLiteral("6"), parseFloat(texts.payable));
    // Parsing and reformatting stores the date as yyyy-mm-dd text, whatever form was typed.
    values.insert(QStringLiteral("day1"), dateText(parseDate(texts.date)));
    // Every line written here carries o='1', the flag the quick query selects on.
    values.insert(QStringLiteral("o"), QStringLiteral("1"));
    return values;
}

QString missingFieldMessage(const LineTexts &texts)
{
    // The date and unit boxes are not required. The first empty box in this order decides the
    // message.
    const std::pair<const QString *, const char *> required[] = {
        {&texts.category, "收支类别必须输入！"}, {&texts.summary, "项目摘要必须输入！"},
        {&texts.income, "收入合计必须输入！"},   {&texts.received, "已收金额必须输入！"},
        {&texts.expense, "支出合计必须输入！"},  {&texts.paid, "已付金额必须输入！"}};
    for (const auto &[text, message] : required)
        if (trimmed(*text).isEmpty())
            return QString::fromUtf8(message);
    return QString();
}

// texts is taken by value because its receivable and payable are overwritten before conversion.
QVariantMap checkedLineValues(LineTexts texts)
{
    const QString missing = missingFieldMessage(texts);
    if (!missing.isEmpty())
        throw Error(missing);
    const QString category = trimmed(texts.category);
    if (category != QStringLiteral("收入") && category != QStringLiteral("支出"))
        throw Error(QStringLiteral("收支类别“%1”无效：只能是“收入”或“支出”。").arg(category));
    texts.receivable = differenceText(texts.income, texts.received);
    texts.payable = differenceText(texts.expense, texts.paid);
    return lineValues(texts);
}

} // namespace vadev
