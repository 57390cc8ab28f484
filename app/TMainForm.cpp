#include "app/TMainForm.h"

#include "ui_TMainForm.h"

#include "BuildConfig.h"
#include "app/Appearance.h"
#include "app/AppearanceCommands.h"
#include "app/AutoBackupRunner.h"
#include "app/KeyMoveOffer.h"
#include "app/KeyboardShortcuts.h"
#include "app/LedgerController.h"
#include "app/MonthEndCommands.h"
#include "data/SessionLog.h"
#include "data/Tdmfm.h"
#include "grid/LedgerGrid.h"
#include "ledger/EntryController.h"
#include "ledger/EntryPanel.h"
#include "platform/BuildConfigAccess.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WindowFrame.h"
#include "report/PrintExportActions.h"
#include "resources/ToolbarIcons.h"
#include "upgrade/UpgradeSignature.h"
#include "upgrade/upSelfUpgrader.h"
#include "users/Tloginfm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWindow>

namespace vadev {

namespace {
TMainForm *current = nullptr;
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TMainForm>())
{
    m_ui->setupUi(this);
    current = this;
    setWindowTitle(productTitle());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    m_entryPanel = new EntryPanel(m_ui->centralWidget);
    m_entryPanel->move(272, 208);
    m_entryPanel->hide();
    m_entryController = new EntryController(
        *m_entryPanel, [this] { refresh(); }, this);
    m_entryController->connectToolbar(m_ui->newLineButton, m_ui->deleteLineButton);
    m_entryController->connectGrid(m_ui->DBGrid1);
    buildToolbar();
    m_appearance = new AppearanceCommands(*this, m_ui->settingsButton, m_ui->backupButton, m_ui->supportButton);
    buildStatusBar();
    m_autoBackup = new AutoBackupRunner(this);
    connect(m_autoBackup, &AutoBackupRunner::failed, this,
            [this](const QString &reason) { hintPanel().setText(QStringLiteral("自动备份失败：%1").arg(reason)); });
    m_ledger = new LedgerController({m_ui->refreshButton, m_ui->queryButton, m_ui->balanceButton,
                                     m_ui->summaryFilterEdit, m_ui->unitFilterEdit, m_ui->incomeFilterCheck,
                                     m_ui->expenseFilterCheck, m_ui->dateFilterCheck, m_ui->monthFilterCheck,
                                     m_ui->fromDateEdit, m_ui->toDateEdit, m_ui->DBGrid1},
                                    *m_entryPanel, this);
    // The data module is made after the main window; the grid meets its ledger view on the first show.
    connect(this, &TMainForm::firstShown, m_ledger, &LedgerController::bindLedgerView);
    // The pop-up menu starts with the entry panel's commands.
    PopupMenu1().insertActions(PopupMenu1().actions().value(0), m_entryController->menuActions());
    m_printExport = new PrintExportActions(this, m_ui->ToolButton22, m_ui->DBGrid1);
    m_ui->DBGrid1->insertMenuItem(m_printExport->Excel1());
    m_ui->DBGrid1->insertMenuItem(m_printExport->N5());
    auto *monthEnd = new MonthEndCommands(
        this, m_ui->ToolButton22,
        {m_ui->DBGrid1, [this](const QString &unit) { m_ledger->showUnit(unit); }, [this] { refresh(); }});
    m_ui->DBGrid1->insertMenuItem(monthEnd->menu()->menuAction());
    const QString gridHint = QStringLiteral("点列标题进行排序，双击记录进行修改");
    m_ui->DBGrid1->setToolTip(gridHint);
    m_ui->DBGrid1->setStatusTip(gridHint);
    m_ui->summaryFilterLabel->setBuddy(m_ui->summaryFilterEdit);
    m_ui->unitFilterLabel->setBuddy(m_ui->unitFilterEdit);
    m_ui->summaryFilterEdit->setAccessibleName(m_ui->summaryFilterLabel->text());
    m_ui->unitFilterEdit->setAccessibleName(m_ui->unitFilterLabel->text());
    m_ui->fromDateEdit->setAccessibleName(QStringLiteral("起始日期"));
    m_ui->toDateEdit->setAccessibleName(QStringLiteral("截止日期"));
    installShortcuts(*this, *m_ui);
    // The border is fixed, but the window can be maximised: a window manager offers maximising only to a
    // window whose size may grow, so the size may, and any other size the window is given while the window
    // manager does not hold it maximised is put back (keepNormalSize).
    resize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, clientHeight);
    layoutRegions();
    createUpgrader();
}

void TMainForm::createUpgrader()
{
    m_upSelfUpgrader1 = new TupSelfUpgrader(this);
    m_upSelfUpgrader1->setObjectName(QStringLiteral("upSelfUpgrader1"));
    m_upSelfUpgrader1->SetInfoFileURL(updateInfoFileUrl());
    m_upSelfUpgrader1->SetVersionDate(QString::fromLatin1(build::releaseDate));
    m_upSelfUpgrader1->Loaded(QCoreApplication::arguments());
}

TMainForm::~TMainForm()
{
    if (current == this)
        current = nullptr;
}

TMainForm *TMainForm::instance()
{
    return current;
}

void TMainForm::buildToolbar()
{
    const struct {
        QToolButton *button;
        ToolbarPicture picture;
    } buttons[] = {
        {m_ui->newLineButton, ToolbarPicture::NewLine},   {m_ui->deleteLineButton, ToolbarPicture::DeleteLine},
        {m_ui->ToolButton22, ToolbarPicture::Print},      {m_ui->backupButton, ToolbarPicture::Backup},
        {m_ui->settingsButton, ToolbarPicture::Settings}, {m_ui->supportButton, ToolbarPicture::Support}};
    for (const auto &b : buttons) {
        b.button->setIcon(toolbarIcon(b.picture));
        b.button->setFixedSize(55, 51);
        b.button->setStatusTip(b.button->text());
        b.button->setToolTip(b.button->text());
        b.button->setAccessibleName(b.button->text());
    }
}

void TMainForm::buildStatusBar()
{
    const struct {
        int width;
        Qt::Alignment alignment;
        QString text;
        const char *name;
    } panels[] = {{250, Qt::AlignLeft | Qt::AlignVCenter, QString(), "hintPanel"},
                  {100, Qt::AlignCenter, QStringLiteral("操作员："), "operatorPanel"},
                  {120, Qt::AlignCenter, QStringLiteral("今天："), "todayPanel"},
                  {300, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(vendorUrl()), "vendorPanel"}};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(panels[i].text, m_ui->mainStatusBar);
        label->setObjectName(QString::fromLatin1(panels[i].name));
        label->setFixedWidth(panels[i].width);
        label->setAlignment(panels[i].alignment);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_ui->mainStatusBar->addWidget(label);
        m_panels[i] = label;
    }
    m_ui->mainStatusBar->setSizeGripEnabled(false);
}

QMenu &TMainForm::PopupMenu1()
{
    return m_ui->DBGrid1->popupMenu();
}

const LedgerQuery &TMainForm::baseQuery() const
{
    return m_ledger->baseQuery();
}

void TMainForm::setBaseQuery(const LedgerQuery &query)
{
    m_ledger->setBaseQuery(query);
}

void TMainForm::setOperatorName(const QString &name)
{
    operatorPanel().setText(name);
}

void TMainForm::setLoginWindow(Tloginfm *login)
{
    m_login = login;
}

void TMainForm::refresh()
{
    m_ledger->refresh();
}

void TMainForm::finishSignIn(const std::function<void()> &closeSignIn)
{
    // The month filter and the closing sign-in each ask for a refresh: the ledger is read once.
    const LedgerController::RefreshOnce once(*m_ledger);
    m_ledger->applyStoredMonthFilter();
    closeSignIn();
}

void TMainForm::layoutRegions()
{
    QWidget *central = m_ui->centralWidget;
    const int gridHeight = std::max(0, outerGeometry(*this).height() - gridHeightAllowance);
    m_ui->DBGrid1->setGeometry(0, 0, central->width(), gridHeight);
    m_ui->bottomPanel->setGeometry(0, gridHeight, central->width(), std::max(0, central->height() - gridHeight));
}

void TMainForm::keepNormalSize(const QSize &before)
{
    // Only a new size given to the window at its normal size is put back, and only when the window manager's
    // own record of the window says it is not maximised: a maximise reaches the program as a new size before
    // it arrives as a new state, and on a busy machine long before; a restore arrives as the normal state
    // first and as the size from before the maximise just after, and putting the normal size back in between
    // would also move the window into a corner.
    const QSize normal(clientWidth, clientHeight);
    if (before == normal && size() != normal && !sizedByWindowManager(*this))
        resize(normal);
}

void TMainForm::placeOnDesktop()
{
    // Centred on the desktop: before the window manager has framed the window the frame is left out, once
    // it has (settlePlacement) the frame is centred.
    if (const QScreen *desktop = screen())
        centreFrameIn(*this, desktop->availableGeometry());
}

void TMainForm::settlePlacement()
{
    if (m_placed)
        return;
    m_placed = true;
    if (!isMaximized())
        placeOnDesktop();
    layoutRegions();
    // The sign-in centres itself over the window where the window manager has put it.
    scheduleSignIn();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The first exposure comes once the window manager has framed and placed the window.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() && !m_placed)
        QTimer::singleShot(0, this, &TMainForm::settlePlacement);
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        onActivated();
        break;
    case QEvent::StatusTip:
        // Hints go to the first panel at once instead of covering the whole status bar.
        hintPanel().setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    default:
        break;
    }
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        placeOnDesktop();
        if (QWindow *handle = windowHandle())
            handle->installEventFilter(this);
        // A window manager may change its frame (a maximised window loses its border) without moving or
        // resizing the window itself.
        watchFrame(*this, [this] { layoutRegions(); });
        // A window that is never exposed (shown minimised, or no screen) still gets its sign-in.
        QTimer::singleShot(2000, this, &TMainForm::settlePlacement);
        onFirstShow();
    }
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutRegions();
    if (m_shownOnce)
        keepNormalSize(event->oldSize());
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The frame the window manager puts around the window is known by the time the window moves into it.
    layoutRegions();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The frame of the new state is known once the state change has been handled.
    if (event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, &TMainForm::layoutRegions);
}

void TMainForm::onFirstShow()
{
    guarded(this, [this] {
        // 1. The ledger table, through which new lines are appended.
        if (Tdmfm *dm = Tdmfm::instance()) {
            dm->openLedgerTable();
            connect(dm, &Tdmfm::connectionNotice, m_panels[0], &QLabel::setText);
        }
    });
    // 2. - 4.
    m_entryPanel->hide();
    useInstantHints();
    const QDate today = services().clock->today();
    for (QDateEdit *box :
         {m_ui->fromDateEdit, m_ui->toDateEdit, m_entryPanel->findChild<QDateEdit *>(QStringLiteral("dateBox"))})
        if (box)
            box->setDate(today);
    // 5. - 7.
    restoreStoredSkin();
    useProgramDateFormat();
    todayPanel().setText(QStringLiteral("今天：") + dateText(today));
    Q_EMIT firstShown();
    // The sign-in follows once the window is placed (settlePlacement); without a window manager (a bare X
    // server) the window is never activated, so the gate does not depend on activation.
}

void TMainForm::onActivated()
{
    startUpgradeCheck();
    Q_EMIT activated();
    scheduleSignIn();
}

void TMainForm::scheduleSignIn()
{
    if (m_placed && m_signInId == 0 && !m_signInPending && !m_closing && m_login) {
        m_signInPending = true;
        // Shown after the activation has been delivered, so the modal loop does not run inside it.
        QTimer::singleShot(0, this, &TMainForm::askForSignIn);
    }
}

void TMainForm::startUpgradeCheck()
{
    if (m_upgradeChecks)
        m_upSelfUpgrader1->CheckForUpgradeOnActivation();
}

void TMainForm::askForSignIn()
{
    m_signInPending = false;
    if (m_signInId != 0 || m_closing || !m_login || m_login->isVisible())
        return;
    m_login->showModal();
}

void TMainForm::writeSignOutTime()
{
    if (m_signInId == 0)
        return;
    Tdmfm *dm = Tdmfm::instance();
    guarded(this, [&] {
        if (!dm)
            return;
        if (!dm->connected())
            dm->reconnect();
        dm->sessions().signOut(m_signInId, services().clock->now());
    });
}

void TMainForm::setSignInId(qint64 id)
{
    m_signInId = id;
    if (id <= 0)
        return;
    Tdmfm *dm = Tdmfm::instance();
    if (dm && KeyMoveOffer::applies(*dm, operatorPanel().text(), *services().settings)) {
        // Asked once the sign-in window is gone; the day's backup waits for the answer, so that it is written
        // under the key the ledger ends up with.
        QTimer::singleShot(0, this, [this] {
            guarded(this, [this] {
                if (Tdmfm *current = Tdmfm::instance())
                    KeyMoveOffer::run(this, *current, *services().settings, [this] { refresh(); });
            });
            m_autoBackup->afterSignIn();
        });
        return;
    }
    m_autoBackup->afterSignIn();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    if (m_signInId > 0)
        m_autoBackup->beforeClose();
    writeSignOutTime();
    event->accept();
    QMainWindow::closeEvent(event);
}

} // namespace vadev
