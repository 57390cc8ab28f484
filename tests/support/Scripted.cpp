/*
 * Test doubles for the platform interfaces that let a test script answers and inspect calls
 * without real windows, keyrings, registry or processes. The dialogs answer from queues a test
 * fills beforehand and record each request. The secret store and settings keep values in maps and
 * throw when told to fail. The shell records each call and returns one preset result.
 */
#include "support/Scripted.h"

#include "platform/Error.h"

namespace vadev::test {

MsgButton ScriptedDialogs::ask(QWidget *, const MessageRequest &request)
{
    // onAsk runs before the answer is taken, so it sees the application as it is while the message
    // is up.
    if (onAsk)
        onAsk(request);
    // With no queued answer the request's own default is returned and recorded in shown, e.g. an
    // empty queue and a default of Yes give Yes.
    MsgButton answer = request.defaultButton;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    shown.append({request, answer});
    return answer;
}

QString ScriptedDialogs::chooseFile(QWidget *, const FileRequest &request)
{
    fileRequests.append(request);
    // An empty queue gives an empty path, which stands for a cancelled choice.
    if (files.empty())
        return {};
    QString path = files.front();
    files.pop_front();
    return path;
}

QString ScriptedDialogs::askRecoveryCode(QWidget *, const RecoveryCodeRequest &request)
{
    codeRequests.append(request);
    if (typedCodes.empty())
        return {};
    QString code = typedCodes.front();
    typedCodes.pop_front();
    return code;
}

void ScriptedDialogs::showRecoveryCode(QWidget *, const QString &, const QString &code)
{
    shownCodes << code;
}

QStringList MemorySecretStore::secrets()
{
    // failing is checked before the map is touched, so a failing store leaves held unchanged.
    if (failing)
        throw Error(QStringLiteral("keyring failed"));
    return held.values();
}

void MemorySecretStore::keep(const QString &name, const QString &, const QString &secret)
{
    if (failing)
        throw Error(QStringLiteral("keyring failed"));
    held.insert(name, secret);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const auto &s : shown)
        result << s.request.text;
    return result;
}

void MemorySettings::write(const QString &name, const QString &value)
{
    if (failWrites)
        throw Error(QStringLiteral("cannot write setting %1").arg(name));
    // A write also marks the key as existing, so later reads return stored values instead of empty
    // strings.
    exists = true;
    values[name] = value;
    ++writes;
}

bool RecordingShell::openUrl(const QUrl &url)
{
    urls.append(url);
    return result;
}

bool RecordingShell::openFile(const QString &path)
{
    files.append(path);
    return result;
}

bool RecordingShell::startDetached(const QString &program, const QStringList &arguments,
                                   const QString &workingDirectory)
{
    started.append({program, arguments, workingDirectory});
    return result;
}

} // namespace vadev::test
