#include "ledger/EntryController.h"

#include "ledger/EntryKeys.h"
#include "ledger/EntryPanel.h"

#include "ui_EntryPanel.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "platform/Boxes.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/Text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

namespace vadev {

namespace {
const QString income = QStringLiteral("收入");
const QString expense = QStringLiteral("支出");
} // namespace

EntryController::EntryController(EntryPanel &panel, std::function<void()> refresh, QObject *parent)
    : QObject(parent), m_panel(panel), m_refresh(std::move(refresh)),
      m_newLineAction(new QAction(QStringLiteral("新建记录"), this)),
      m_openLineAction(new QAction(QStringLiteral("修 改"), this)),
      m_deleteAction(new QAction(QStringLiteral("删 除"), this))
{
    Ui::EntryPanel &ui = panel.ui();
    new EntryKeys(panel);

    // The category rule follows the user only: choosing an item or typing. Code sets the text through
    // setCategoryText, which keeps the list's current item in step so that leaving the box does not
    // "choose" an item on the user's behalf. Without a completer the typed text is exactly what counts.
    ui.categoryBox->setCompleter(nullptr);
    connect(ui.categoryBox, &QComboBox::textActivated, this, &EntryController::categoryRule);
    connect(ui.categoryBox->lineEdit(), &QLineEdit::textEdited, this, &EntryController::categoryRule);

    // A new total is taken as fully settled until the user edits the settled box.
    connect(ui.incomeTotalEdit, &QLineEdit::textChanged, ui.receivedEdit, &QLineEdit::setText);
    connect(ui.expenseTotalEdit, &QLineEdit::textChanged, ui.paidEdit, &QLineEdit::setText);

    connect(ui.addButton, &QAbstractButton::clicked, this, &EntryController::add);
    connect(ui.modifyButton, &QAbstractButton::clicked, this, &EntryController::modify);
    connect(&panel, &EntryPanel::closeClicked, this, &EntryController::closePanel);
    // Escape closes the panel as its close button does, wherever the focus is while the panel shows.
    auto *escape = new QShortcut(QKeySequence::Cancel, &panel, this, &EntryController::closePanel, Qt::WindowShortcut);
    escape->setObjectName(QStringLiteral("closePanelKey"));

    connect(m_newLineAction, &QAction::triggered, this, &EntryController::newLine);
    connect(m_openLineAction, &QAction::triggered, this, &EntryController::openLine);
    connect(m_deleteAction, &QAction::triggered, this, &EntryController::deleteLine);
}

void EntryController::connectToolbar(QAbstractButton *newLineButton, QAbstractButton *deleteLineButton)
{
    m_deleteLineButton = deleteLineButton;
    connect(newLineButton, &QAbstractButton::clicked, this, &EntryController::newLine);
    connect(deleteLineButton, &QAbstractButton::clicked, this, &EntryController::deleteLine);
}

void EntryController::connectGrid(QAbstractItemView *grid)
{
    m_grid = grid;
    connect(grid, &QAbstractItemView::doubleClicked, this, &EntryController::openLine);
    connect(grid, &QAbstractItemView::clicked, this, &EntryController::enableDelete);
    grid->installEventFilter(this);
}

bool EntryController::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid opens its line, so corrections need no mouse either. The type is looked at first:
    // the grid's own destruction sends events through here, and m_grid must not be read as a view then.
    if (event->type() == QEvent::KeyPress && watched == m_grid) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openLine();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EntryController::returnFocusToGrid()
{
    if (m_grid && m_grid->isVisible())
        m_grid->setFocus(Qt::OtherFocusReason);
}

Tdmfm &EntryController::dataModule() const
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return *dm;
}

QWidget *EntryController::dialogParent() const
{
    return m_panel.window();
}

void EntryController::setCategoryText(const QString &text)
{
    QComboBox *box = m_panel.ui().categoryBox;
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
    box->setEditText(text);
}

void EntryController::setEditable(QLineEdit *box, bool editable)
{
    box->setReadOnly(!editable);
    // Read-only boxes take the button face, editable ones the window background.
    const QPalette standard = QApplication::palette(box);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, standard.color(editable ? QPalette::Base : QPalette::Button));
    box->setPalette(palette);
}

void EntryController::openSide(bool incomeSide)
{
    Ui::EntryPanel &ui = m_panel.ui();
    setEditable(ui.incomeTotalEdit, incomeSide);
    setEditable(ui.receivedEdit, incomeSide);
    setEditable(ui.expenseTotalEdit, !incomeSide);
    setEditable(ui.paidEdit, !incomeSide);
}

void EntryController::categoryRule(const QString &text)
{
    Ui::EntryPanel &ui = m_panel.ui();
    if (text != income && text != expense)
        return;
    const bool isIncome = text == income;
    openSide(isIncome);
    const QString closedSide = QStringLiteral("0");
    ui.expenseTotalEdit->setText(isIncome ? closedSide : QString());
    ui.paidEdit->setText(isIncome ? closedSide : QString());
    ui.incomeTotalEdit->setText(isIncome ? QString() : closedSide);
    ui.receivedEdit->setText(isIncome ? QString() : closedSide);
}

void EntryController::clear()
{
    Ui::EntryPanel &ui = m_panel.ui();
    setCategoryText(income);
    ui.summaryBox->setEditText(QString());
    ui.incomeTotalEdit->setText(QString());
    ui.receivedEdit->setText(QString());
    ui.expenseTotalEdit->setText(QStringLiteral("0"));
    ui.paidEdit->setText(QStringLiteral("0"));
    ui.unitBox->setEditText(QString());
    // Only the expense side is locked here; the income side and all colours stay as they were.
    ui.expenseTotalEdit->setReadOnly(true);
    ui.paidEdit->setReadOnly(true);
}

void EntryController::showPanel(bool adding)
{
    Ui::EntryPanel &ui = m_panel.ui();
    m_panel.show();
    if (!m_panel.isWindow())
        m_panel.raise();
    ui.addButton->setVisible(adding);
    ui.modifyButton->setVisible(!adding);
    if (!adding)
        ui.modifyButton->setEnabled(true);
}

void EntryController::newLine()
{
    guarded(dialogParent(), [this] {
        clear();
        showPanel(true);
        m_opened = {};
        m_panel.ui().categoryBox->setFocus(Qt::OtherFocusReason);
    });
}

void EntryController::openLine()
{
    guarded(dialogParent(), [this] {
        Dataset &view = dataModule().ledgerView();
        if (!view.isOpen() || view.recNo() < 0)
            return;
        if (fieldText(view.fieldValue(QStringLiteral("a"))).isEmpty())
            return;
        // Everything is read before the panel changes, so a line that cannot be read changes nothing.
        showLine(view.currentRead());
    });
}

void EntryController::showLine(const ReadRow &line)
{
    const auto text = [&line](const char *column) { return fieldText(line.values.value(QString::fromLatin1(column))); };
    const QString category = text("a");
    showPanel(false);
    Ui::EntryPanel &ui = m_panel.ui();
    setCategoryText(category);
    ui.summaryBox->setEditText(text("b"));
    ui.unitBox->setEditText(text("c"));
    ui.incomeTotalEdit->setText(text("1"));
    ui.receivedEdit->setText(text("2"));
    ui.expenseTotalEdit->setText(text("4"));
    ui.paidEdit->setText(text("5"));
    // A line whose date cannot be read keeps the box's date, which the next Modify then stores.
    try {
        ui.dateBox->setDate(parseDate(text("day1")));
    } catch (const Error &) {
    }
    openSide(category == income);
    m_opened = line;
    ui.categoryBox->setFocus(Qt::OtherFocusReason);
}

void EntryController::compute()
{
    const Ui::EntryPanel &ui = m_panel.ui();
    const QString totalIn = ui.incomeTotalEdit->text();
    const QString received = ui.receivedEdit->text();
    const QString totalOut = ui.expenseTotalEdit->text();
    const QString paid = ui.paidEdit->text();
    if (totalIn.isEmpty() || received.isEmpty() || totalOut.isEmpty() || paid.isEmpty())
        return;
    const QString receivable = differenceText(totalIn, received);
    const QString payable = differenceText(totalOut, paid);
    m_receivable = receivable;
    m_payable = payable;
}

bool EntryController::validate()
{
    Ui::EntryPanel &ui = m_panel.ui();
    return CheckComboFilled(ui.categoryBox, QStringLiteral("收支类别必须输入！")) &&
           CheckComboFilled(ui.summaryBox, QStringLiteral("项目摘要必须输入！")) &&
           CheckEditFilled(ui.incomeTotalEdit, QStringLiteral("收入合计必须输入！")) &&
           CheckEditFilled(ui.receivedEdit, QStringLiteral("已收金额必须输入！")) &&
           CheckEditFilled(ui.expenseTotalEdit, QStringLiteral("支出合计必须输入！")) &&
           CheckEditFilled(ui.paidEdit, QStringLiteral("已付金额必须输入！"));
}

LineTexts EntryController::texts() const
{
    const Ui::EntryPanel &ui = m_panel.ui();
    return {ui.categoryBox->currentText(),
            ui.dateBox->text(),
            ui.summaryBox->currentText(),
            ui.unitBox->currentText(),
            ui.incomeTotalEdit->text(),
            ui.receivedEdit->text(),
            ui.expenseTotalEdit->text(),
            ui.paidEdit->text(),
            m_receivable,
            m_payable};
}

void EntryController::disableDelete()
{
    if (m_deleteLineButton)
        m_deleteLineButton->setEnabled(false);
}

void EntryController::enableDelete()
{
    if (m_deleteLineButton)
        m_deleteLineButton->setEnabled(true);
}

void EntryController::add()
{
    guarded(dialogParent(), [this] {
        compute();
        if (!validate())
            return;
        const QVariantMap values = lineValues(texts());
        dataModule().ledger().append(values);
        showMessage(dialogParent(), QStringLiteral("增加数据成功！"));
        // Resets the amount boxes for the next line of the same category.
        categoryRule(m_panel.ui().categoryBox->currentText());
        if (m_refresh)
            m_refresh();
        disableDelete();
        m_panel.ui().categoryBox->setFocus(Qt::OtherFocusReason);
    });
}

void EntryController::storeOpenedLine(const QVariantMap &values)
{
    Tdmfm &dm = dataModule();
    Dataset &view = dm.ledgerView();
    // Written or not, the grid shows the line as it is stored now.
    const auto showStored = [&] {
        const int row = view.isOpen() ? view.findKey(m_opened.key) : -1;
        if (row >= 0)
            view.reloadRow(row);
    };
    // Written only while the line holds what the panel was filled with: another desk's change is never lost.
    try {
        dm.ledger().updateIfUnchanged(m_opened, values);
    } catch (const RowChangedError &) {
        showStored();
        throw;
    }
    showStored();
}

void EntryController::modify()
{
    guarded(dialogParent(), [this] {
        compute();
        if (!confirmWarning(dialogParent(), QStringLiteral("你确实要修改选中资料吗？")))
            return;
        if (!validate())
            return;
        const QVariantMap values = lineValues(texts());
        if (!m_opened.key.isValid()) {
            showMessage(dialogParent(), QStringLiteral("要修改的记录已不存在，没有写入任何数据。"));
            return;
        }
        try {
            storeOpenedLine(values);
        } catch (const RowChangedError &e) {
            if (e.gone()) {
                showMessage(dialogParent(), QStringLiteral("要修改的记录已不存在，没有写入任何数据。"));
                return;
            }
            // The panel shows the line as it is now; the user decides again on what is really there.
            showMessage(dialogParent(), changedLineMessage(QStringLiteral("没有写入任何数据"), e.current()));
            showLine(ReadRow{m_opened.table, m_opened.keyColumn, m_opened.key, e.current()});
            return;
        }
        if (m_refresh)
            m_refresh();
        m_panel.hide();
        showMessage(dialogParent(), QStringLiteral("修改数据成功！"));
        categoryRule(m_panel.ui().categoryBox->currentText());
        disableDelete();
        m_panel.ui().modifyButton->setEnabled(false);
        returnFocusToGrid();
    });
}

void EntryController::deleteLine()
{
    guarded(dialogParent(), [this] {
        Dataset &view = dataModule().ledgerView();
        if (!confirmWarning(dialogParent(), QStringLiteral("你真的要删除选中资料吗？")))
            return;
        try {
            view.deleteCurrent();
        } catch (const RowChangedError &e) {
            // The grid already shows the line as it is now, or no longer shows it.
            showMessage(dialogParent(), e.gone() ? QStringLiteral("要删除的记录已不存在。")
                                                 : changedLineMessage(QStringLiteral("没有删除它"), e.current()));
            return;
        }
        showMessage(dialogParent(), QStringLiteral("删除数据成功！"));
        disableDelete();
    });
}

void EntryController::closePanel()
{
    m_panel.hide();
    clear();
    m_panel.ui().modifyButton->setEnabled(false);
    m_opened = {};
    returnFocusToGrid();
}

} // namespace vadev
