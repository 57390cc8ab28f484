#include "backup/Tbeifen.h"

#include "ui_Tbeifen.h"

#include "backup/AutoBackup.h"
#include "backup/AutoBackupList.h"
#include "backup/ConfirmingCopy.h"
#include "backup/OffWindowThread.h"
#include "backup/RestoreComparison.h"
#include "data/LedgerFile.h"
#include "data/LedgerKeys.h"
#include "data/RestoreCopy.h"
#include "data/Tdmfm.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/PrivateFiles.h"
#include "platform/Services.h"
#include "resources/ToolbarIcons.h"
#include <memory>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>

namespace vadev {

namespace {
// The ledger this run works on.
QString databaseFile()
{
    const Tdmfm *dm = Tdmfm::instance();
    return dm ? dm->databasePath() : Tdmfm::defaultDatabasePath();
}
// Backups and kept copies are written under the ledger's own key.
QByteArray ledgerKey()
{
    const Tdmfm *dm = Tdmfm::instance();
    return dm ? dm->key() : databaseKey();
}
const QString saveValue = QStringLiteral("save");

QString withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}
} // namespace

Tbeifen::Tbeifen(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::Tbeifen>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QFont bannerFont = m_ui->bannerLabel->font();
    bannerFont.setBold(true);
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.35);
    m_ui->bannerLabel->setFont(bannerFont);
    // A white banner over the window-coloured form; the scroll area would otherwise paint it all white.
    m_ui->scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    m_ui->banner->setAutoFillBackground(true);
    QPalette bannerPalette = m_ui->banner->palette();
    bannerPalette.setColor(QPalette::Window, bannerPalette.color(QPalette::Base));
    m_ui->banner->setPalette(bannerPalette);
    m_ui->bannerIcon->setPixmap(toolbarIcon(ToolbarPicture::Backup).pixmap(32, 32));
    m_ui->bannerIcon->setAccessibleName(m_ui->bannerLabel->text());
    // Red in the built-in skin; the stored skins give these notes a red that reads on their background.
    for (QLabel *note : {m_ui->backupNote, m_ui->restoreWarning}) {
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
        note->setPalette(palette);
    }
    m_ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_ui->Button1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_ui->BitBtn5->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    m_ui->backupFolderLabel->setBuddy(m_ui->Edit1);
    m_ui->Edit1->setAccessibleName(m_ui->backupFolderLabel->text());
    m_ui->Edit2->setAccessibleName(QStringLiteral("备份文件"));
    for (QPushButton *button : {m_ui->BitBtn1, m_ui->Button1, m_ui->BitBtn5})
        button->setAccessibleName(button->text());

    m_ui->Edit1->setText(defaultTarget());
    m_ui->Edit2->setText(defaultSource());

    m_ui->autoBackupCheck->setChecked(AutoBackup::enabled(*services().settings));
    connect(m_ui->autoBackupCheck, &QCheckBox::toggled, this,
            [this](bool on) { guarded(this, [on] { AutoBackup::setEnabled(*services().settings, on); }); });
    connect(m_ui->Edit1, &QLineEdit::textChanged, this, &Tbeifen::Edit1Change);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &Tbeifen::BitBtn1Click);
    connect(m_ui->Button1, &QPushButton::clicked, this, &Tbeifen::Button1Click);
    connect(m_ui->BitBtn5, &QPushButton::clicked, this, &Tbeifen::BitBtn5Click);
    // Choosing an automatic backup makes it the file to restore: the restore button is the second click.
    m_ui->autoBackupList->setAccessibleName(QStringLiteral("自动备份"));
    m_ui->autoBackupList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_ui->autoBackupList->header()->setStretchLastSection(false);
    connect(m_ui->autoBackupList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            m_ui->Edit2->setText(QDir::toNativeSeparators(item->data(0, Qt::UserRole).toString()));
    });

    // The window shows the banner and the backup section; the restore section lies below, behind the
    // vertical scroll bar, so it is not used by accident.
    const int visibleHeight = m_ui->banner->sizeHint().height() + m_ui->bannerLine->sizeHint().height() +
                              m_ui->backupSection->sizeHint().height();
    setFixedSize(460, visibleHeight);
    placeCentred();
}

Tbeifen::~Tbeifen()
{
    m_stopListing = true;
    if (m_listing)
        m_listing->wait();
}

QString Tbeifen::defaultTarget()
{
#ifdef Q_OS_WIN
    if (QFileInfo(QStringLiteral("D:/")).isDir())
        return QStringLiteral("D:\\vadev.mdb");
#endif
    return QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("vadev.mdb")));
}

void Tbeifen::placeCentred()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tbeifen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous())
        FormShow();
}

void Tbeifen::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tbeifen::FormShow()
{
    guarded(this, [this] {
        if (Tdmfm *dm = Tdmfm::instance())
            dm->disconnect();
        listAutoBackups();
        const Settings &settings = *services().settings;
        if (!settings.keyExists())
            return;
        const QString saved = settings.read(saveValue);
        if (!saved.isEmpty())
            m_ui->Edit1->setText(saved);
    });
}

void Tbeifen::listAutoBackups()
{
    if (m_listing && !m_listing->isFinished())
        return;
    QTreeWidget *list = m_ui->autoBackupList;
    list->clear();
    const QList<ListedBackup> backups = autoBackupsOf(databaseFile());
    for (const ListedBackup &backup : backups) {
        auto *item = new QTreeWidgetItem(
            list, {backup.day.toString(QStringLiteral("yyyy-MM-dd")), listedLinesText(std::nullopt)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, backup.path);
    }
    const QByteArray key = ledgerKey();
    m_listing.reset(QThread::create([this, backups, key] {
        for (int row = 0; row < backups.size() && !m_stopListing; ++row) {
            const qint64 lines = linesInBackup(backups[row].path, key);
            QMetaObject::invokeMethod(
                this, [this, row, backup = backups[row], lines] { showBackupLines(row, backup, lines); },
                Qt::QueuedConnection);
        }
    }));
    m_listing->start(QThread::LowPriority);
}

void Tbeifen::showBackupLines(int row, const ListedBackup &backup, qint64 lines)
{
    // The list may have been made anew since the thread began.
    QTreeWidgetItem *item = m_ui->autoBackupList->topLevelItem(row);
    if (item && item->data(0, Qt::UserRole).toString() == backup.path)
        item->setText(1, listedLinesText(lines));
}

void Tbeifen::Edit1Change()
{
    guarded(this, [this] { services().settings->write(saveValue, m_ui->Edit1->text()); });
}

void Tbeifen::BitBtn1Click()
{
    guarded(this, [this] {
        // The engine copies the ledger under its own lock, so another copy of the program may go on writing.
        const auto copyLedger = [](const QString &temporary) {
            ledgerFile(ledgerKey())->copy(databaseFile(), temporary);
        };
        const ConfirmingCopy::Result result =
            ConfirmingCopy::copy(this, databaseFile(), m_ui->Edit1->text(), copyLedger);
        if (result.ok())
            showMessage(this, QStringLiteral("数据库备份成功！"));
        else
            showMessage(this, withReason(QStringLiteral("数据库备份失败！"), result.reason));
    });
}

void Tbeifen::Button1Click()
{
    guarded(this, [this] {
        FileRequest request;
        request.kind = FileRequest::Open;
        request.directory = m_lastChosen;
        const QString chosen = services().dialogs->chooseFile(this, request);
        if (!chosen.isEmpty())
            m_lastChosen = QDir::toNativeSeparators(chosen);
        m_ui->Edit2->setText(m_lastChosen);
    });
}

void Tbeifen::BitBtn5Click()
{
    guarded(this, [this] {
        const QString source = m_ui->Edit2->text();
        if (!QFileInfo(source).isFile()) {
            showMessage(this, QStringLiteral("备份数据库没找到!"));
            return;
        }
        const auto refuse = [this](const QString &reason) {
            showMessage(this, withReason(QStringLiteral("数据库恢复失败！"), reason));
        };
        if (sameFile(databaseFile(), source)) {
            refuse(QStringLiteral("源文件和目标文件是同一个文件。"));
            return;
        }
        // Only a whole ledger of this program may replace data.mdb: anything else would lose the ledger or
        // bring in what the program never wrote. The chosen file is read once, into a private copy; the key is
        // tried, the file checked and the restore made on that copy: what is checked is what is restored, and
        // nothing is ever written beside the chosen file.
        std::unique_ptr<RestoreCopy> copy;
        try {
            const BusyRestore busy(*this, QStringLiteral("正在读取“%1”…").arg(QDir::toNativeSeparators(source)));
            const QString ledgerPath = databaseFile();
            runOffWindowThread([&] { copy = std::make_unique<RestoreCopy>(source, ledgerPath); });
        } catch (const Error &e) {
            refuse(e.message());
            return;
        }
        // A backup of this ledger opens with its key; one this desk holds no key for needs its recovery code.
        const std::optional<LedgerKey> sourceKey =
            LedgerKeys(*services().secrets).obtain(this, copy->path(), true, false, {ledgerKey()}, source);
        if (!sourceKey) {
            refuse(QStringLiteral("“%1”不是本程序的数据库，或者没有输入它的恢复码。")
                       .arg(QDir::toNativeSeparators(source)));
            return;
        }
        std::unique_ptr<RestoreSource> restoreSource;
        QString problem;
        LedgerSummary fromSource;
        std::optional<LedgerSummary> fromLedger;
        {
            const BusyRestore busy(*this, QStringLiteral("正在检查“%1”…").arg(QDir::toNativeSeparators(source)));
            const QString ledgerPath = databaseFile();
            const QByteArray key = ledgerKey();
            runOffWindowThread([&] {
                // Opening derives the file key from the ledger key, which takes a noticeable moment.
                restoreSource = ledgerFile(key)->openRestoreSource(copy->path(), sourceKey->key);
                problem = restoreSource->problem();
                if (!problem.isEmpty())
                    return;
                fromSource = restoreSource->summary();
                try {
                    fromLedger = ledgerFile(key)->summary(ledgerPath);
                } catch (const Error &) {
                    // A ledger lost or damaged: the restore puts the source in its place, the question says so.
                }
            });
        }
        if (!problem.isEmpty()) {
            refuse(QStringLiteral("“%1”不是本程序的数据库：%2").arg(QDir::toNativeSeparators(source), problem));
            return;
        }
        if (!askYesNo(this, QStringLiteral("确认文件替换"),
                      restoreQuestion(databaseFile(), source, fromSource, fromLedger), No, MsgIcon::Warning)) {
            refuse(QStringLiteral("没有替换已有的“%1”。").arg(databaseFile()));
            return;
        }
        QString kept;
        try {
            const BusyRestore busy(*this, QStringLiteral("正在恢复…"));
            QProgressBar *bar = m_ui->restoreProgress;
            restoreSource->reportProgressTo([bar](int done, int total) {
                QMetaObject::invokeMethod(
                    bar,
                    [bar, done, total] {
                        bar->setMaximum(total);
                        bar->setValue(done);
                    },
                    Qt::QueuedConnection);
            });
            const QDateTime when = services().clock->now();
            runOffWindowThread([&] { kept = restoreSource->restoreOver(databaseFile(), when); });
        } catch (const Error &e) {
            refuse(e.message());
            return;
        }
        QString message = QStringLiteral("数据库恢复成功！");
        if (!kept.isEmpty())
            message += QStringLiteral("\n恢复前的数据库已另存为“%1”。")
                           .arg(QDir::toNativeSeparators(QFileInfo(kept).absoluteFilePath()));
        showMessage(this, message);
    });
}

Tbeifen::BusyRestore::BusyRestore(Tbeifen &window, const QString &what) : m_window(window)
{
    // Nothing else may start meanwhile: the sections wait, and closing waits for the end (closeEvent).
    m_window.m_busy = true;
    m_window.m_ui->backupSection->setEnabled(false);
    m_window.m_ui->Button1->setEnabled(false);
    m_window.m_ui->autoBackupList->setEnabled(false);
    m_window.m_ui->BitBtn5->setEnabled(false);
    QProgressBar *bar = m_window.m_ui->restoreProgress;
    bar->setRange(0, 0); // moving to and fro until the copy says how far it is
    bar->setFormat(what);
    bar->setAccessibleName(what);
    bar->setVisible(true);
}

Tbeifen::BusyRestore::~BusyRestore()
{
    m_window.m_ui->restoreProgress->setVisible(false);
    m_window.m_ui->backupSection->setEnabled(true);
    m_window.m_ui->Button1->setEnabled(true);
    m_window.m_ui->autoBackupList->setEnabled(true);
    m_window.m_ui->BitBtn5->setEnabled(true);
    m_window.m_busy = false;
}

void Tbeifen::FormClose()
{
    guarded(this, [this] {
        Tdmfm *dm = Tdmfm::instance();
        if (!dm)
            return;
        dm->reconnect();
        dm->openLedgerTable();
        Q_EMIT ledgerReopened();
    });
}

} // namespace vadev
