#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

namespace vadev {

class EntryPanel;

// The entry panel's keyboard. The amount boxes take only the digits, "." and Backspace; Enter moves the
// focus along the panel (category, date, summary, income total, received; unit to income total; expense
// total to paid) and is swallowed everywhere else in the panel, so it never presses a button.
class EntryKeys final : public QObject {
    Q_OBJECT
public:
    explicit EntryKeys(EntryPanel &panel);

    // A character the amount boxes accept from the keyboard.
    static bool amountCharacter(QChar c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *box, QWidget *enterTarget, bool amount);

    QHash<QObject *, QPointer<QWidget>> m_enterTarget; // nullptr: Enter stays in the box
    QSet<QObject *> m_amounts;
};

} // namespace vadev
