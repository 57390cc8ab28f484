#pragma once

#include "upgrade/upThread.h"
#include "upgrade/upUtils.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>

class QIODevice;

namespace vadev {

class TupCustomHTTP;
class TupHTTPTransfer;

enum class TupHTTPAccessType { atPreconfig, atDirect, atUseProxy };

// How the connection is opened. atPreconfig takes the proxy from the environment (http_proxy, https_proxy,
// no_proxy), as the desktop configures it; atDirect ignores it; atUseProxy uses ProxyServer:ProxyPort
// and ProxyBypass (hosts separated by ";").
class TupHTTPProxy final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ProxyPort READ ProxyPort WRITE SetProxyPort)
    Q_PROPERTY(QString ProxyServer READ ProxyServer WRITE SetProxyServer)
    Q_PROPERTY(QString ProxyBypass READ ProxyBypass WRITE SetProxyBypass)
public:
    using QObject::QObject;
    TupHTTPAccessType AccessType() const { return m_accessType; }
    void SetAccessType(TupHTTPAccessType value) { m_accessType = value; }
    int ProxyPort() const { return m_port; }
    void SetProxyPort(int value) { m_port = value; }
    QString ProxyServer() const { return m_server; }
    void SetProxyServer(const QString &value) { m_server = value; }
    QString ProxyBypass() const { return m_bypass; }
    void SetProxyBypass(const QString &value) { m_bypass = value; }

private:
    TupHTTPAccessType m_accessType = TupHTTPAccessType::atPreconfig;
    int m_port = 8080;
    QString m_server;
    QString m_bypass = QStringLiteral("127.0.0.1;");
};

// Credentials for a password-protected server. They live in memory only: nothing ever writes them to the
// settings, in any form.
class TupLoginComponent : public TupComponent {
    Q_OBJECT
    Q_PROPERTY(QString HTTPUsername READ HTTPUsername WRITE SetHTTPUsername)
    Q_PROPERTY(QString HTTPPassword READ HTTPPassword WRITE SetHTTPPassword)
public:
    using TupComponent::TupComponent;
    QString HTTPUsername() const { return m_username; }
    void SetHTTPUsername(const QString &value) { m_username = value; }
    QString HTTPPassword() const { return m_password; }
    void SetHTTPPassword(const QString &value) { m_password = value; }

private:
    QString m_username;
    QString m_password;
};

// Why a transfer failed on this side, for the completion events of a failed transfer.
enum class TransferFailure {
    None,
    OverLimit,   // the body passed MemoryLimit, FileSizeLimit or the general cap
    Deadline,    // TransferDeadline passed
    DiskFull,    // the target file could not be written: no space left
    WriteFailed, // the target file could not be written for another reason
};

// Handler types. Every handler runs in the main thread and receives the engine first; an unassigned one is
// skipped. A Stream handed to a handler is valid only during that call.
using TupHTTPHeaderInfoEvent =
    std::function<void(TupCustomHTTP *Sender, const QString &RawHeaders, const QString &ContentType,
                       const QString &ContentLanguage, const QString &ContentEncoding, const QString &Location,
                       int ContentLength, TDateTime Date, TDateTime LastModified, TDateTime Expires, bool &Continue)>;
using TupHTTPProgressEvent =
    std::function<void(TupCustomHTTP *Sender, const QString &ContentType, int ContentLength, int BytesReceived,
                       int ElapsedSeconds, int SecondsLeft, quint8 PercentDone, float TransferRate, QIODevice *Stream)>;
using TupHTTPPasswordRequestEvent = std::function<void(TupCustomHTTP *Sender, const QString &Realm, bool &TryAgain)>;
using TupHTTPProxyAuthenticationEvent =
    std::function<void(TupCustomHTTP *Sender, QString &ProxyUsername, QString &ProxyPassword, bool &TryAgain)>;
using TupHTTPDoneEvent =
    std::function<void(TupCustomHTTP *Sender, const QString &ContentType, int DataSize, QIODevice *Stream)>;
using TupHTTPIncompleteEvent = std::function<void(TupCustomHTTP *Sender, const QString &ContentType, int ContentLength,
                                                  int BytesReceived, QIODevice *Stream)>;
using TupHTTPErrorEvent = std::function<void(TupCustomHTTP *Sender, int StatusCode, QIODevice *Stream)>;
using TupHTTPNotifyEvent = std::function<void(TupCustomHTTP *Sender)>;

// Fetches one resource per transfer with a GET (libcurl), or reads it from a local file for the scheme
// "file", on a worker thread of its own; the body goes to FileName, or to memory when FileName is empty or
// the reply names no Content-Length. All operations are called in the main thread and never throw.
//
// Things worth knowing when building on it:
// - The settings are taken when StartTransfer is called; changing them during a transfer affects the next.
//   HTTPUsername/HTTPPassword are read again after an OnAuthorizationRequest handler has run.
// - OnHeaderInfo, OnTransferProgress, OnAuthorizationRequest and OnProxyAuthenticationRequest run while the
//   worker waits for them; which of these are assigned is also taken at StartTransfer (a progress handler
//   assigned later is not called for the running transfer).
// - Busy is true from StartTransfer until the work is over and already false when the completion events
//   run, so a completion handler may start the next transfer (and set FileName/URL for it).
// - Abort, also from inside any handler, ends the transfer at once: no further event of it, and a partly
//   written target file stays. A failed transfer's target file is deleted after its events, unless a
//   transfer started from one of them is writing to the same file name.
// - Failures inside the transfer (a chunk that cannot be written completely to the target, an exception)
//   end with OnError followed by OnTransferIncomplete (status 200), OnHTTPError (any other status) or
//   OnServerUnreachable (no status), never with OnTransferDone.
// - A hostile server cannot hang or exhaust the program: reply headers are limited to 256 KiB, redirects
//   to 10 (http and https only), a body kept in memory to MemoryLimit, a body written to FileName to 2 GiB;
//   a body written to FileName to FileSizeLimit when one is set; a connection that stays silent for 5 minutes,
//   and a request that takes longer than TransferDeadline, end as failures (LastFailure says which). A body refused for
//   its size ends as incomplete (status 200) or as the HTTP error it was, with BodyOverLimit true during those events.
// - A reply that ends after its headers (status read) is incomplete, whenever it ends; a redirect loop is
//   the HTTP error of its last redirect.
// - A handler may destroy the engine, also a completion handler: nothing of the engine is touched after.
class TupCustomHTTP : public TupLoginComponent {
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool HideTargetFile READ HideTargetFile WRITE SetHideTargetFile)
    Q_PROPERTY(bool UseCache READ UseCache WRITE SetUseCache)
    Q_PROPERTY(int TransferBufferSize READ TransferBufferSize WRITE SetTransferBufferSize)
    Q_PROPERTY(QString AcceptTypes READ AcceptTypes)
    Q_PROPERTY(QString UserAgent READ UserAgent)
public:
    explicit TupCustomHTTP(QObject *owner = nullptr);
    ~TupCustomHTTP() override;

    QString URL() const { return m_url; }
    void SetURL(const QString &value) { m_url = value; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }
    // Hidden and temporary attributes do not exist on this system: the target keeps exactly its name.
    bool HideTargetFile() const { return m_hideTargetFile; }
    void SetHideTargetFile(bool value) { m_hideTargetFile = value; }
    // false sends "Cache-Control: no-cache" and "Pragma: no-cache", so no cache on the way answers.
    bool UseCache() const { return m_useCache; }
    void SetUseCache(bool value) { m_useCache = value; }
    TupHTTPProxy *Proxy() const { return m_proxy.get(); }
    // Bytes per chunk (255 to 2147483647; other values are brought into that range): one progress event
    // per chunk.
    int TransferBufferSize() const { return m_bufferSize; }
    void SetTransferBufferSize(int value);
    TThreadPriority ThreadPriority() const;
    void SetThreadPriority(TThreadPriority value);
    // The most body bytes kept in memory (a body without FileName, or an error page without length).
    qint64 MemoryLimit() const { return m_memoryLimit; }
    void SetMemoryLimit(qint64 bytes) { m_memoryLimit = std::max<qint64>(bytes, 0); }
    // The most body bytes written to FileName (the size the caller expects); negative for the general cap.
    qint64 FileSizeLimit() const { return m_fileLimit; }
    void SetFileSizeLimit(qint64 bytes) { m_fileLimit = bytes; }
    // The longest one request may take, headers and body; 0 for none.
    int TransferDeadline() const { return m_deadlineSeconds; }
    void SetTransferDeadline(int seconds) { m_deadlineSeconds = std::max(seconds, 0); }
    // During the completion events: whether the body was refused for passing its limit.
    bool BodyOverLimit() const;
    // During the completion events of a failed transfer: what this side refused or could not do.
    TransferFailure LastFailure() const;
    QString AcceptTypes() const { return QStringLiteral("text/html, */*"); }
    QString UserAgent() const;

    // false (doing nothing) while Busy; otherwise starts the transfer and returns at once.
    bool StartTransfer();
    bool Busy() const;
    void Abort();
    QString URLFileName() const { return URLToFileName(m_url); }
    // During OnAuthorizationRequest: the address that asked for credentials, after any redirects.
    QString ChallengeURL() const { return m_challengeUrl; }
    QString URLHostName() const;

    TupHTTPHeaderInfoEvent OnHeaderInfo;
    TupHTTPProgressEvent OnTransferProgress;
    TupHTTPPasswordRequestEvent OnAuthorizationRequest;
    TupHTTPProxyAuthenticationEvent OnProxyAuthenticationRequest;
    TupHTTPDoneEvent OnTransferDone;
    TupHTTPNotifyEvent OnError;
    TupHTTPNotifyEvent OnServerUnreachable;
    TupHTTPIncompleteEvent OnTransferIncomplete;
    TupHTTPErrorEvent OnHTTPError;
    TupHTTPNotifyEvent OnTransferCancelled;

private:
    friend class TupHTTPTransfer;
    void completion();
    void transferRaised();
    // Calls a handler the engine may not outlive; false when the engine is gone afterwards.
    template <typename Handler, typename... Args> bool fire(const Handler &handler, Args &&...args);

    QString m_url;
    QString m_challengeUrl;
    QString m_fileName;
    bool m_hideTargetFile = false;
    bool m_useCache = true;
    int m_bufferSize = 4096;
    qint64 m_memoryLimit = 16 << 20;
    qint64 m_fileLimit = -1;
    int m_deadlineSeconds = 2 * 60 * 60;
    std::unique_ptr<TupHTTPProxy> m_proxy;
    // Set only by an OnProxyAuthenticationRequest handler; kept from one transfer to the next.
    QString m_proxyUsername;
    QString m_proxyPassword;
    std::unique_ptr<TupCustomThread> m_worker;
    std::shared_ptr<TupHTTPTransfer> m_transfer;
};

} // namespace vadev
