/*
 * Builds the ledger print component's fixed settings and its font fallback lists, and applies
 * placeholder substitutions to a copy of the print paragraphs.
 */
#include "report/PrintSettings.h"

#include "platform/BuildConfigAccess.h"

namespace vadev {

QStringList printFamilies(const QString &name)
{
    // "Arial" yields Arial, Liberation Sans, DejaVu Sans, SimSun, Noto Serif CJK SC and Noto Sans
    // CJK SC. Other names get only themselves plus the three Chinese faces.
    QStringList families{name};
    // Where the named face is missing, a metric twin or a plain face of the same kind stands in.
    if (name == QLatin1String("Arial") || name == QLatin1String("MS Sans Serif"))
        families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    families << QStringLiteral("SimSun") << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("Noto Sans CJK SC");
    return families;
}

PrintSettings ledgerPrintSettings()
{
    PrintSettings s;
    s.headerCentre = QStringLiteral("Page. &[Page]");
    s.headerFont = {printFamilies(QStringLiteral("MS Sans Serif")), 8, false, Qt::black};
    s.printFontName = QStringLiteral("Arial");
    s.title = productName() + QLatin1Char(' ') + QString::fromUtf8(vendorUrl());
    s.gridFontFamilies = printFamilies(s.printFontName);
    // Stored as a GB2312 face; any Chinese Song face prints it.
    const PrintFont heading{
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")},
        14,
        true,
        Qt::black};
    // A centred bold heading, then an empty 8-point line.
    s.beforeGrid = {
        {QStringLiteral("财 务 报 表"), heading, Qt::AlignHCenter},
        {QString(), {printFamilies(QStringLiteral("MS Sans Serif")), 8, false, Qt::black}, Qt::AlignHCenter}};
    // An empty bold line, then "%[Today]", which previewGrid replaces with today's date.
    s.afterGrid = {
        {QString(), {printFamilies(QStringLiteral("Arial")), 10, true, Qt::black}, Qt::AlignLeft},
        {QStringLiteral("%[Today]"), {printFamilies(QStringLiteral("Arial")), 8, true, Qt::black}, Qt::AlignLeft}};
    return s;
}

QList<PrintParagraph> substituted(const QList<PrintParagraph> &paragraphs, const Substitutions &substitutions)
{
    // Pairs apply in list order, so a later pair sees the text that the earlier ones produced.
    QList<PrintParagraph> copy = paragraphs;
    for (PrintParagraph &p : copy)
        for (const auto &[from, to] : substitutions)
            p.text.replace(from, to);
    return copy;
}

} // namespace vadev
