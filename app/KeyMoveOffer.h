#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vadev {

class Settings;
class Tdmfm;

// A ledger made before each ledger had a key of its own still opens with the old default key, which anyone can
// look up. Once per ledger on this desk, its administrator is offered to move it to a key of its own.
class KeyMoveOffer {
public:
    // True when dm's ledger is under the old default key, the operator is the administrator and the offer was
    // not made for this ledger on this desk yet.
    static bool applies(const Tdmfm &dm, const QString &operatorName, const Settings &settings);
    // Asks (and notes that it asked); on yes writes the ledger anew under a new key kept on this desk, then its
    // automatic backups and kept pre-restore copies, and shows the recovery code. reopened runs once the ledger is
    // open again. Nothing is lost on failure: the ledger stays under the old key and the error is shown.
    static void run(QWidget *parent, Tdmfm &dm, Settings &settings, const std::function<void()> &reopened);
};

} // namespace vadev
