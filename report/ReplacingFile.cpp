/*
 * open() creates a private temporary beside the target for the caller to write. commit() syncs it
 * and renames it over the target, and the destructor deletes it if commit never completed.
 */
#include "report/ReplacingFile.h"

#include "platform/Error.h"
#include "platform/PrivateFiles.h"

#include <QFileInfo>

namespace vadev {

ReplacingFile::ReplacingFile(QString target) : m_target(std::move(target)) {}

ReplacingFile::~ReplacingFile()
{
    // Nothing to remove when open was never called or the rename already happened.
    if (m_committed || m_temporary.isEmpty())
        return;
    m_file.close();
    QFile::remove(m_temporary);
}

QIODevice &ReplacingFile::open()
{
    m_temporary = createPrivateFileBeside(m_target);
    m_file.setFileName(m_temporary);
    // ExistingOnly applies because createPrivateFileBeside already made the file, so this open
    // must not create another.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        throw Error(m_file.errorString());
    const QFileInfo target(m_target);
    if (!m_file.setPermissions(target.isFile() ? target.permissions() : newFilePermissions()))
        throw Error(m_file.errorString());
    return m_file;
}

void ReplacingFile::commit()
{
    // An earlier write error stops here, before the rename, leaving the target untouched.
    if (m_file.error() != QFileDevice::NoError)
        throw Error(m_file.errorString());
    m_file.close();
    syncFile(m_temporary);
    renameDurably(m_temporary, m_target);
    m_committed = true;
}

} // namespace vadev
