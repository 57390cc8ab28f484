/*
 * Looks up the main window's controls once, when the struct is built, and keeps plain pointers to
 * them. A name that is not found ends the test with qFatal.
 */
#pragma once

#include "grid/LedgerGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vadev::test {

// The main window's controls as a test reaches them: by their object names, as a user or a screen reader
// finds them, since the window keeps its form to itself.
struct MainWindowControls {
    explicit MainWindowControls(QWidget &window) : m_window(window) {}

    // Searches all descendants, not just direct children. The type must match as well as the name.
    template <typename T> T *find(const char *name) const
    {
        T *control = m_window.findChild<T *>(QString::fromLatin1(name));
        if (!control)
            qFatal("The main window has no control %s", name);
        return control;
    }

    // Declared before the pointers below, so it is bound before their initialisers call find.
    // Moved lower, find would run through an unbound reference.
    QWidget &m_window;
    // A pointer captured here does not follow a control that the window later deletes or replaces.
    LedgerGrid *DBGrid1 = find<LedgerGrid>("DBGrid1");
    QFrame *bottomPanel = find<QFrame>("bottomPanel");
    QToolButton *newLineButton = find<QToolButton>("newLineButton");
    QToolButton *deleteLineButton = find<QToolButton>("deleteLineButton");
    QToolButton *ToolButton22 = find<QToolButton>("ToolButton22");
    QToolButton *settingsButton = find<QToolButton>("settingsButton");
    QPushButton *refreshButton = find<QPushButton>("refreshButton");
    QPushButton *queryButton = find<QPushButton>("queryButton");
    QPushButton *balanceButton = find<QPushButton>("balanceButton");
    QLineEdit *summaryFilterEdit = find<QLineEdit>("summaryFilterEdit");
    QLineEdit *unitFilterEdit = find<QLineEdit>("unitFilterEdit");
    QCheckBox *incomeFilterCheck = find<QCheckBox>("incomeFilterCheck");
    QCheckBox *expenseFilterCheck = find<QCheckBox>("expenseFilterCheck");
    QCheckBox *dateFilterCheck = find<QCheckBox>("dateFilterCheck");
    QCheckBox *monthFilterCheck = find<QCheckBox>("monthFilterCheck");
    QDateEdit *fromDateEdit = find<QDateEdit>("fromDateEdit");
    QDateEdit *toDateEdit = find<QDateEdit>("toDateEdit");
};

} // namespace vadev::test
