/*
 * Builds the rich-text question asked before a restore replaces the ledger: a line naming both
 * files, a two-column HTML table setting the chosen file's figures beside the current ledger's,
 * and a note that the replaced ledger is kept. The helpers cell, row and dayOrDash each format one
 * piece of the table, and restoreQuestion calls them once per figure.
 */
#include "backup/RestoreComparison.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <functional>

namespace vadev {

namespace {
// The sum names, in the order of LedgerSummary::sums; the loop below indexes this array by
// position, so it needs a name for every sum.
const char *const amountNames[] = {"收入合计", "已收金额", "应收账款", "支出合计", "已付金额", "应付账款"};

QString cell(const QString &text, bool header = false)
{
    const char *tag = header ? "th" : "td";
    return QStringLiteral("<%1 align=\"right\" style=\"padding: 1px 8px\">%2</%1>")
        .arg(QLatin1String(tag), text.toHtmlEscaped());
}

QString row(const QString &name, const QString &source, const QString &ledger)
{
    return QStringLiteral("<tr><td>%1</td>%2%3</tr>").arg(name.toHtmlEscaped(), cell(source), cell(ledger));
}

QString dayOrDash(const QString &day)
{
    return day.isEmpty() ? QStringLiteral("—") : day;
}
} // namespace

QString restoreQuestion(const QString &ledger, const QString &source, const LedgerSummary &fromSource,
                        const std::optional<LedgerSummary> &fromLedger)
{
    const QLocale numbers(QLocale::Chinese, QLocale::China);
    // An unreadable ledger shows 无法读取 in each of its cells, so each row passes only the lambda
    // that picks its figure.
    const auto ledgerSide = [&](const std::function<QString(const LedgerSummary &)> &figure) {
        return fromLedger ? figure(*fromLedger) : QStringLiteral("无法读取");
    };
    QString table = QStringLiteral("<table cellspacing=\"0\"><tr><th></th>%1%2</tr>")
                        .arg(cell(QStringLiteral("要恢复的备份"), true), cell(QStringLiteral("现在的账本"), true));
    table += row(QStringLiteral("行数"), numbers.toString(fromSource.lines),
                 ledgerSide([&](const LedgerSummary &s) { return numbers.toString(s.lines); }));
    table += row(QStringLiteral("最早日期"), dayOrDash(fromSource.firstDay),
                 ledgerSide([](const LedgerSummary &s) { return dayOrDash(s.firstDay); }));
    table += row(QStringLiteral("最晚日期"), dayOrDash(fromSource.lastDay),
                 ledgerSide([](const LedgerSummary &s) { return dayOrDash(s.lastDay); }));
    // Amounts use the Chinese locale's grouping with two decimals, so 1234567.5 shows as
    // 1,234,567.50.
    for (size_t amount = 0; amount < fromSource.sums.size(); ++amount)
        table += row(QString::fromUtf8(amountNames[amount]), numbers.toString(fromSource.sums[amount], 'f', 2),
                     ledgerSide([&](const LedgerSummary &s) { return numbers.toString(s.sums[amount], 'f', 2); }));
    table += QStringLiteral("</table>");
    // The ledger fills %1 although it is named second in the sentence; the ledger's path is made
    // absolute, while the source's path is shown as given.
    return QStringLiteral("<p>要用“%2”替换账本“%1”吗？</p>%3<p>替换前的账本会另存一份在它旁边。</p>")
        .arg(QDir::toNativeSeparators(QFileInfo(ledger).absoluteFilePath()).toHtmlEscaped(),
             QDir::toNativeSeparators(source).toHtmlEscaped(), table);
}

} // namespace vadev
