#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class QThread;

namespace Ui {
class Tbeifen;
}

namespace vadev {

struct ListedBackup;

// The backup window: copies data.mdb to a file of the user's choosing and a checked backup back into it.
// Both copies go through the engine under its locks, so another copy of the program sharing data.mdb sees
// the ledger whole; this copy's data module stays disconnected while the window is open.
class Tbeifen final : public QWidget {
    Q_OBJECT
public:
    explicit Tbeifen(QWidget *parent = nullptr);
    ~Tbeifen() override;

    Ui::Tbeifen &ui() { return *m_ui; }

    // The backup target offered when none is remembered.
    static QString defaultTarget();
    static QString defaultSource() { return QStringLiteral("beifen.mdb"); }

    void FormShow();
    void Edit1Change();
    void BitBtn1Click();
    void Button1Click();
    void BitBtn5Click();
    void FormClose();

Q_SIGNALS:
    // The ledger is open again once the window closes: whoever shows it reads it anew.
    void ledgerReopened();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // While a check or a restore runs off the window's thread: the progress bar shows, the buttons wait.
    class BusyRestore {
    public:
        BusyRestore(Tbeifen &window, const QString &what);
        ~BusyRestore();
        BusyRestore(const BusyRestore &) = delete;
        BusyRestore &operator=(const BusyRestore &) = delete;

    private:
        Tbeifen &m_window;
    };

    void placeCentred();
    // Lists the automatic backups beside the ledger at once, then their lines as a thread reads them.
    void listAutoBackups();
    void showBackupLines(int row, const ListedBackup &backup, qint64 lines);

    std::unique_ptr<Ui::Tbeifen> m_ui;
    QString m_lastChosen; // the file chosen last in this window's open dialog
    bool m_busy = false;
    std::unique_ptr<QThread> m_listing; // reads the listed backups' lines
    std::atomic<bool> m_stopListing = false;
};

} // namespace vadev
