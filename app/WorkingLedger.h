#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace vadev {

class Tdmfm;

// The user's own data folder (~/.local/share/vadev), made private to the user when it is missing.
// Returns an empty text, and the reason in *error, when it cannot be made.
QString userDataFolder(QString *error);

// The sentence that says the working folder holds no ledger.
QString noLedgerSentence(const QString &folder);

// Opens data.mdb of the working folder. Without one it asks whether to make a new, empty ledger there
// with the administrator's account. Returns nullptr when the user says no or the ledger cannot be opened
// or made; *message then holds what to tell on standard error (errors were also shown in a window).
std::unique_ptr<Tdmfm> openWorkingLedger(QWidget *parent, QString *message);

} // namespace vadev
