#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vadev {

// A file offered to replace the ledger, copied before anything reads it as a database into a folder of the
// program's own beside the ledger: a fresh name (the ledger's name, ".restore-" and six letters or digits), open to
// its owner alone, removed with the copy. The key is tried, the file checked and the restore made on the copy
// alone: what is checked is what is restored, and nothing the engine makes while reading a file (its shared
// memory, its log) ever appears beside the source, which is opened once, to be read.
class RestoreCopy {
public:
    // Throws vadev::Error with the reason: the source cannot be read, the disk is full, or an unfinished log of
    // the engine lies beside it (a program has it open, or was cut off while writing it): the file alone is then
    // not the whole ledger, and copying the two while the other program may write them could mix two states.
    RestoreCopy(const QString &source, const QString &ledger);
    RestoreCopy(const RestoreCopy &) = delete;
    RestoreCopy &operator=(const RestoreCopy &) = delete;

    const QString &path() const { return m_path; }

    // The folder names a copy for ledger gets, as a pattern for the cleanup of those a killed run left.
    static QString folderPattern(const QString &ledgerFileName);

private:
    QTemporaryDir m_folder;
    QString m_path;
};

} // namespace vadev
