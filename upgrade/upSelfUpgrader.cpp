// The check: settings, the signed information file, the decision and its outcomes.
#include "upgrade/upSelfUpgrader.h"

#include "platform/Guard.h"
#include "platform/Services.h"
#include "upgrade/SwapProgram.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/UpgradeSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vadev {

TupSelfUpgrader::TupSelfUpgrader(QObject *owner) : TupCustomHTTP(owner)
{
    SetHideTargetFile(true);
    // The information file and its signature are small, and a release file goes to disk: no more than this
    // is ever held in memory for any server.
    SetMemoryLimit(infoFileLimit);
    m_wizard.setLanguage(wlAuto);
    m_versionDate = services().clock->today().toString(QStringLiteral("MM/dd/yyyy"));
    m_programPath = QCoreApplication::applicationFilePath();

    OnHeaderInfo = [this](TupCustomHTTP *, const QString &, const QString &, const QString &, const QString &,
                          const QString &, int ContentLength, TDateTime, TDateTime LastModified, TDateTime,
                          bool &Continue) { HeaderInfo(ContentLength, LastModified, Continue); };
    OnTransferDone = [this](TupCustomHTTP *, const QString &, int DataSize, QIODevice *Stream) {
        TransferDone(DataSize, Stream);
    };
    OnTransferCancelled = [this](TupCustomHTTP *) { TransferCancelled(); };
    OnTransferProgress = [this](TupCustomHTTP *, const QString &, int ContentLength, int BytesReceived,
                                int ElapsedSeconds, int SecondsLeft, quint8 PercentDone, float TransferRate,
                                QIODevice *) {
        TransferProgress(ContentLength, BytesReceived, ElapsedSeconds, SecondsLeft, PercentDone, TransferRate);
    };
    OnTransferIncomplete = [this](TupCustomHTTP *, const QString &, int, int, QIODevice *) { TransferIncomplete(); };
    OnHTTPError = [this](TupCustomHTTP *, int StatusCode, QIODevice *) { HTTPError(StatusCode); };
    OnServerUnreachable = [this](TupCustomHTTP *) { ServerUnreachable(); };
    OnAuthorizationRequest = [this](TupCustomHTTP *, const QString &Realm, bool &TryAgain) {
        AuthorizationRequest(Realm, TryAgain);
    };

    // What an earlier upgrade's swap program left, in either place it may have been written to.
    removeLeftSwapPrograms(TempFolder());
    removeLeftSwapPrograms(ProgramFolder());

    m_timer.setInterval(autoCheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &TupSelfUpgrader::TimerTick);
}

TupSelfUpgrader::~TupSelfUpgrader()
{
    BeginDestroy();
    m_autoCheck = false;
    m_timer.stop();
    CloseWindows();
}

QString TupSelfUpgrader::ProgramFolder() const
{
    return QFileInfo(m_programPath).absolutePath();
}

void TupSelfUpgrader::SetInfoFileMode(bool value)
{
    m_infoFileMode = value;
    SetUseCache(!value);
    SetTransferDeadline(value ? infoFileDeadline : releaseFileDeadline);
}

void TupSelfUpgrader::SetAutoCheck(bool value)
{
    m_autoCheck = value;
    ReArmTimer();
}

void TupSelfUpgrader::ReArmTimer()
{
    m_timer.stop();
    if (m_autoCheck && !m_autoCheckRunning)
        m_timer.start();
}

void TupSelfUpgrader::TimerTick()
{
    guarded(nullptr, [this] {
        if (!(OnlineProbe && OnlineProbe()) || !m_autoCheck)
            return;
        m_autoCheckRunning = true;
        ReArmTimer();
        CheckForUpgrade();
        m_silentCheck = true;
    });
}

void TupSelfUpgrader::Loaded(const QStringList &arguments)
{
    if (OnAfterRestart && arguments.size() > 1 && arguments.at(1) == m_restartParams)
        OnAfterRestart(this);
}

void TupSelfUpgrader::CheckForUpgrade()
{
    m_aborted = false;
    m_silentCheck = false;
    // The question, the password window and the finishing wait all run while no transfer does: a second
    // check then would ask again on top of the first.
    if (Busy() || m_checkRule.running())
        return;
    m_checkRule.started();
    SetInfoFileMode(true);
    m_info.reset();
    m_infoBody.clear();
    m_fetchingSignature = false;
    StartInfoTransfer(m_infoFileURL);
}

void TupSelfUpgrader::CheckForUpgradeOnActivation()
{
    if (m_checkRule.mayStart(services().clock->now()))
        CheckForUpgrade();
}

void TupSelfUpgrader::StartInfoTransfer(const QString &url)
{
    SetURL(url);
    SetFileName(QString());
    if (!StartTransfer()) {
        CheckFailed();
        m_checkRule.ended();
    }
}

void TupSelfUpgrader::AbortUpgrade()
{
    m_aborted = true;
    m_checkRule.decided();
    StopUpgrade();
    if (OnAborted)
        OnAborted(this);
}

void TupSelfUpgrader::StopUpgrade()
{
    Abort();
    CloseWindows();
    RemoveTempFiles();
    m_checkRule.ended();
}

void TupSelfUpgrader::RemoveTempFiles()
{
    // Anything left would be put in place by the next upgrade's swap program, a partly written file included.
    for (const QString &path : std::as_const(m_tempFiles))
        QFile::remove(path);
    m_tempFiles.clear();
}

void TupSelfUpgrader::CheckFailed()
{
    m_checkRule.failed(services().clock->now());
}

void TupSelfUpgrader::CheckDecided()
{
    m_checkRule.decided();
    m_checkRule.ended();
}

void TupSelfUpgrader::TransferDone(int, QIODevice *Stream)
{
    if (!m_infoFileMode) {
        FileReceived(Stream);
        return;
    }
    InfoFileArrived(Stream ? Stream->readAll() : QByteArray());
}

void TupSelfUpgrader::InfoFileArrived(const QByteArray &body)
{
    if (!m_fetchingSignature) {
        m_infoBody = body;
        m_fetchingSignature = true;
        StartInfoTransfer(m_infoFileURL + QLatin1String(".minisig"));
        return;
    }
    m_fetchingSignature = false;
    // An information file without a valid signature by the publisher is no information file.
    if (verifyInfoFileSignature(m_infoBody, body) != SignatureStatus::Valid) {
        NoInfoFile();
        return;
    }
    ProcessInfoFile(m_infoBody);
}

void TupSelfUpgrader::NoInfoFile()
{
    if (OnNoInfoFile)
        OnNoInfoFile(this);
    if (m_showMessages & mNoInfoFile)
        ShowUpgradeError(infoFileMissingText);
    CheckFailed();
    m_checkRule.ended();
}

void TupSelfUpgrader::ProcessInfoFile(const QByteArray &text)
{
    m_info.emplace(text);
    m_releaseFiles = readReleaseFiles(*m_info);
    m_fileURLs = releaseFileUrls(m_releaseFiles);
    RunningVersion running;
    running.control = m_versionControl;
    running.versionDate = m_versionDate;
    running.versionNumber = m_versionNumber;
    running.today = services().clock->today();
    running.compareVersions = CompareVersions;
    if (IsNewerVersion(*m_info, running) && !m_fileURLs.isEmpty()) {
        BeginUpgrade();
        return;
    }
    if (OnNoUpdateAvailable)
        OnNoUpdateAvailable(this);
    if (!m_silentCheck && (m_showMessages & mNoUpdateAvailable))
        ShowUpgradeError(noNewerVersionText);
    CheckDecided();
}

void TupSelfUpgrader::BeginUpgrade()
{
    bool canUpgrade = true;
    const QString message = infoText(m_info->value("message", true));
    m_upgradeMethod = upgradeMethodOf(m_info->value("method"));
    if (OnBeginUpgrade)
        OnBeginUpgrade(this, message, m_upgradeMethod, m_fileURLs, canUpgrade);
    const bool upgrade = canUpgrade && (!(m_showMessages & mAskUpgrade) || AskUpgrade(message));
    if (!upgrade || m_aborted) {
        if (OnLaterUpgrade)
            OnLaterUpgrade(this);
        CheckDecided();
        return;
    }
    if (m_upgradeMethod == umRedirectToURL) {
        OpenURL(m_fileURLs.first(), true);
        CheckDecided();
        return;
    }
    DownloadNextFile(true);
}

void TupSelfUpgrader::HTTPError(int StatusCode)
{
    if (m_infoFileMode)
        NoInfoFile();
    else
        LostFile(StatusCode);
}

void TupSelfUpgrader::ServerUnreachable()
{
    const QString host = URLHostName();
    if (OnHostUnreachable)
        OnHostUnreachable(this, URL(), host);
    if (m_silentCheck) {
        m_autoCheckRunning = false;
        ReArmTimer();
    } else if (m_showMessages & mHostUnreachable) {
        ShowUpgradeError(UpgradeTextFmt(hostUnreachableText, {QStringLiteral("http://") + host}));
    }
    CheckFailed();
    StopUpgrade();
}

void TupSelfUpgrader::TransferIncomplete()
{
    // An information file or signature larger than any real one is no information file.
    if (m_infoFileMode && BodyOverLimit()) {
        m_fetchingSignature = false;
        NoInfoFile();
        return;
    }
    if (OnConnLost)
        OnConnLost(this);
    if (m_showMessages & mConnLost)
        ShowUpgradeError(connectionLostText);
    CheckFailed();
    StopUpgrade();
}

void TupSelfUpgrader::AuthorizationRequest(const QString &Realm, bool &TryAgain)
{
    TryAgain = false;
    if (OnPasswordRequest)
        OnPasswordRequest(this, Realm, TryAgain);
    if (TryAgain || !(m_showMessages & mPasswordRequest))
        return;
    if (AskPassword())
        TryAgain = true;
    else
        AbortUpgrade();
}

} // namespace vadev
