#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace vadev {

// Opening addresses and files with their programs, and starting processes: never through a shell string.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const QUrl &url) = 0;
    virtual bool openFile(const QString &path) = 0;
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory = {}) = 0;
};

class QtShell final : public Shell {
public:
    bool openUrl(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;
};

} // namespace vadev
