#pragma once

#include "platform/Settings.h"

namespace vadev {

// QSettings("vorvik", "vadev"): the registry on Windows, ~/.config/vorvik/vadev.conf on Linux.
// A file path may be given instead (tests, portable installs).
class QtSettings final : public Settings {
public:
    explicit QtSettings(QString filePath = {});
    bool keyExists() const override;
    QString read(const QString &name) const override;
    void write(const QString &name, const QString &value) override;

private:
    QString m_filePath;
};

} // namespace vadev
