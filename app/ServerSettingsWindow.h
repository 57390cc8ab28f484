#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vadev {

struct ServerAddress;

// The administrator's window for where this folder's ledger is kept on a server: server, port, database, account,
// the certificate authority and the desk's own certificate, and the desk's name. "测试连接" says in Chinese what
// keeps the desk from the ledger; "保存" writes the settings file private to the user, used from the next start
// (all fields empty: removes it, and the ledger is the folder's data.mdb again).
// The rules live in the data layer (ServerAddress.h, serverProblem); the window only carries the fields.
class ServerSettingsWindow final : public QWidget {
    Q_OBJECT
public:
    // folder: the working folder whose ledger the settings file places.
    explicit ServerSettingsWindow(QWidget *owner = nullptr, QString folder = {});

    QLineEdit &field(const char *key);
    QPushButton &testButton() { return *m_test; }
    QPushButton &saveButton() { return *m_save; }
    const QLabel &result() const { return *m_result; }

    ServerAddress address() const;
    void showAddress(const ServerAddress &address);
    void testConnection();
    void save();

private:
    QString m_folder;
    QLineEdit *m_fields[8] = {};
    QPushButton *m_test;
    QPushButton *m_save;
    QLabel *m_result;
};

} // namespace vadev
