#pragma once

#include <QFile>
#include <QString>

namespace vadev {

// A file written beside its target under a temporary name and renamed over the target only when it is
// complete and on disk, so a failed write, a crash or a power cut leaves no partial file and an earlier file
// as it was. A new file gets the permissions of the user's umask, a replaced one keeps its own.
class ReplacingFile {
public:
    explicit ReplacingFile(QString target);
    ~ReplacingFile(); // removes the temporary file unless committed

    // Throws vadev::Error with the system's text. Writes go straight to the file (callers buffer), so a
    // failing write reports the system's reason at once ("No space left on device").
    QIODevice &open();
    void commit();

private:
    QString m_target;
    QString m_temporary;
    QFile m_file;
    bool m_committed = false;
};

} // namespace vadev
