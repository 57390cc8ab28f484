#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <Qt>

namespace vadev {

// A font asked for by families in order, so a name missing on this system falls back to a face
// of the same kind (Song-style Chinese stays Song-style).
struct PrintFont {
    QStringList families;
    qreal pointSize = 10;
    bool bold = false;
    QColor colour = Qt::black;
};

struct PrintParagraph {
    QString text;
    PrintFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QImage picture = QImage(); // printed instead of the text when set: as wide as the page, at most half as high
};

using Substitutions = QList<QPair<QString, QString>>;

// What the grid printer is set to. The stored texts keep their placeholders; substitutions apply to a
// copy for one print only.
struct PrintSettings {
    enum class Rule { None, Single, Double };

    bool fitToPageWidth = true;
    bool colour = true;
    bool rowAutoStretch = true;
    qreal marginMm = 20.0; // top, bottom, left and right
    QString headerCentre;  // "&[Page]" becomes the page number
    Rule headerRule = Rule::Double;
    PrintFont headerFont;
    QString footerText;
    QString printFontName; // the grid's fonts print under this name, sizes and styles kept
    QString title;         // centred over the column titles on every page, in the grid's title font
    QList<PrintParagraph> beforeGrid;
    QList<PrintParagraph> afterGrid;

    // The grid's own look: its font (screen pixels) and the colours of the titles and the footer.
    qreal gridFontPixels = 14;
    QStringList gridFontFamilies;
    QColor titleBackground{166, 202, 240};
    QColor footerBackground{255, 194, 134};
};

// The fixed settings of the ledger's print component.
PrintSettings ledgerPrintSettings();
// Placeholders replaced in a copy of the paragraphs; the originals are left as they are.
QList<PrintParagraph> substituted(const QList<PrintParagraph> &paragraphs, const Substitutions &substitutions);
// The font families to print a font named name with: that name first, then faces that hold Chinese.
QStringList printFamilies(const QString &name);

} // namespace vadev
