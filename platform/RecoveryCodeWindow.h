#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QPagedPaintDevice;

namespace vadev {

// Shows a ledger's recovery code in large letters a person can copy by hand, with a button that prints it.
class RecoveryCodeWindow final : public QDialog {
    Q_OBJECT
public:
    RecoveryCodeWindow(QWidget *parent, QString ledger, QString code);

    // The page that is printed: the program, the ledger, the date, the code and what it is for.
    void paintPage(QPagedPaintDevice &device) const;

private:
    void print();

    QString m_ledger;
    QString m_code;
};

// The on-screen forms of Dialogs' two recovery-code dialogs.
QString askRecoveryCodeOnScreen(QWidget *parent, const RecoveryCodeRequest &request);
void showRecoveryCodeOnScreen(QWidget *parent, const QString &ledger, const QString &code);

} // namespace vadev
