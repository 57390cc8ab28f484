// The download of the release files, the hand-over to the swap program and the program's close.
#include "upgrade/upSelfUpgrader.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFiles.h"
#include "platform/Services.h"
#include "upgrade/SwapProgram.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/UpgradeNotices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vadev {

namespace {

// The status given with a file that failed on this side (its name, the disk) rather than on the server's.
constexpr int localFileError = 0;

} // namespace

bool TupSelfUpgrader::prepareDownloads()
{
    // What would keep the swap program from putting the files in place is found out before anything is
    // downloaded, and said. It waits for a program file it can open for writing, so one without write
    // permission would never be replaced.
    const QString folder = ProgramFolder();
    QString refusal;
    if (!folderWritable(folder))
        refusal = programFolderNotWritableText(folder);
    else if (!userMayReplaceFile(m_programPath))
        refusal = programFileNotReplaceableText(m_programPath);
    else if (programRunningElsewhere(m_programPath))
        refusal = programRunningElsewhereText(m_programPath);
    if (!refusal.isEmpty()) {
        ShowUpgradeError(refusal);
        m_checkRule.ended();
        return false;
    }
    // Left by an earlier upgrade that did not finish: the swap program would put them in place with ours.
    removeUpgradeTempFiles(folder);
    m_tempFiles.clear();
    return true;
}

void TupSelfUpgrader::DownloadNextFile(bool First)
{
    if (First) {
        setInfoFileMode(false);
        m_fileIndex = 0;
        m_checkRule.decided();
        if (!prepareDownloads())
            return;
        if (m_wizard.Enabled)
            ShowProgress();
    } else {
        ++m_fileIndex;
    }
    if (m_fileIndex >= m_fileURLs.size()) {
        finishUpgrade();
        return;
    }
    const QString url = m_fileURLs.at(m_fileIndex);
    m_currentFile = url;
    progressFileLines(url, m_fileIndex + 1, int(m_fileURLs.size()));
    SetURL(url);
    m_currentFileTime = 0;
    const QString name = releaseFileName(url);
    if (name.isEmpty()) {
        lostFile(localFileError);
        return;
    }
    m_currentFile = upgradeTempFile(ProgramFolder(), name);
    m_tempFiles << m_currentFile;
    SetFileName(m_currentFile);
    // The engine reports a target it cannot create with no event the upgrade reacts to; find out first.
    QFile probe(m_currentFile);
    if (!probe.open(QIODevice::WriteOnly)) {
        lostFile(localFileError);
        return;
    }
    probe.close();
    probe.remove();
    if (!StartTransfer())
        lostFile(localFileError);
}

void TupSelfUpgrader::headerInfo(int ContentLength, TDateTime LastModified, bool &Continue)
{
    if (m_infoFileMode)
        return;
    m_currentFileTime = LastModified;
    progressSizeLine(ContentLength);
    if (m_miscFilesUpgrade == mfuOnlyIfSizeDifferent && ContentLength != 0 && m_fileURLs.size() > 1) {
        const QString target = m_currentFile.left(m_currentFile.size() - 5);
        const bool isProgram = QFileInfo(target).fileName().toUpper() == QFileInfo(m_programPath).fileName().toUpper();
        if (!isProgram && QFileInfo::exists(target))
            Continue = qint64(ContentLength) != GetFileSize64(target);
    }
    if (OnFileStart)
        OnFileStart(this, URL(), ContentLength, LastModified, Continue);
}

void TupSelfUpgrader::transferProgress(int ContentLength, int BytesReceived, int ElapsedSeconds, int SecondsLeft,
                                       quint8 PercentDone, float TransferRate)
{
    if (m_infoFileMode)
        return;
    const int count = int(m_fileURLs.size());
    const auto total = quint8(PercentDone / count + PercentOf(count, m_fileIndex));
    if (OnProgress)
        OnProgress(this, URL(), ContentLength, BytesReceived, ElapsedSeconds, SecondsLeft, PercentDone, total,
                   TransferRate);
    progressFigures(PercentDone, total, TransferRate, SecondsLeft);
}

void TupSelfUpgrader::fileReceived(QIODevice *Stream)
{
    // A reply without Content-Length arrives in memory; it goes to its temporary file like any other, so that
    // every file reported done is on disk and checked.
    if (Stream) {
        const QByteArray body = Stream->readAll();
        QFile out(m_currentFile);
        const bool written =
            out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(body) == body.size() && out.flush();
        out.close();
        if (!written) {
            QFile::remove(m_currentFile);
            lostFile(localFileError);
            return;
        }
    }
    if (!m_info || !releaseFileHashMatches(*m_info, m_releaseFiles.at(m_fileIndex).key, m_currentFile)) {
        QFile::remove(m_currentFile);
        lostFile(200);
        return;
    }
    if (m_currentFileTime != 0)
        SetFileDates(m_currentFile, m_currentFileTime, m_currentFileTime, -1);
    if (OnFileDone)
        OnFileDone(this, m_currentFile);
    DownloadNextFile(false);
}

void TupSelfUpgrader::transferCancelled()
{
    if (!m_infoFileMode)
        DownloadNextFile(false);
}

void TupSelfUpgrader::lostFile(int ErrorCode)
{
    // Whatever came of this file is not put in place.
    if (m_currentFile.endsWith(QLatin1String(upgradeTempSuffix)))
        QFile::remove(m_currentFile);
    bool continueUpgrade = false;
    if (OnLostFile)
        OnLostFile(this, URL(), ErrorCode, continueUpgrade);
    if (m_showMessages & mLostFile) {
        MessageRequest question;
        question.caption = UpgradeText(errorCaptionText) + QStringLiteral(" #") + QString::number(ErrorCode);
        question.text = upgradeDisplayText(UpgradeTextFmt(fileMissingQuestionText, {URLFileName()}));
        question.icon = MsgIcon::Warning;
        question.buttons = Yes | No;
        question.defaultButton = Yes;
        continueUpgrade = services().dialogs->ask(nullptr, question) == Yes;
    }
    if (m_aborted)
        return; // the progress window was closed meanwhile
    if (continueUpgrade)
        DownloadNextFile(false);
    else
        AbortUpgrade();
}

void TupSelfUpgrader::finishUpgrade()
{
    if (progressOpen()) {
        completedAndWait();
        if (m_aborted)
            return;
    }
    if (OnEndUpgrade)
        OnEndUpgrade(this);
    RunSwapProgram(QStringLiteral("+") + m_restartParams + QString::number(int(m_upgradeMethod)));
}

void TupSelfUpgrader::RunSwapProgram(const QString &Params)
{
    // The temporary folder first; one mounted without the right to run programs, or where the program cannot
    // be written or started, gives way to the program's own folder. Either way the swap program goes into a
    // private folder made for it, and only the very file written there is started.
    QStringList parents;
    if (volumeRunsPrograms(TempFolder()))
        parents << QDir::cleanPath(TempFolder());
    if (!parents.contains(QDir::cleanPath(ProgramFolder())))
        parents << QDir::cleanPath(ProgramFolder());
    bool started = false;
    for (const QString &parent : std::as_const(parents)) {
        const std::optional<SwapProgramFile> swapProgram = writeSwapProgram(parent);
        if (!swapProgram)
            continue;
        m_swapProgramPath = swapProgram->path;
        if (OnSwapProgramWritten)
            OnSwapProgramWritten(swapProgram->path);
        // An argument list: the program path may hold blanks and is never seen by a shell.
        if (swapProgramIntact(*swapProgram) &&
            services().shell->startDetached(swapProgram->path, {m_programPath, Params}, QDir::currentPath())) {
            started = true;
            break;
        }
        removeSwapProgram(*swapProgram);
    }
    m_checkRule.ended();
    if (!started) {
        // Nothing would restart the program: it keeps running and says so.
        ShowUpgradeError(swapProgramNotStartedText());
        removeTempFiles();
        return;
    }
    m_tempFiles.clear();
    if (OnDoOwnCloseAppMethod)
        OnDoOwnCloseAppMethod(this);
    else
        CloseApplication();
}

} // namespace vadev
