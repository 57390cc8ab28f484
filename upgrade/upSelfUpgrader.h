#pragma once

#include "upgrade/SwapProgram.h"
#include "upgrade/TupSelfUpgraderWizard.h"
#include "upgrade/UpgradeCheckRule.h"
#include "upgrade/UpgradeInfo.h"
#include "upgrade/UpgradeTexts.h"
#include "upgrade/upHTTP.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace vadev {

class TupSelfUpgrader;

// The built-in questions and messages, as flags of ShowMessages.
enum TupSelfUpgraderShowMessage : int {
    mAskUpgrade = 1,
    mConnLost = 2,
    mHostUnreachable = 4,
    mLostFile = 8,
    mNoInfoFile = 16,
    mNoUpdateAvailable = 32,
    mPasswordRequest = 64,
};
using TupSelfUpgraderShowMessages = int;
inline constexpr TupSelfUpgraderShowMessages defaultShowMessages =
    mAskUpgrade | mConnLost | mLostFile | mPasswordRequest; // 75

enum TupSelfUpgraderMiscFilesUpgrade { mfuAlwaysDownload, mfuOnlyIfSizeDifferent };

// Design data kept with the component; the running program never reads it.
struct TupSelfUpgraderInfo {
    QStringList Files;
    TupUpgradeMethod UpgradeMethod = umSelfUpgrade;
    QString UpgradeMsg;
};

using TupUpgraderNotifyEvent = std::function<void(TupSelfUpgrader *Sender)>;
using TupBeginUpgradeEvent =
    std::function<void(TupSelfUpgrader *Sender, const QString &UpgradeMsg, TupUpgradeMethod UpgradeMethod,
                       const QStringList &Files, bool &CanUpgrade)>;
using TupHostUnreachableEvent =
    std::function<void(TupSelfUpgrader *Sender, const QString &URL, const QString &Hostname)>;
using TupPasswordRequestEvent = std::function<void(TupSelfUpgrader *Sender, const QString &Realm, bool &TryAgain)>;
using TupFileStartEvent = std::function<void(TupSelfUpgrader *Sender, const QString &FileURL, int FileSize,
                                             TDateTime FileTime, bool &CanUpgrade)>;
using TupProgressEvent =
    std::function<void(TupSelfUpgrader *Sender, const QString &FileURL, int FileSize, int BytesRead, int ElapsedTime,
                       int EstimatedTimeLeft, quint8 PercentsDone, quint8 TotalPercentsDone, float TransferRate)>;
using TupFileDoneEvent = std::function<void(TupSelfUpgrader *Sender, const QString &FileName)>;
using TupLostFileEvent =
    std::function<void(TupSelfUpgrader *Sender, const QString &FileURL, int ErrorCode, bool &ContinueUpgrade)>;

// The upgrade client: fetches the signed upgrade information file, decides whether the running program is
// older, asks the user, downloads the release files beside the program (each checked against its SHA-256
// from the signed file), and hands over to the swap program, which puts them in place and restarts the
// program. It is its own HTTP engine. It never throws to its caller: every outcome is one of its events or
// messages.
class TupSelfUpgrader final : public TupCustomHTTP {
    Q_OBJECT
public:
    static constexpr int autoCheckInterval = 10000;         // milliseconds
    static constexpr qint64 infoFileLimit = 2 << 20;        // bytes of an information file or signature
    static constexpr int infoFileDeadline = 2 * 60;         // seconds for each of them
    static constexpr int releaseFileDeadline = 2 * 60 * 60; // seconds for a release file of unknown size
    // The settings value that keeps the newest release date this program has verified and handed over.
    static inline const QString releaseFloorSetting = QStringLiteral("upgradeFloor");

    explicit TupSelfUpgrader(QObject *owner = nullptr);
    ~TupSelfUpgrader() override;

    // Settings.
    QString InfoFileURL() const { return m_infoFileURL; }
    void SetInfoFileURL(const QString &value) { m_infoFileURL = value; }
    TupSelfUpgraderVersionControl VersionControl() const { return m_versionControl; }
    void SetVersionControl(TupSelfUpgraderVersionControl value) { m_versionControl = value; }
    QString VersionDate() const { return m_versionDate; }
    void SetVersionDate(const QString &value) { m_versionDate = value; }
    // Stamps VersionDate only in a form designer; there is none at run time.
    bool VersionDateAutoSet() const { return m_versionDateAutoSet; }
    void SetVersionDateAutoSet(bool value) { m_versionDateAutoSet = value; }
    QString VersionNumber() const { return m_versionNumber; }
    void SetVersionNumber(const QString &value) { m_versionNumber = value; }
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool value);
    TupSelfUpgraderShowMessages ShowMessages() const { return m_showMessages; }
    void SetShowMessages(TupSelfUpgraderShowMessages value) { m_showMessages = value; }
    TupSelfUpgraderMiscFilesUpgrade MiscFilesUpgrade() const { return m_miscFilesUpgrade; }
    void SetMiscFilesUpgrade(TupSelfUpgraderMiscFilesUpgrade value) { m_miscFilesUpgrade = value; }
    QString RestartParams() const { return m_restartParams; }
    // An empty text is kept as a single blank.
    void SetRestartParams(const QString &value) { m_restartParams = value.isEmpty() ? QStringLiteral(" ") : value; }
    TupSelfUpgraderWizard &Wizard() { return m_wizard; }
    TupSelfUpgraderInfo &InfoFile() { return m_infoFile; }

    // The program that is upgraded: the running executable unless a test points elsewhere. Its folder
    // receives the temporary files.
    QString ProgramPath() const { return m_programPath; }
    void SetProgramPath(const QString &value) { m_programPath = value; }
    QString ProgramFolder() const;

    // Operations.
    // Starts a check and returns at once; starts nothing while a check is under way.
    void CheckForUpgrade();
    // The main window's activation: a check only while this run has not reached a decision (see
    // UpgradeCheckRule).
    void CheckForUpgradeOnActivation();
    void AbortUpgrade();
    void StopUpgrade();
    // After the settings are in place: the restart marker of the command line.
    void Loaded(const QStringList &arguments);
    void DownloadNextFile(bool First);
    void RunSwapProgram(const QString &Params);

    // State, for the windows and for tests.
    const QStringList &FileURLs() const { return m_fileURLs; }
    TupUpgradeMethod UpgradeMethod() const { return m_upgradeMethod; }
    bool InfoFileMode() const { return m_infoFileMode; }
    bool Aborted() const { return m_aborted; }
    bool SilentCheck() const { return m_silentCheck; }
    bool AutoCheckRunning() const { return m_autoCheckRunning; }
    int FileIndex() const { return m_fileIndex; }
    QString CurrentFile() const { return m_currentFile; }
    const UpgradeCheckRule &CheckRule() const { return m_checkRule; }
    bool AutoCheckTimerActive() const { return m_timer.isActive(); }
    int AutoCheckInterval() const { return m_timer.interval(); }
    void SetAutoCheckInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    // Whether a server at the address may be asked for a password: only the update address's own host,
    // and only over HTTPS, so credentials never go to another host or over an open connection.
    bool CredentialsMayGoTo(const QString &url) const;
    // Whether the computer seems to be online, asked before an automatic check.
    std::function<bool()> OnlineProbe = IsOnline;
    // Where RunSwapProgram wrote the swap program last.
    QString SwapProgramPath() const { return m_swapProgramPath; }
    // For tests: called between writing the swap program and the check that it is still what was written.
    std::function<void(const QString &path)> OnSwapProgramWritten;
    // A release file of known size has this long: the allowance plus its size at the slowest rate still
    // taken for a working connection.
    struct SizedDeadline {
        int allowanceSeconds = 2 * 60;
        qint64 slowestBytesPerSecond = 16 * 1024;
        int secondsFor(qint64 size) const;
    };
    SizedDeadline &ReleaseDeadline() { return m_releaseDeadline; }
    // The files verified so far in this upgrade: names beside the program and their SHA-256.
    const QList<VerifiedFile> &VerifiedFiles() const { return m_verified; }

    // Events.
    TupBeginUpgradeEvent OnBeginUpgrade;
    TupUpgraderNotifyEvent OnLaterUpgrade;
    TupUpgraderNotifyEvent OnNoUpdateAvailable;
    TupUpgraderNotifyEvent OnNoInfoFile;
    TupHostUnreachableEvent OnHostUnreachable;
    TupUpgraderNotifyEvent OnConnLost;
    TupPasswordRequestEvent OnPasswordRequest;
    TupUpgraderNotifyEvent OnAborted;
    TupFileStartEvent OnFileStart;
    TupProgressEvent OnProgress;
    TupFileDoneEvent OnFileDone;
    TupLostFileEvent OnLostFile;
    TupUpgraderNotifyEvent OnEndUpgrade;
    TupUpgraderNotifyEvent OnDoOwnCloseAppMethod;
    TupUpgraderNotifyEvent OnAfterRestart;

private:
    void setInfoFileMode(bool value);
    void reArmTimer();
    void timerTick();

    // Handlers of the engine's events.
    void headerInfo(int ContentLength, TDateTime LastModified, bool &Continue);
    void transferDone(int DataSize, QIODevice *Stream);
    void transferCancelled();
    void transferProgress(int ContentLength, int BytesReceived, int ElapsedSeconds, int SecondsLeft, quint8 PercentDone,
                          float TransferRate);
    void transferIncomplete();
    void httpError(int StatusCode);
    void serverUnreachable();
    void authorizationRequest(const QString &Realm, bool &TryAgain);

    void startInfoTransfer(const QString &url);
    void infoFileArrived(const QByteArray &body);
    void noInfoFile();
    void ProcessInfoFile(const QByteArray &text);
    bool infoFileUsable();
    QString newestVersionDate() const;
    void raiseReleaseFloor();
    QString refusalBeforeDownload() const;
    bool downloadFailureSaid();
    void beginUpgrade();
    bool prepareDownloads();
    void fileReceived(QIODevice *Stream);
    void lostFile(int ErrorCode);
    void finishUpgrade();
    void removeTempFiles();
    void checkFailed();
    void checkDecided();

    // The windows, kept apart so the logic above reads without them.
    bool askUpgrade(const QString &message);
    bool askPassword();
    void ShowProgress();
    bool progressOpen() const;
    void progressFileLines(const QString &url, int number, int count);
    void progressSizeLine(int contentLength);
    void progressFigures(quint8 percent, quint8 total, float rate, int secondsLeft);
    // The completed state, then the event loop runs until the user has closed the window.
    void completedAndWait();
    void closeWindows();

    QString m_infoFileURL = QStringLiteral("http://");
    TupSelfUpgraderVersionControl m_versionControl = byDate;
    QString m_versionDate;
    bool m_versionDateAutoSet = true;
    QString m_versionNumber;
    bool m_autoCheck = false;
    TupSelfUpgraderShowMessages m_showMessages = defaultShowMessages;
    TupSelfUpgraderMiscFilesUpgrade m_miscFilesUpgrade = mfuAlwaysDownload;
    QString m_restartParams = QStringLiteral("/afterupgrade");
    TupSelfUpgraderWizard m_wizard;
    TupSelfUpgraderInfo m_infoFile;
    QString m_programPath;

    QStringList m_fileURLs;
    QList<ReleaseFile> m_releaseFiles;
    std::optional<vadev::InfoFile> m_info; // the verified information file of the running check
    QByteArray m_infoBody;                 // the information file while its signature is fetched
    bool m_fetchingSignature = false;
    TupUpgradeMethod m_upgradeMethod = umSelfUpgrade;
    bool m_infoFileMode = false;
    bool m_aborted = false;
    bool m_silentCheck = false;
    bool m_autoCheckRunning = false;
    QTimer m_timer;
    int m_fileIndex = 0;
    QString m_currentFile;
    TDateTime m_currentFileTime = 0;
    int m_currentStatus = 0;
    QStringList m_tempFiles; // the temporary files this upgrade may have written
    QList<VerifiedFile> m_verified;
    SizedDeadline m_releaseDeadline;
    QString m_swapProgramPath;
    UpgradeCheckRule m_checkRule;
};

} // namespace vadev
