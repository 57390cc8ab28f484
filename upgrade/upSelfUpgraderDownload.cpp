// The download of the release files, the hand-over to the swap program and the program's close.
#include "upgrade/upSelfUpgrader.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFiles.h"
#include "platform/Services.h"
#include "upgrade/SwapProgram.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/UpgradeInfoCheck.h"
#include "upgrade/UpgradeNotices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace vadev {

namespace {

// The status given with a file that failed on this side (its name, the disk) rather than on the server's.
constexpr int localFileError = 0;
// The status given with a file that arrived whole but is not the one the signed information file names.
constexpr int hashMismatchError = -1;

} // namespace

int TupSelfUpgrader::SizedDeadline::secondsFor(qint64 size) const
{
    const qint64 rate = std::max<qint64>(slowestBytesPerSecond, 1);
    return int(std::min<qint64>(qint64(allowanceSeconds) + size / rate, std::numeric_limits<int>::max()));
}

// What would keep the swap program from putting the files in place, or make what it finds there
// untrustworthy, is found out before anything is downloaded. It waits for a program file it can open for
// writing, so one without write permission would never be replaced; a folder other accounts may write to
// could hold their files under our names; another copy, of any account, would keep the program busy.
QString TupSelfUpgrader::refusalBeforeDownload() const
{
    const QString folder = ProgramFolder();
    if (!folderWritable(folder))
        return programFolderNotWritableText(folder);
    if (folderOpenToOthers(folder))
        return programFolderOpenToOthersText(folder);
    if (!userMayReplaceFile(m_programPath))
        return programFileNotReplaceableText(m_programPath);
    if (programRunningElsewhere(m_programPath) || runningCopyLockedElsewhere(m_programPath))
        return programRunningElsewhereText(m_programPath);
    // With every size signed, a disk that cannot take them all is known now.
    qint64 needed = 0;
    for (const ReleaseFile &file : std::as_const(m_releaseFiles)) {
        const std::optional<qint64> size = releaseFileSize(*m_info, file.key);
        if (!size)
            return {};
        needed += *size;
    }
    const std::optional<qint64> free = freeBytesForUser(folder);
    if (free && *free < needed)
        return diskFullText(folder);
    return {};
}

bool TupSelfUpgrader::prepareDownloads()
{
    const QString refusal = refusalBeforeDownload();
    if (!refusal.isEmpty()) {
        ShowUpgradeError(refusal);
        m_checkRule.ended();
        return false;
    }
    // Left by an earlier upgrade that did not finish: the swap program would put them in place with ours.
    removeUpgradeTempFiles(ProgramFolder());
    m_tempFiles.clear();
    m_verified.clear();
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
    // A file of signed size stops the moment it grows past it, and has the time its size calls for.
    const std::optional<qint64> size =
        m_info ? releaseFileSize(*m_info, m_releaseFiles.at(m_fileIndex).key) : std::nullopt;
    SetFileSizeLimit(size.value_or(-1));
    SetTransferDeadline(size ? m_releaseDeadline.secondsFor(*size) : releaseFileDeadline);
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
        lostFile(hashMismatchError);
        return;
    }
    m_verified.append({QFileInfo(m_currentFile).fileName().chopped(qsizetype(qstrlen(upgradeTempSuffix))),
                       expectedSha256(*m_info, m_releaseFiles.at(m_fileIndex).key)});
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

// A release file that failed on this side, or for its size or time, says so rather than blaming the
// connection; the upgrade ends and nothing is put in place. False for every other failure.
bool TupSelfUpgrader::downloadFailureSaid()
{
    if (m_infoFileMode)
        return false;
    const QString name = URLFileName();
    QString text;
    switch (LastFailure()) {
    case TransferFailure::None:
        return false;
    case TransferFailure::OverLimit:
        text = FileSizeLimit() >= 0 ? releaseFileTooLargeText(name) : releaseFileOverCapText(name);
        break;
    case TransferFailure::Deadline:
        text = downloadTooSlowText(name);
        break;
    case TransferFailure::DiskFull:
        text = diskFullText(ProgramFolder());
        break;
    case TransferFailure::WriteFailed:
        lostFile(localFileError);
        return true;
    }
    ShowUpgradeError(text);
    checkFailed();
    StopUpgrade();
    return true;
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
        // An argument list: the program path may hold blanks and is never seen by a shell. What to put in
        // place goes beside the swap program, where no other account can read or change it.
        if (writeVerifiedList(*swapProgram, m_verified) && swapProgramIntact(*swapProgram) &&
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
    raiseReleaseFloor();
    if (OnDoOwnCloseAppMethod)
        OnDoOwnCloseAppMethod(this);
    else
        CloseApplication();
}

} // namespace vadev
