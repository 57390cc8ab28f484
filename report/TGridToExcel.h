#pragma once

#include "ledger/GridSource.h"
#include "report/GridSheet.h"

#include <QObject>
#include <QString>

class QWidget;

namespace vadev {

class TExportProgress;

// The export of the grid to an .xls file (GridSheet) with its question before a file is replaced and its
// progress window. Made for one export and discarded afterwards.
class TGridToExcel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(vadev::GridSource *Grid READ Grid WRITE setGrid)
    Q_PROPERTY(bool ShowProgress READ ShowProgress WRITE setShowProgress)
    Q_PROPERTY(QString TitleName READ TitleName WRITE setTitleName)
    Q_PROPERTY(QString BeginDate READ BeginDate WRITE setBeginDate)
    Q_PROPERTY(QString EndDate READ EndDate WRITE setEndDate)
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
public:
    enum class Outcome {
        NothingToWrite, // closed or empty ledger, or no file name
        TooManyRows,    // refused before any file was touched
        Kept,           // the existing file was kept
        Written,
        Failed, // reported; no partial file is left and an earlier file is intact
    };

    static constexpr int sheetRows = GridSheet::sheetRows;

    explicit TGridToExcel(QWidget *window = nullptr);
    ~TGridToExcel() override;

    GridSource *Grid() const { return m_grid; }
    void setGrid(GridSource *grid) { m_grid = grid; }
    bool ShowProgress() const { return m_showProgress; }
    void setShowProgress(bool show) { m_showProgress = show; }
    QString TitleName() const { return m_titleName; }
    void setTitleName(const QString &text) { m_titleName = text; }
    QString BeginDate() const { return m_beginDate; }
    void setBeginDate(const QString &text) { m_beginDate = text; }
    QString EndDate() const { return m_endDate; }
    void setEndDate(const QString &text) { m_endDate = text; }
    QString UserName() const { return m_userName; }
    void setUserName(const QString &text) { m_userName = text; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString &text) { m_fileName = text; }

    Outcome Export();

    // How many ledger lines one sheet holds under this exporter's header, titles and footer.
    int linesThatFit() const;
    // The progress window while an export runs (for looking at it), else nullptr.
    TExportProgress *progressWindow() const { return m_progress; }

private:
    GridSheet sheet() const;

    QWidget *m_window;
    GridSource *m_grid = nullptr;
    bool m_showProgress = true;
    QString m_titleName;
    QString m_beginDate;
    QString m_endDate;
    QString m_userName;
    QString m_fileName;
    TExportProgress *m_progress = nullptr;
};

} // namespace vadev
