/*
 * Writes a file under a temporary name in the target's own directory and renames it over the
 * target in commit. The temporary name's six X characters are replaced by QTemporaryFile, and
 * auto-remove deletes the file whenever commit did not finish.
 */
#include "ledger/ReplacingFile.h"

#include "platform/Error.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vadev {

// The temporary file sits in the target's directory, so the rename in commit stays within one file
// system.
ReplacingFile::ReplacingFile(QString target)
    : m_target(std::move(target)),
      m_file(QFileInfo(m_target).absolutePath() + QLatin1Char('/') + QFileInfo(m_target).fileName() +
             QStringLiteral(".XXXXXX"))
{
    m_file.setAutoRemove(true);
}

ReplacingFile::~ReplacingFile() = default;

QIODevice &ReplacingFile::open()
{
    if (!m_file.open())
        throw Error(m_file.errorString());
    // A new file gets the usual permissions, a replaced one keeps its own.
    const QFileInfo target(m_target);
    m_file.setPermissions(target.exists() && target.isFile()
                              ? target.permissions()
                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    return m_file;
}

void ReplacingFile::commit()
{
    // Write errors can surface at flush or at close, so both are checked before the rename.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        throw Error(m_file.errorString());
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        throw Error(m_file.errorString());
    // rename() replaces the target in one step (POSIX).
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0)
        throw Error(QString::fromLocal8Bit(std::strerror(errno)));
    // Once the rename has succeeded, the temporary name no longer exists, so auto-remove is turned
    // off.
    m_file.setAutoRemove(false);
}

} // namespace vadev
