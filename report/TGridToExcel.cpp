/*
 * Writes the bound grid's ledger to a spreadsheet file in one call to Export, which runs its
 * checks in a fixed order: closed or empty data or a blank file name, then the sheet's row
 * capacity, then the question before an existing file is replaced, and only then the write. Each
 * failed check returns its Outcome before the next one runs, so a refused export touches no file.
 * The progress window is owned by Export itself, and the write callback and progressWindow() reach
 * it through m_progress, which is set only while the write runs.
 */
#include "report/TGridToExcel.h"

#include "data/Dataset.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "report/GridSheet.h"
#include "report/TExportProgress.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace vadev {

TGridToExcel::TGridToExcel(QWidget *window) : m_window(window) {}

TGridToExcel::~TGridToExcel() = default;

// Built anew on each call from the current property values, so a setter takes effect at the next
// export; m_grid must be set before this runs, since it is dereferenced here.
GridSheet TGridToExcel::sheet() const
{
    return GridSheet(*m_grid, {m_titleName, m_beginDate, m_endDate, m_userName});
}

int TGridToExcel::linesThatFit() const
{
    return sheet().linesThatFit();
}

TGridToExcel::Outcome TGridToExcel::Export()
{
    if (!m_grid || !m_grid->dataset() || !m_grid->dataset()->isOpen() || m_grid->dataset()->isEmpty())
        return Outcome::NothingToWrite;
    if (trimmed(m_fileName).isEmpty())
        return Outcome::NothingToWrite;
    const GridSheet sheet = this->sheet();
    // Checked before any dialog or file access: with records() one more than linesThatFit(), the
    // user is told and nothing is asked or written.
    if (sheet.records() > sheet.linesThatFit()) {
        showMessage(m_window, QStringLiteral("当前账目共 %1 行，超出了一个Excel工作表的容量（最多 %2 行账目），"
                                             "未导出。请先用快速查询缩小范围，再导出。")
                                  .arg(sheet.records())
                                  .arg(sheet.linesThatFit()));
        return Outcome::TooManyRows;
    }

    BusyCursor busy;
    // No is passed as the default answer of the overwrite question.
    if (QFileInfo::exists(m_fileName) &&
        !askYesNo(m_window, QStringLiteral("提示"),
                  QStringLiteral("已存在文件（") + m_fileName + QStringLiteral("），是否覆盖？"), No,
                  MsgIcon::Question))
        return Outcome::Kept;

    std::unique_ptr<TExportProgress> progress;
    if (m_showProgress) {
        progress = std::make_unique<TExportProgress>(sheet.records(), m_window);
        m_progress = progress.get();
        progress->show();
        progress->repaint();
        // Lets the new window paint before the write blocks the event loop; user input is held
        // back meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    try {
        // The callback goes through m_progress, which stays nullptr when ShowProgress is off, so
        // updates are then skipped.
        sheet.write(m_fileName, [this](int lines) {
            if (m_progress)
                m_progress->setPosition(lines);
        });
    } catch (const std::exception &e) {
        // An Error supplies its own message; any other exception's what() is read as local 8-bit
        // text.
        const auto *error = dynamic_cast<const Error *>(&e);
        const QString text = error ? error->message() : QString::fromLocal8Bit(e.what());
        // The window is closed and m_progress cleared before the message box, so progressWindow()
        // returns nullptr while the box shows.
        progress.reset();
        m_progress = nullptr;
        showMessage(m_window, QStringLiteral("导出失败（") + m_fileName + QStringLiteral("）：") + text);
        return Outcome::Failed;
    }
    progress.reset();
    m_progress = nullptr;
    services().shell->openFile(m_fileName); // whether a program opens it is not checked
    return Outcome::Written;
}

} // namespace vadev
