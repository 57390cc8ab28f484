#pragma once

#include "report/PrintSettings.h"

#include <QImage>
#include <QObject>

#include <memory>

class QPrinter;
class QWidget;

namespace vadev {

class GridPrintDocument;
class GridSource;

// The main window's grid printing component: fixed print settings, the grid it prints and the
// substitutions, both set again before every print, and the printer the user has chosen and set up.
class TPrintGrid final : public QObject {
    Q_OBJECT
public:
    explicit TPrintGrid(QObject *parent = nullptr);
    ~TPrintGrid() override;

    const GridSource *grid() const { return m_grid; }
    void setGrid(const GridSource *grid) { m_grid = grid; }
    const Substitutions &substitutions() const { return m_substitutions; }
    void setSubstitutions(const Substitutions &substitutions) { m_substitutions = substitutions; }
    const PrintSettings &settings() const { return m_settings; }
    // The heading printed over the grid ("财 务 报 表" for the ledger), and a picture under it if one is given.
    void setHeading(const QString &heading, const QImage &picture = QImage());

    QPrinter &printer(); // made on first use: asking the print system for printers takes a moment
    // The report of the grid as it is now, laid out for the printer's paper; nullptr without a grid.
    std::unique_ptr<GridPrintDocument> document();
    // The modal print preview, from which the user prints.
    void Preview(QWidget *parent);

private:
    const GridSource *m_grid = nullptr;
    PrintSettings m_settings;
    Substitutions m_substitutions;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace vadev
