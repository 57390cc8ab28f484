/*
 * Stores named text settings through QSettings: in an INI file when a path is given, otherwise in
 * the platform's place for the fixed organization and application names. Each call opens a fresh
 * QSettings object, so each call sees what is stored at that moment.
 */
#include "platform/QtSettings.h"

#include "platform/Error.h"

#include <QFile>
#include <QSettings>

#include <memory>

namespace vadev {

namespace {
std::unique_ptr<QSettings> openSettings(const QString &filePath)
{
    if (!filePath.isEmpty())
        return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("vorvik"), QStringLiteral("vadev"));
}
} // namespace

QtSettings::QtSettings(QString filePath) : m_filePath(std::move(filePath)) {}

bool QtSettings::keyExists() const
{
    auto settings = openSettings(m_filePath);
#ifdef Q_OS_WIN
    // On Windows the store is the registry, which has no file to test, so existing keys count as
    // existing settings.
    return !settings->childKeys().isEmpty();
#else
    return QFile::exists(settings->fileName());
#endif
}

QString QtSettings::read(const QString &name) const
{
    // When nothing has been stored yet, an empty text is returned without reading.
    if (!keyExists())
        return {};
    return openSettings(m_filePath)->value(name).toString();
}

void QtSettings::write(const QString &name, const QString &value)
{
    auto settings = openSettings(m_filePath);
    settings->setValue(name, value);
    // sync() writes at once, so a failure is found and raised here rather than lost later.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw Error(QStringLiteral("无法保存设置“%1”：%2").arg(name, settings->fileName()));
}

} // namespace vadev
