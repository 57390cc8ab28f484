#pragma once

#include <QString>
#include <QVariantList>

namespace vadev {

class EntryPanel;
class Tdmfm;

// What "全部记录" does: the entry panel's unit and summary lists read anew, then the ledger view opened on
// the statement with its last line current.
void refreshLedger(Tdmfm &dm, EntryPanel &panel, const QString &sql, const QVariantList &params = {});

} // namespace vadev
