/*
 * Walks a CSV file through choose, parse, preview, check and import. m_bytes holds the file,
 * m_table the parse and m_check the last check, and each change earlier in that chain resets what
 * follows it, so the import button is enabled only while a check with good lines is current. Each
 * field box in the preview's first row maps one column, and mapping() reads them back for
 * checkImport. Good lines are written by LedgerStore::appendAll, and then the written callback
 * runs.
 */
#include "monthend/windows/CsvImportWindow.h"

#include "data/LedgerStore.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vadev {

CsvImportWindow::CsvImportWindow(std::function<const Dataset &()> ledger, LedgerStore &store,
                                 std::function<void()> written, QWidget *parent)
    : QDialog(parent), m_ledger(std::move(ledger)), m_store(store), m_written(std::move(written)),
      m_file(new QLabel(QStringLiteral("（未选择）"), this)), m_encoding(new QLabel(QStringLiteral("—"), this)),
      m_delimiter(new QComboBox(this)), m_header(new QCheckBox(QStringLiteral("第一行是标题(&H)"), this)),
      m_preview(new QTableWidget(this)), m_result(new QLabel(this)), m_problems(new QListWidget(this)),
      m_goodOnly(new QRadioButton(QStringLiteral("只导入正确的行(&G)"), this)),
      m_allOrNone(new QRadioButton(QStringLiteral("有一行出错就一行也不导入(&N)"), this)),
      m_checkButton(new QPushButton(QStringLiteral("检 查(&K)"), this)),
      m_importButton(new QPushButton(QStringLiteral("导 入(&I)"), this))
{
    setObjectName(QStringLiteral("CsvImportWindow"));
    setWindowTitle(QStringLiteral("导入CSV文件"));
    auto *chooseButton = new QPushButton(QStringLiteral("选择文件(&F)..."), this);
    chooseButton->setAccessibleName(QStringLiteral("选择文件"));
    m_file->setAccessibleName(QStringLiteral("文件"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_encoding->setObjectName(QStringLiteral("encodingLabel"));
    m_encoding->setAccessibleName(QStringLiteral("编码"));
    // Each item carries its delimiter as a QChar, which parse reads and later looks up with
    // findData.
    m_delimiter->addItem(QStringLiteral("逗号 ,"), QVariant(QChar(QLatin1Char(','))));
    m_delimiter->addItem(QStringLiteral("分号 ;"), QVariant(QChar(QLatin1Char(';'))));
    m_delimiter->setAccessibleName(QStringLiteral("分隔符"));
    m_header->setAccessibleName(QStringLiteral("第一行是标题"));
    m_preview->setAccessibleName(QStringLiteral("文件的前几行和各列的内容"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setTabKeyNavigation(false);
    m_problems->setAccessibleName(QStringLiteral("没有导入的行"));
    m_result->setObjectName(QStringLiteral("importResult"));
    m_goodOnly->setChecked(true);
    m_checkButton->setAccessibleName(QStringLiteral("检查"));
    m_importButton->setAccessibleName(QStringLiteral("导入"));
    // Stays disabled until a check finds good lines.
    m_importButton->setEnabled(false);
    auto *closeButton = new QPushButton(QStringLiteral("关 闭(&C)"), this);
    closeButton->setAccessibleName(QStringLiteral("关闭"));
    // Without auto-default, Enter in the dialog does not press one of these buttons.
    for (QPushButton *button : {chooseButton, m_checkButton, m_importButton, closeButton})
        button->setAutoDefault(false);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件："), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(chooseButton);
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("编码："), this));
    formatRow->addWidget(m_encoding);
    auto *delimiterLabel = new QLabel(QStringLiteral("分隔符(&D)："), this);
    delimiterLabel->setBuddy(m_delimiter);
    formatRow->addSpacing(16);
    formatRow->addWidget(delimiterLabel);
    formatRow->addWidget(m_delimiter);
    formatRow->addSpacing(16);
    formatRow->addWidget(m_header);
    formatRow->addStretch();
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_goodOnly);
    choiceRow->addWidget(m_allOrNone);
    choiceRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_result, 1);
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_importButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(formatRow);
    layout->addWidget(m_preview, 3);
    layout->addWidget(new QLabel(QStringLiteral("没有导入的行："), this));
    layout->addWidget(m_problems, 2);
    layout->addLayout(choiceRow);
    layout->addLayout(buttons);

    connect(chooseButton, &QPushButton::clicked, this, &CsvImportWindow::chooseFile);
    // activated fires only when the user picks an item, so parse setting the index itself does not
    // trigger another parse.
    connect(m_delimiter, &QComboBox::activated, this, [this] { parse(); });
    // The header choice changes the mapping, so any earlier check is stale. This also runs when
    // parse sets the box itself.
    connect(m_header, &QCheckBox::toggled, this, [this] {
        m_check.reset();
        m_importButton->setEnabled(false);
    });
    connect(m_checkButton, &QPushButton::clicked, this, [this] { check(); });
    connect(m_importButton, &QPushButton::clicked, this, &CsvImportWindow::importLines);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    resize(860, 600);
}

CsvImportWindow::~CsvImportWindow() = default;

void CsvImportWindow::chooseFile()
{
    FileRequest request;
    request.kind = FileRequest::Open;
    request.filter = QStringLiteral("CSV文件 (*.csv *.txt)");
    const QString path = services().dialogs->chooseFile(this, request);
    if (!path.isEmpty())
        openFile(path);
}

void CsvImportWindow::openFile(const QString &path)
{
    // Clears earlier state first, so a failed read leaves nothing from the previous file in the
    // preview.
    m_table.reset();
    m_check.reset();
    m_bytes.clear();
    m_file->setText(QFileInfo(path).fileName());
    m_file->setToolTip(path);
    guarded(this, [&] {
        m_bytes = readCsvBytes(path);
        // With no item selected, parse passes a null QChar instead of the previous file's
        // delimiter, and the delimiter the parse reports is then selected in the box.
        m_delimiter->setCurrentIndex(-1);
        parse();
    });
    // Runs even when reading failed, so the preview shows the empty state.
    showPreview();
}

void CsvImportWindow::parse()
{
    m_check.reset();
    m_table.reset();
    guarded(this, [this] {
        const QChar chosen = m_delimiter->currentData().toChar();
        m_table = parseCsv(m_bytes, CsvLimits(), chosen);
        // findData gives -1 when the parsed delimiter is neither comma nor semicolon, and the box
        // is then left blank.
        m_delimiter->setCurrentIndex(m_delimiter->findData(QVariant(m_table->delimiter)));
        m_encoding->setText(encodingName(m_table->encoding));
        m_header->setChecked(guessMapping(*m_table).headerRow);
    });
    showPreview();
}

void CsvImportWindow::showPreview()
{
    m_preview->clear();
    m_fieldBoxes.clear();
    m_problems->clear();
    m_importButton->setEnabled(false);
    if (!m_table) {
        m_preview->setRowCount(0);
        m_preview->setColumnCount(0);
        m_encoding->setText(QStringLiteral("—"));
        m_result->setText(QString());
        return;
    }
    const CsvMapping guessed = guessMapping(*m_table);
    int columns = 0;
    // The widest record sets the column count; shorter records get empty cells from value(c).
    for (const QStringList &record : m_table->records)
        columns = std::max(columns, int(record.size()));
    // At most previewRows records are shown, while the result line below counts all of them.
    const int rows = std::min<int>(previewRows, int(m_table->records.size()));
    m_preview->setColumnCount(columns);
    // Row 0 holds the field boxes, so record r is shown in row r + 1 and labelled with its line
    // number in the file.
    m_preview->setRowCount(rows + 1);
    QStringList lineNumbers{QStringLiteral("导入为")};
    for (int r = 0; r < rows; ++r)
        lineNumbers << QString::number(m_table->lines[size_t(r)]);
    m_preview->setVerticalHeaderLabels(lineNumbers);
    for (int c = 0; c < columns; ++c) {
        auto *box = new QComboBox(m_preview);
        for (CsvField field : csvFields)
            box->addItem(fieldName(field), int(field));
        // Columns beyond the guessed mapping default to Ignore.
        const CsvField field = c < int(guessed.columns.size()) ? guessed.columns[size_t(c)] : CsvField::Ignore;
        box->setCurrentIndex(box->findData(int(field)));
        box->setAccessibleName(QStringLiteral("第 %1 列导入为").arg(c + 1));
        // Remapping a column makes the last check stale.
        connect(box, &QComboBox::activated, this, [this] {
            m_check.reset();
            m_importButton->setEnabled(false);
        });
        m_preview->setCellWidget(0, c, box);
        m_fieldBoxes.push_back(box);
        for (int r = 0; r < rows; ++r)
            m_preview->setItem(r + 1, c, new QTableWidgetItem(m_table->records[size_t(r)].value(c)));
    }
    m_preview->resizeColumnsToContents();
    m_result->setText(QStringLiteral("共 %1 行，请核对各列，再按“检查”。").arg(m_table->records.size()));
}

CsvMapping CsvImportWindow::mapping() const
{
    CsvMapping mapping;
    mapping.headerRow = m_header->isChecked();
    // One field per column, in box order, which is the preview's column order.
    for (const QComboBox *box : m_fieldBoxes)
        mapping.columns.push_back(CsvField(box->currentData().toInt()));
    return mapping;
}

bool CsvImportWindow::check()
{
    m_check.reset();
    m_problems->clear();
    m_importButton->setEnabled(false);
    if (!m_table) {
        showMessage(this, QStringLiteral("请先选择要导入的CSV文件。"));
        return false;
    }
    // The ledger callback is called on each check, so repeats are looked for in the ledger as it
    // currently is.
    const bool done = guarded(this, [this] { m_check = checkImport(*m_table, mapping(), &m_ledger()); });
    if (!done || !m_check)
        return false;
    for (const ImportProblem &problem : m_check->refused)
        m_problems->addItem(QStringLiteral("第 %1 行：%2").arg(problem.line).arg(problem.message));
    for (const ImportLine &line : m_check->repeated)
        m_problems->addItem(QStringLiteral("第 %1 行：与账本中已有的一行完全相同，没有导入。").arg(line.line));
    m_result->setText(QStringLiteral("可以导入 %1 行，出错 %2 行，重复 %3 行。")
                          .arg(m_check->good.size())
                          .arg(m_check->refused.size())
                          .arg(m_check->repeated.size()));
    // Refused or repeated lines alone leave nothing to import.
    m_importButton->setEnabled(!m_check->good.empty());
    return true;
}

void CsvImportWindow::importLines()
{
    // Without a current check one is run first; if it fails, nothing is written.
    if (!m_check && !check())
        return;
    if (m_check->good.empty())
        return;
    // All-or-none blocks the import on refused lines only; repeated lines never block it.
    if (m_allOrNone->isChecked() && !m_check->refused.empty()) {
        showMessage(this, QStringLiteral("有 %1 行出错，按所选方式一行也没有导入。请改正文件后再导入。")
                              .arg(m_check->refused.size()));
        return;
    }
    guarded(this, [this] {
        std::vector<QVariantMap> rows;
        rows.reserve(m_check->good.size());
        for (const ImportLine &line : m_check->good)
            rows.push_back(line.values);
        // If appendAll throws, the rest is skipped and the check stays current.
        m_store.appendAll(rows);
        const size_t written = rows.size();
        // Resetting the check and disabling the button stops the same check being written twice;
        // another import has to check again.
        m_check.reset();
        m_importButton->setEnabled(false);
        if (m_written)
            m_written();
        showMessage(this, QStringLiteral("已导入 %1 行。").arg(written));
    });
}

} // namespace vadev
