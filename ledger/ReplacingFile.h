#pragma once

#include <QString>
#include <QTemporaryFile>

namespace vadev {

// A file written beside its target under a temporary name and renamed over the target only when it is
// complete, so a failed write leaves no partial file and an earlier file as it was. Unlike QSaveFile it
// does not force the data to disk first: an export is easily made again, and waiting for the disk would
// cost more than writing the sheet.
class ReplacingFile {
public:
    explicit ReplacingFile(QString target);
    ~ReplacingFile(); // removes the temporary file unless committed

    // Throws vadev::Error with the system's text.
    QIODevice &open();
    void commit();

private:
    QString m_target;
    QTemporaryFile m_file;
};

} // namespace vadev
