// The engine's main-thread side: starting, aborting, and the completion events of a transfer.
#include "upgrade/upHTTP.h"

#include "upgrade/upHTTPTransfer.h"

#include "BuildConfig.h"

#include <QFile>
#include <QPointer>

#include <curl/curl.h>

#include <mutex>

namespace vadev {

TupCustomHTTP::TupCustomHTTP(QObject *owner)
    : TupLoginComponent(owner), m_proxy(std::make_unique<TupHTTPProxy>()),
      m_worker(std::make_unique<TupCustomThread>(this))
{
    // libcurl's global set-up is not thread-safe: done once, here in the main thread, before any worker.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_worker->SetOnFinish([this](TupComponent *) { completion(); });
    m_worker->SetOnException([this](TupComponent *) { transferRaised(); });
}

TupCustomHTTP::~TupCustomHTTP()
{
    beginDestroy();
    if (m_transfer) {
        m_transfer->aborted = true;
        m_transfer->closeConnections();
        m_transfer->releaseStream();
    }
    m_worker->Suspend();
    m_worker.reset();
    m_transfer.reset();
}

void TupCustomHTTP::SetTransferBufferSize(int value)
{
    m_bufferSize = std::max(value, 255);
}

TThreadPriority TupCustomHTTP::ThreadPriority() const
{
    return m_worker->Priority();
}

void TupCustomHTTP::SetThreadPriority(TThreadPriority value)
{
    m_worker->SetPriority(value);
}

QString TupCustomHTTP::UserAgent() const
{
    return QStringLiteral("upHTTP/%1 (%2)").arg(QLatin1String(build::version), QLatin1String(build::vendorUrl));
}

QString TupCustomHTTP::URLHostName() const
{
    TupURLParts parts;
    return SplitURL(m_url, parts) ? parts.HostName : QString();
}

bool TupCustomHTTP::Busy() const
{
    return m_worker->Running();
}

bool TupCustomHTTP::StartTransfer()
{
    if (Busy())
        return false;
    TupHTTPRequest request;
    request.url = m_url;
    request.fileName = m_fileName;
    request.username = HTTPUsername();
    request.password = HTTPPassword();
    request.acceptTypes = AcceptTypes();
    request.userAgent = UserAgent();
    request.useCache = m_useCache;
    request.bufferSize = m_bufferSize;
    request.memoryLimit = m_memoryLimit;
    request.fileLimit = m_fileLimit;
    request.deadlineSeconds = m_deadlineSeconds;
    request.accessType = m_proxy->AccessType();
    request.proxyServer = m_proxy->ProxyServer();
    request.proxyPort = m_proxy->ProxyPort();
    request.proxyBypass = m_proxy->ProxyBypass();
    request.wantsHeaderInfo = bool(OnHeaderInfo);
    request.wantsProgress = bool(OnTransferProgress);
    request.wantsAuthorization = bool(OnAuthorizationRequest);
    request.wantsProxyAuthentication = bool(OnProxyAuthenticationRequest);

    auto transfer = std::make_shared<TupHTTPTransfer>(this, std::move(request));
    m_transfer = transfer;
    m_worker->SetOnExecute([transfer](TupComponent *) {
        try {
            transfer->run();
        } catch (...) {
            transfer->raised = true;
            transfer->success = false;
            throw;
        }
    });
    // The worker alone keeps the transfer alive from here on; the engine's reference goes with Abort.
    const bool started = m_worker->Execute();
    m_worker->SetOnExecute({});
    if (!started) {
        m_transfer.reset();
        return false;
    }
    return true;
}

bool TupCustomHTTP::BodyOverLimit() const
{
    return m_transfer && m_transfer->overLimit;
}

TransferFailure TupCustomHTTP::LastFailure() const
{
    return m_transfer ? m_transfer->failure : TransferFailure::None;
}

void TupCustomHTTP::Abort()
{
    if (m_transfer) {
        m_transfer->aborted = true;
        m_transfer->closeConnections();
        // The discarded worker may take a while to leave; the file and the memory go now.
        m_transfer->releaseStream();
    }
    if (Busy())
        m_worker->ResetWorker();
    m_transfer.reset();
}

template <typename Handler, typename... Args> bool TupCustomHTTP::fire(const Handler &handler, Args &&...args)
{
    if (!handler)
        return true;
    const QPointer<TupCustomHTTP> alive(this);
    // A copy: destroying the engine inside the handler destroys the member it was called through.
    const Handler call = handler;
    call(this, std::forward<Args>(args)...);
    return !alive.isNull();
}

void TupCustomHTTP::transferRaised()
{
    if (m_transfer && !m_transfer->aborted && OnError)
        OnError(this);
}

// Runs in the main thread once the worker's work is over; Busy is already false. A handler may start the
// next transfer (m_transfer then changes), abort (no further event of this one), or destroy the engine
// (nothing of it is touched after).
void TupCustomHTTP::completion()
{
    const std::shared_ptr<TupHTTPTransfer> t = m_transfer;
    if (!t)
        return;
    bool alive = true;
    auto live = [&] { return alive && !t->aborted; };
    if (t->stream)
        t->stream->seek(0);

    bool failed = false;
    const bool targetFile = t->streamIsFile;
    if (t->Continue) {
        if (t->success && !t->stream) {
            alive = fire(OnError);
        } else if (t->success) {
            QIODevice *handed = t->stream.get();
            if (targetFile) {
                t->stream.reset();
                handed = nullptr;
            }
            alive = fire(OnTransferDone, t->contentType, int(quint32(t->bytesReceived)), handed);
        } else {
            failed = true;
            // A transfer that raised has had its OnError already.
            if (!t->raised)
                alive = fire(OnError);
            if (live()) {
                if (t->status == -1)
                    alive = fire(OnServerUnreachable);
                else if (t->status == 200)
                    alive = fire(OnTransferIncomplete, t->contentType, t->contentLength, int(quint32(t->bytesReceived)),
                                 t->stream.get());
                else
                    alive = fire(OnHTTPError, t->status, t->stream.get());
            }
        }
    }
    t->releaseStream();
    if (failed && targetFile) {
        // A transfer started from one of the events may already be writing to the same name.
        const bool reused =
            alive && m_transfer && m_transfer != t && m_transfer->request.fileName == t->request.fileName;
        if (!reused)
            QFile::remove(t->request.fileName);
    }
    if (!t->Continue && live())
        alive = fire(OnTransferCancelled);
    if (alive && m_transfer == t)
        m_transfer.reset();
}

} // namespace vadev
