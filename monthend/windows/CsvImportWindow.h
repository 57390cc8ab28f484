#pragma once

#include "monthend/CsvImport.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vadev {

class LedgerStore;
class Dataset;

// 导入CSV: a file's first lines with each column mapped to a field, every line checked with the entry panel's
// rules before anything is written, the refused and repeated lines listed by line number, and the good lines
// written in one transaction (or none while a line is refused, as the user chooses).
class CsvImportWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr int previewRows = 20;

    // ledger: every line of the ledger in memory, for the repeats; written: after lines were written.
    CsvImportWindow(std::function<const Dataset &()> ledger, LedgerStore &store, std::function<void()> written,
                    QWidget *parent = nullptr);
    ~CsvImportWindow() override;

    void chooseFile();
    void openFile(const QString &path); // reads and previews; says why when it cannot
    bool check();                       // false when nothing could be checked
    void importLines();
    const std::optional<ImportCheck> &lastCheck() const { return m_check; }

private:
    void parse();
    void showPreview();
    CsvMapping mapping() const;

    std::function<const Dataset &()> m_ledger;
    LedgerStore &m_store;
    std::function<void()> m_written;
    QByteArray m_bytes;
    std::optional<CsvTable> m_table;
    std::optional<ImportCheck> m_check;
    std::vector<QComboBox *> m_fieldBoxes;
    QLabel *m_file;
    QLabel *m_encoding;
    QComboBox *m_delimiter;
    QCheckBox *m_header;
    QTableWidget *m_preview;
    QLabel *m_result;
    QListWidget *m_problems;
    QRadioButton *m_goodOnly;
    QRadioButton *m_allOrNone;
    QPushButton *m_checkButton;
    QPushButton *m_importButton;
};

} // namespace vadev
