#pragma once

#include <QColor>
#include <QString>

namespace vadev {

class Dataset;

// What printing and export read of the ledger grid in its current state: its rows in their current
// order, its columns (titles, visibility, relative widths), its footer and its row colours.
class GridSource {
public:
    virtual ~GridSource() = default;
    virtual Dataset *dataset() const = 0; // the ledger view; may be closed
    virtual int columnCount() const = 0;
    virtual QString columnCaption(int column) const = 0; // "band|title"
    virtual QString columnField(int column) const = 0;   // field name in the dataset
    virtual bool columnVisible(int column) const = 0;
    virtual int columnWidth(int column) const = 0; // current width in pixels
    virtual Qt::Alignment columnAlignment(int column) const = 0;
    virtual QString cellText(int row, int column) const = 0; // as the grid shows it
    virtual QString footerFixedText(int column) const = 0;   // the balance text; empty for sums
    virtual QString footerDisplayText(int column) const = 0; // what the footer shows (sum or text)
    virtual QColor rowBackground(int row) const = 0;         // alternating or pale green
    // Before a print or an export reads the rows: a grid that shows only the newest lines of a load still under
    // way waits for the rest.
    virtual void completeRows() {}
};

} // namespace vadev
