#pragma once

#include <QObject>

namespace vadev {

class EntryPanel;

// The entry panel's summary and unit lists. A refresh only marks them as old; they are read again when the panel
// shows (at once when it already does): a sign-in or a refresh with the panel closed reads no list at all. They
// come from the ledger lines in memory when those are every line as stored, else from the store.
class EntryLists final : public QObject {
    Q_OBJECT
public:
    explicit EntryLists(EntryPanel &panel);

    // The ledger was read again: the texts typed are cleared now, the lists read before the panel next shows.
    void markOld();
    // Another desk changed lines: lists read already are read again (now when the panel shows, else when it next
    // does), the texts typed kept as they are.
    void followChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    EntryPanel &m_panel;
    bool m_old = true;
};

} // namespace vadev
