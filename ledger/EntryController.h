#pragma once

#include "data/ReadRow.h"
#include "ledger/LineValues.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QLineEdit;
class QWidget;

namespace vadev {

class EntryPanel;
class Tdmfm;

// The rules of the entry panel: new, open, add, modify, delete and close, the category rule, the
// mirrors, compute and validation. New lines are appended through the ledger table; the opened line is
// written and the current line deleted through the ledger view. Works on the panel alone, so tests need
// no main window; the main window hands over its refresh and wires its toolbar and grid.
class EntryController final : public QObject {
    Q_OBJECT
public:
    EntryController(EntryPanel &panel, std::function<void()> refresh, QObject *parent = nullptr);

    // Toolbar "新建记录" runs New line, "删除记录" runs Delete and is enabled by a click on a grid cell.
    void connectToolbar(QAbstractButton *newLineButton, QAbstractButton *deleteLineButton);
    // Double-click (or Enter) opens the grid's current line; a click on a cell enables "删除记录".
    void connectGrid(QAbstractItemView *grid);
    // The grid menu's first three items, in order: "新建记录", "修 改", "删 除".
    QList<QAction *> menuActions() const { return {m_newLineAction, m_openLineAction, m_deleteAction}; }

    void newLine();
    void openLine();
    void add();
    void modify();
    void deleteLine();
    void closePanel();
    void enableDelete();

    // Sets the category text as the program does: the category rule does not run.
    void setCategoryText(const QString &text);
    // The key in data of the line opened into the panel; invalid in adding mode.
    const QVariant &openedKey() const { return m_opened.key; }
    // The two values the panel never shows, set by the compute step.
    const QString &receivableText() const { return m_receivable; }
    const QString &payableText() const { return m_payable; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clear();
    void categoryRule(const QString &text);
    void setEditable(QLineEdit *box, bool editable);
    // The income boxes editable and the expense boxes locked, or the other way round.
    void openSide(bool incomeSide);
    void compute();
    bool validate();
    LineTexts texts() const;
    void storeOpenedLine(const QVariantMap &values);
    void showLine(const ReadRow &line);
    void disableDelete();
    void showPanel(bool adding);
    void returnFocusToGrid();
    Tdmfm &dataModule() const;
    QWidget *dialogParent() const;

    EntryPanel &m_panel;
    std::function<void()> m_refresh;
    QPointer<QAbstractButton> m_deleteLineButton;
    QPointer<QAbstractItemView> m_grid;
    QAction *m_newLineAction;
    QAction *m_openLineAction;
    QAction *m_deleteAction;
    ReadRow m_opened; // the line in the panel as it was read; no key in adding mode
    QString m_receivable;
    QString m_payable;
};

} // namespace vadev
