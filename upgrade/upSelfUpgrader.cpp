// The check: settings, the signed information file, the decision and its outcomes.
#include "upgrade/upSelfUpgrader.h"

#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "upgrade/SwapProgram.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/UpgradeInfoCheck.h"
#include "upgrade/UpgradeNotices.h"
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
                          bool &Continue) { headerInfo(ContentLength, LastModified, Continue); };
    OnTransferDone = [this](TupCustomHTTP *, const QString &, int DataSize, QIODevice *Stream) {
        transferDone(DataSize, Stream);
    };
    OnTransferCancelled = [this](TupCustomHTTP *) { transferCancelled(); };
    OnTransferProgress = [this](TupCustomHTTP *, const QString &, int ContentLength, int BytesReceived,
                                int ElapsedSeconds, int SecondsLeft, quint8 PercentDone, float TransferRate,
                                QIODevice *) {
        transferProgress(ContentLength, BytesReceived, ElapsedSeconds, SecondsLeft, PercentDone, TransferRate);
    };
    OnTransferIncomplete = [this](TupCustomHTTP *, const QString &, int, int, QIODevice *) { transferIncomplete(); };
    OnHTTPError = [this](TupCustomHTTP *, int StatusCode, QIODevice *) { httpError(StatusCode); };
    OnServerUnreachable = [this](TupCustomHTTP *) { serverUnreachable(); };
    OnAuthorizationRequest = [this](TupCustomHTTP *, const QString &Realm, bool &TryAgain) {
        authorizationRequest(Realm, TryAgain);
    };

    // What an earlier upgrade's swap program left, in either place it may have been written to.
    removeLeftSwapPrograms(TempFolder());
    removeLeftSwapPrograms(ProgramFolder());

    m_timer.setInterval(autoCheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &TupSelfUpgrader::timerTick);
}

TupSelfUpgrader::~TupSelfUpgrader()
{
    beginDestroy();
    m_autoCheck = false;
    m_timer.stop();
    closeWindows();
}

QString TupSelfUpgrader::ProgramFolder() const
{
    return QFileInfo(m_programPath).absolutePath();
}

void TupSelfUpgrader::setInfoFileMode(bool value)
{
    m_infoFileMode = value;
    SetUseCache(!value);
    SetTransferDeadline(value ? infoFileDeadline : releaseFileDeadline);
}

void TupSelfUpgrader::SetAutoCheck(bool value)
{
    m_autoCheck = value;
    reArmTimer();
}

void TupSelfUpgrader::reArmTimer()
{
    m_timer.stop();
    if (m_autoCheck && !m_autoCheckRunning)
        m_timer.start();
}

void TupSelfUpgrader::timerTick()
{
    guarded(nullptr, [this] {
        if (!(OnlineProbe && OnlineProbe()) || !m_autoCheck)
            return;
        m_autoCheckRunning = true;
        reArmTimer();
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
    setInfoFileMode(true);
    m_info.reset();
    m_infoBody.clear();
    m_fetchingSignature = false;
    startInfoTransfer(m_infoFileURL);
}

void TupSelfUpgrader::CheckForUpgradeOnActivation()
{
    if (m_checkRule.mayStart(services().clock->now()))
        CheckForUpgrade();
}

void TupSelfUpgrader::startInfoTransfer(const QString &url)
{
    SetURL(url);
    SetFileName(QString());
    if (!StartTransfer()) {
        checkFailed();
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
    closeWindows();
    removeTempFiles();
    m_checkRule.ended();
}

void TupSelfUpgrader::removeTempFiles()
{
    // Anything left would be put in place by the next upgrade's swap program, a partly written file included.
    for (const QString &path : std::as_const(m_tempFiles))
        QFile::remove(path);
    m_tempFiles.clear();
}

void TupSelfUpgrader::checkFailed()
{
    m_checkRule.failed(services().clock->now());
}

void TupSelfUpgrader::checkDecided()
{
    m_checkRule.decided();
    m_checkRule.ended();
}

void TupSelfUpgrader::transferDone(int, QIODevice *Stream)
{
    if (!m_infoFileMode) {
        fileReceived(Stream);
        return;
    }
    infoFileArrived(Stream ? Stream->readAll() : QByteArray());
}

void TupSelfUpgrader::infoFileArrived(const QByteArray &body)
{
    if (!m_fetchingSignature) {
        m_infoBody = body;
        m_fetchingSignature = true;
        startInfoTransfer(m_infoFileURL + QLatin1String(".minisig"));
        return;
    }
    m_fetchingSignature = false;
    // An information file without a valid signature by the publisher is no information file.
    if (verifyInfoFileSignature(m_infoBody, body) != SignatureStatus::Valid) {
        noInfoFile();
        return;
    }
    ProcessInfoFile(m_infoBody);
}

void TupSelfUpgrader::noInfoFile()
{
    if (OnNoInfoFile)
        OnNoInfoFile(this);
    if (m_showMessages & mNoInfoFile)
        ShowUpgradeError(infoFileMissingText);
    checkFailed();
    m_checkRule.ended();
}

// Signed, but not necessarily current or meant for this program: what says otherwise ends the check before
// anything is asked or downloaded, and is said whatever messages are chosen.
bool TupSelfUpgrader::infoFileUsable()
{
    switch (checkInfoFile(*m_info, m_releaseFiles, buildInfoExpectations(services().clock->today()))) {
    case InfoVerdict::Usable:
        return true;
    case InfoVerdict::Expired:
        ShowUpgradeError(infoFileOutOfDateText());
        break;
    case InfoVerdict::OtherProduct:
    case InfoVerdict::OtherPlatform:
        ShowUpgradeError(infoFileForOtherProgramText());
        break;
    case InfoVerdict::Incomplete:
    case InfoVerdict::UnsafeAddress:
        noInfoFile();
        return false;
    }
    if (OnNoInfoFile)
        OnNoInfoFile(this);
    checkFailed();
    m_checkRule.ended();
    return false;
}

// The program's own date, or the newest release it has verified and handed over when that is later: a release
// is offered only when strictly later than both, so a replayed older one never is.
QString TupSelfUpgrader::newestVersionDate() const
{
    const QDate today = services().clock->today();
    const std::optional<QDate> floor = parseInfoDate(services().settings->read(releaseFloorSetting).toLatin1());
    const QDate own = ParseVersionDate(m_versionDate.toLatin1(), today);
    return floor && *floor > own ? floor->toString(QStringLiteral("MM/dd/yyyy")) : m_versionDate;
}

void TupSelfUpgrader::raiseReleaseFloor()
{
    if (!m_info)
        return;
    const std::optional<QDate> release = parseInfoDate(m_info->value("date"));
    const std::optional<QDate> floor = parseInfoDate(services().settings->read(releaseFloorSetting).toLatin1());
    if (!release || (floor && *floor >= *release))
        return;
    try {
        services().settings->write(releaseFloorSetting, release->toString(QStringLiteral("MM/dd/yyyy")));
    } catch (const Error &) {
        // The build's date stays the floor; the upgrade itself goes on.
    }
}

void TupSelfUpgrader::ProcessInfoFile(const QByteArray &text)
{
    m_info.emplace(text);
    m_releaseFiles = readReleaseFiles(*m_info);
    m_fileURLs = releaseFileUrls(m_releaseFiles);
    if (!infoFileUsable())
        return;
    RunningVersion running;
    running.control = m_versionControl;
    running.versionDate = newestVersionDate();
    running.versionNumber = m_versionNumber;
    running.today = services().clock->today();
    running.compareVersions = CompareVersions;
    if (IsNewerVersion(*m_info, running) && !m_fileURLs.isEmpty()) {
        beginUpgrade();
        return;
    }
    if (OnNoUpdateAvailable)
        OnNoUpdateAvailable(this);
    if (!m_silentCheck && (m_showMessages & mNoUpdateAvailable))
        ShowUpgradeError(noNewerVersionText);
    checkDecided();
}

void TupSelfUpgrader::beginUpgrade()
{
    bool canUpgrade = true;
    const QString message = infoText(m_info->value("message", true));
    m_upgradeMethod = upgradeMethodOf(m_info->value("method"));
    if (OnBeginUpgrade)
        OnBeginUpgrade(this, message, m_upgradeMethod, m_fileURLs, canUpgrade);
    const bool upgrade = canUpgrade && (!(m_showMessages & mAskUpgrade) || askUpgrade(message));
    if (!upgrade || m_aborted) {
        if (OnLaterUpgrade)
            OnLaterUpgrade(this);
        checkDecided();
        return;
    }
    if (m_upgradeMethod == umRedirectToURL) {
        OpenURL(m_fileURLs.first(), true);
        checkDecided();
        return;
    }
    DownloadNextFile(true);
}

void TupSelfUpgrader::httpError(int StatusCode)
{
    if (m_infoFileMode)
        noInfoFile();
    else
        lostFile(StatusCode);
}

void TupSelfUpgrader::serverUnreachable()
{
    const QString host = URLHostName();
    if (OnHostUnreachable)
        OnHostUnreachable(this, URL(), host);
    if (m_silentCheck) {
        m_autoCheckRunning = false;
        reArmTimer();
    } else if (m_showMessages & mHostUnreachable) {
        ShowUpgradeError(UpgradeTextFmt(hostUnreachableText, {QStringLiteral("http://") + host}));
    }
    checkFailed();
    StopUpgrade();
}

void TupSelfUpgrader::transferIncomplete()
{
    // An information file or signature larger than any real one is no information file.
    if (m_infoFileMode && BodyOverLimit()) {
        m_fetchingSignature = false;
        noInfoFile();
        return;
    }
    if (downloadFailureSaid())
        return;
    if (OnConnLost)
        OnConnLost(this);
    if (m_showMessages & mConnLost)
        ShowUpgradeError(connectionLostText);
    checkFailed();
    StopUpgrade();
}

bool TupSelfUpgrader::CredentialsMayGoTo(const QString &url) const
{
    TupURLParts asked;
    TupURLParts own;
    return SplitURL(url, asked) && SplitURL(m_infoFileURL, own) &&
           asked.Scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           own.Scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           asked.HostName.compare(own.HostName, Qt::CaseInsensitive) == 0;
}

void TupSelfUpgrader::authorizationRequest(const QString &Realm, bool &TryAgain)
{
    TryAgain = false;
    // Another host, or a connection anyone on the way can read, gets no password: the 401 stands.
    if (!CredentialsMayGoTo(ChallengeURL()))
        return;
    if (OnPasswordRequest)
        OnPasswordRequest(this, Realm, TryAgain);
    if (TryAgain || !(m_showMessages & mPasswordRequest))
        return;
    if (askPassword())
        TryAgain = true;
    else
        AbortUpgrade();
}

} // namespace vadev
