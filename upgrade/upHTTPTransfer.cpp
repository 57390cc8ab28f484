// The worker's side of a transfer: the request through libcurl (or a local file), the reply's headers, the
// body in chunks, and the outcome.
#include "upgrade/upHTTPTransfer.h"

#include "BuildConfig.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace vadev {

namespace {

static_assert(std::is_same_v<curl_socket_t, SocketHandle>, "the platform's sockets are libcurl's");

constexpr qint64 maxHeaderBytes = qint64(256) * 1024;
constexpr long maxRedirects = 10;
constexpr long connectTimeoutSeconds = 60;
constexpr long silentSecondsLimit = 300;
constexpr qsizetype headerBufferSize = 4096;   // a header value this long or longer counts as absent
constexpr qint64 maxReservedMemory = 64 << 20; // a memory target is never sized beyond this in advance
constexpr qint64 maxBodyBytes = 0x7fffffff;    // BytesReceived is a 32-bit figure; nothing longer is taken
constexpr qint64 maxFileChunk = 16 << 20;
constexpr qint64 fileReadBlock = qint64(256) * 1024; // a local file is read in blocks of at least this, then chunked

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// The realm of a WWW-Authenticate value: the quoted text after the first `="`; a value without it whole.
QString realmOf(const QString &value)
{
    const qsizetype open = value.indexOf(QLatin1String("=\""));
    if (open < 0)
        return value;
    const qsizetype close = value.indexOf(QLatin1Char('"'), open + 2);
    return close < 0 ? value.mid(open + 2) : value.mid(open + 2, close - open - 2);
}

std::optional<int> int32Of(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

TupHTTPTransfer::TupHTTPTransfer(TupCustomHTTP *engine, TupHTTPRequest request)
    : request(std::move(request)), m_engine(engine)
{
}

TupHTTPTransfer::~TupHTTPTransfer() = default;

void TupHTTPTransfer::closeConnections()
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    m_closed = true;
    for (const SocketHandle socket : m_sockets)
        shutdownSocket(socket);
}

void TupHTTPTransfer::releaseStream()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_released = true;
    stream.reset();
}

bool TupHTTPTransfer::streamReleased() const
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    return m_released;
}

void TupHTTPTransfer::run()
{
    status = -1;
    contentType.clear();
    Continue = true;
    m_start = std::chrono::steady_clock::now();

    TupURLParts parts;
    if (!SplitURL(request.url, parts))
        return; // nothing to connect to: no status
    m_user = parts.UserName.isEmpty() ? request.username : parts.UserName;
    m_password = parts.Password.isEmpty() ? request.password : parts.Password;

    if (parts.Scheme == QLatin1String("file"))
        runFile(parts.Path);
    else
        runHttp();
    if (m_caught)
        std::rethrow_exception(m_caught);
    // The target is written through a buffer: what could not reach the disk fails the transfer here.
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        if (streamIsFile && stream && !m_released && !static_cast<QFile *>(stream.get())->flush())
            noteWriteFailure();
    }
    judge();
}

void TupHTTPTransfer::runFile(const QString &path)
{
    // A folder does not open as a file, here or on Windows.
    QFile source(path);
    if (source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        status = 200;
        success = true;
        contentLength = int(quint32(quint64(source.size())));
    } else {
        status = 404;
    }
    if (!prepareStream() || !stream || status != 200)
        return;
    QByteArray buffer(qsizetype(std::clamp<qint64>(request.bufferSize, fileReadBlock, maxFileChunk)),
                      Qt::Uninitialized);
    for (;;) {
        if (TupCustomThread::CurrentDiscarded())
            return;
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read <= 0 || !store(buffer.constData(), read))
            return;
    }
}

void TupHTTPTransfer::runHttp()
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return;
    m_curl = curl.get();
    configureCurl();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto append = [&](const QString &line) {
        curl_slist *list = curl_slist_append(headers.get(), line.toUtf8().constData());
        if (list) {
            (void)headers.release();
            headers.reset(list);
        }
    };
    append(QStringLiteral("Accept: ") + request.acceptTypes);
    if (!request.useCache) {
        append(QStringLiteral("Cache-Control: no-cache"));
        append(QStringLiteral("Pragma: no-cache"));
    }
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.get());

    // One request, sent again on the same handle for as long as a credentials handler asks for it.
    for (;;) {
        m_tryAgain = false;
        m_block.clear();
        m_blockComplete = false;
        m_headerBytes = 0;
        m_headersHandled = false;
        m_readBody = false;
        m_transportFailed = false;
        if (!m_user.isEmpty() || !m_password.isEmpty()) {
            curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.toUtf8().constData());
            curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.toUtf8().constData());
            curl_easy_setopt(m_curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        }
        if (!m_proxyUser.isEmpty() || !m_proxyPassword.isEmpty()) {
            curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, m_proxyUser.toUtf8().constData());
            curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, m_proxyPassword.toUtf8().constData());
            curl_easy_setopt(m_curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
        const CURLcode rc = curl_easy_perform(m_curl);
        if (m_caught || TupCustomThread::CurrentDiscarded())
            break;
        // libcurl's own clock may end the request a moment before ours reads the deadline as passed.
        if (rc == CURLE_OPERATION_TIMEDOUT && pastDeadline(std::chrono::milliseconds(100)))
            m_deadlinePassed = true;
        // A reply left for libcurl to follow or to answer itself that it did not: a redirect past the limit
        // counts as the reply it is, and so does a challenge it could not answer.
        if (!m_headersHandled && m_blockComplete &&
            (rc == CURLE_TOO_MANY_REDIRECTS || rc == CURLE_OK || rc == CURLE_PARTIAL_FILE)) {
            m_headersHandled = true;
            m_readBody = afterHeaders();
        }
        // Ended by the other side or the network, not by this side's refusal to take the body.
        m_transportFailed = rc != CURLE_OK && !(m_headersHandled && !m_readBody);
        if (!m_tryAgain)
            break;
    }
    m_curl = nullptr;
}

void TupHTTPTransfer::configureCurl()
{
    QString url = request.url;
    if (!url.contains(QLatin1String("://")))
        url.prepend(QLatin1String("http://"));
    curl_easy_setopt(m_curl, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A proxy's answer to CONNECT is not the server's reply.
    curl_easy_setopt(m_curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, request.userAgent.toUtf8().constData());
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, silentSecondsLimit);
    if (request.deadlineSeconds > 0)
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, long(request.deadlineSeconds) * 1000L);
    // A test's own HTTPS server presents a certificate made for the run; only a build for tests trusts it.
    if constexpr (build::forTests) {
        if (const char *authority = std::getenv("VADEV_TEST_CA_FILE"); authority && *authority)
            curl_easy_setopt(m_curl, CURLOPT_CAINFO, authority);
    }
    // libcurl hands over what each read brought, up to this; Store cuts it into chunks of bufferSize.
    curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, long(CURL_MAX_READ_SIZE));
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &TupHTTPTransfer::writeCallback);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &TupHTTPTransfer::headerCallback);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &TupHTTPTransfer::progressCallback);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_OPENSOCKETFUNCTION, &TupHTTPTransfer::openSocketCallback);
    curl_easy_setopt(m_curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_CLOSESOCKETFUNCTION, &TupHTTPTransfer::closeSocketCallback);
    curl_easy_setopt(m_curl, CURLOPT_CLOSESOCKETDATA, this);
    switch (request.accessType) {
    case TupHTTPAccessType::atPreconfig:
        break; // libcurl reads http_proxy, https_proxy and no_proxy itself
    case TupHTTPAccessType::atDirect:
        curl_easy_setopt(m_curl, CURLOPT_PROXY, "");
        break;
    case TupHTTPAccessType::atUseProxy: {
        const QString proxy = request.proxyServer + QLatin1Char(':') + QString::number(request.proxyPort);
        curl_easy_setopt(m_curl, CURLOPT_PROXY, proxy.toUtf8().constData());
        QStringList bypass = request.proxyBypass.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &host : bypass)
            host = host.trimmed();
        curl_easy_setopt(m_curl, CURLOPT_NOPROXY, bypass.join(QLatin1Char(',')).toUtf8().constData());
        break;
    }
    }
}

// The outcome: success is a 200 whose body has the announced length (when one was announced and a
// stream took the body) and was stored completely.
void TupHTTPTransfer::judge()
{
    success = status == 200;
    if (success && contentLength != 0 && stream)
        success = qint64(contentLength) == bytesReceived;
    if (m_writeFailed || m_transportFailed || overLimit || m_deadlinePassed)
        success = false;
    if (overLimit)
        failure = TransferFailure::OverLimit;
    else if (m_deadlinePassed)
        failure = TransferFailure::Deadline;
    else if (m_diskFull)
        failure = TransferFailure::DiskFull;
    else if (m_writeFailed)
        failure = TransferFailure::WriteFailed;
}

bool TupHTTPTransfer::pastDeadline(std::chrono::milliseconds slack) const
{
    return request.deadlineSeconds > 0 &&
           std::chrono::steady_clock::now() - m_start + slack >= std::chrono::seconds(request.deadlineSeconds);
}

// A target that cannot take more: a full disk is told apart from every other reason.
void TupHTTPTransfer::noteWriteFailure()
{
    m_writeFailed = true;
    if (streamIsFile && stream && static_cast<QFile *>(stream.get())->error() == QFileDevice::ResourceError)
        m_diskFull = true;
}

// The reply to the request is in: status, credentials, headers, and the stream the body goes to. False
// when no body is to be read (sent again, cancelled, no stream, or the worker was discarded).
bool TupHTTPTransfer::afterHeaders()
{
    status = blockStatus();
    if (status == 0) {
        long code = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
        status = int(code);
    }
    if (!askForCredentials() || m_tryAgain)
        return false;

    if (const auto type = header("content-type"))
        contentType = *type;
    const auto length = header("content-length");
    success = length.has_value();
    contentLength = length ? int32Of(*length).value_or(0) : 0;

    if (request.wantsHeaderInfo) {
        QString raw = QString::fromUtf8(m_block);
        if (m_block.size() >= headerBufferSize)
            raw.clear();
        const QString language = header("content-language").value_or(QString());
        const QString encoding = header("content-encoding").value_or(QString());
        const QString location = header("location").value_or(QString());
        const TDateTime date = ParseHTTPDate(header("date").value_or(QString()));
        const TDateTime lastModified = ParseHTTPDate(header("last-modified").value_or(QString()));
        const TDateTime expires = ParseHTTPDate(header("expires").value_or(QString()));
        bool goOn = true;
        const bool delivered = TupCustomThread::Synchronize([&] {
            if (m_engine->OnHeaderInfo)
                m_engine->OnHeaderInfo(m_engine, raw, contentType, language, encoding, location, contentLength, date,
                                       lastModified, expires, goOn);
        });
        if (!delivered)
            return false;
        Continue = goOn;
        if (!Continue)
            return false;
    }
    return prepareStream() && stream != nullptr;
}

// 401 and 407: the handler may give credentials and ask for the same request again. False when the
// worker was discarded meanwhile.
bool TupHTTPTransfer::askForCredentials()
{
    if (status == 401 && request.wantsAuthorization) {
        const auto challenge = header("www-authenticate");
        contentType = challenge ? realmOf(*challenge) : QString();
        const QString realm = contentType;
        char *effective = nullptr;
        if (m_curl)
            curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &effective);
        const QString challengeUrl = effective ? QString::fromUtf8(effective) : request.url;
        bool again = false;
        QString user, password;
        if (!TupCustomThread::Synchronize([&] {
                m_engine->m_challengeUrl = challengeUrl;
                if (m_engine->OnAuthorizationRequest)
                    m_engine->OnAuthorizationRequest(m_engine, realm, again);
                user = m_engine->HTTPUsername();
                password = m_engine->HTTPPassword();
            }))
            return false;
        m_user = user;
        m_password = password;
        m_tryAgain = again;
    } else if (status == 407 && request.wantsProxyAuthentication) {
        bool again = false;
        QString user, password;
        if (!TupCustomThread::Synchronize([&] {
                if (m_engine->OnProxyAuthenticationRequest)
                    m_engine->OnProxyAuthenticationRequest(m_engine, m_engine->m_proxyUsername,
                                                           m_engine->m_proxyPassword, again);
                user = m_engine->m_proxyUsername;
                password = m_engine->m_proxyPassword;
            }))
            return false;
        m_proxyUser = user;
        m_proxyPassword = password;
        m_tryAgain = again;
    }
    return true;
}

// The stream is made in the main thread, so no object of the toolkit ever belongs to the worker (a
// discarded worker may outlive everything). False when the worker was discarded meanwhile.
bool TupHTTPTransfer::prepareStream()
{
    return TupCustomThread::Synchronize([this] {
        if (aborted)
            return;
        // A release file goes to its target as it arrives, whether its length was announced or not; only
        // an error page without a length is kept in memory, within the limit.
        if ((success || status == 200) && !request.fileName.isEmpty()) {
            QFile::remove(request.fileName);
            auto file = std::make_unique<QFile>(request.fileName);
            if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
                return; // no stream: the transfer ends here
            stream = std::move(file);
            streamIsFile = true;
            return;
        }
        auto memory = std::make_unique<QBuffer>();
        if (success)
            memory->buffer().reserve(
                qsizetype(std::clamp<qint64>(contentLength, 0, std::min(maxReservedMemory, request.memoryLimit))));
        memory->open(QIODevice::ReadWrite);
        stream = std::move(memory);
    });
}

// Stores what one read brought, chunk by chunk. With a progress handler, all chunks of the read are
// stored and reported inside one synchronised call: per chunk it is still write, count, event, with the
// worker waiting throughout, but the main thread is woken once per read rather than once per chunk.
bool TupHTTPTransfer::store(const char *data, qint64 size)
{
    // libcurl looks at its own deadline only between reads; a server that keeps every read full while the
    // main thread is slow to take each one would otherwise hold the transfer far past it.
    if (pastDeadline()) {
        m_deadlinePassed = true;
        return false;
    }
    if (!request.wantsProgress) {
        std::lock_guard<std::mutex> lock(m_streamLock);
        return !m_released && storeChunks(data, size, false);
    }
    bool stored = false;
    const bool delivered = TupCustomThread::Synchronize([&] { stored = storeChunks(data, size, true); });
    return delivered && stored;
}

bool TupHTTPTransfer::storeChunks(const char *data, qint64 size, bool report)
{
    const qint64 chunk = request.bufferSize;
    const qint64 fileLimit = request.fileLimit >= 0 ? std::min(maxBodyBytes, request.fileLimit) : maxBodyBytes;
    const qint64 limit = streamIsFile ? fileLimit : std::min(maxBodyBytes, request.memoryLimit);
    for (qint64 offset = 0; offset < size; offset += chunk) {
        if (report && (aborted || m_released)) // Abort from the previous chunk's handler
            return false;
        const qint64 length = std::min(chunk, size - offset);
        if (bytesReceived + length > limit) {
            overLimit = true;
            return false;
        }
        if (stream->write(data + offset, length) != length) {
            noteWriteFailure();
            return false;
        }
        bytesReceived += length;
        if (report)
            fireProgress();
    }
    return !(report && (aborted || m_released));
}

// Main thread, inside the synchronised call of Store.
void TupHTTPTransfer::fireProgress()
{
    using namespace std::chrono;
    const qint64 elapsedMs = duration_cast<milliseconds>(steady_clock::now() - m_start).count();
    const int elapsed = int(elapsedMs / 1000);
    const int received = int(quint32(bytesReceived));
    const quint8 percent = PercentOf(contentLength, received);
    const int left = SecondsLeft(contentLength, received, elapsed);
    float rate = float(double(received) / 1024.0);
    if (elapsed != 0)
        rate /= float(elapsed);
    const qint64 position = stream->pos();
    try {
        if (m_engine->OnTransferProgress)
            m_engine->OnTransferProgress(m_engine, contentType, contentLength, received, elapsed, left, percent, rate,
                                         stream.get());
    } catch (...) {
        // Dropped, as for any synchronised call: the transfer goes on.
    }
    // A handler that read the stream must not move where the next chunk goes; one that aborted (or
    // destroyed the engine) has taken the stream away.
    if (aborted || m_released)
        return;
    if (stream->pos() != position)
        stream->seek(position);
}

std::optional<QString> TupHTTPTransfer::header(const QByteArray &name) const
{
    const QList<QByteArray> lines = m_block.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != name)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (value.size() >= headerBufferSize)
            return std::nullopt;
        return QString::fromUtf8(value);
    }
    return std::nullopt;
}

size_t TupHTTPTransfer::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *t = static_cast<TupHTTPTransfer *>(self);
    const size_t bytes = size * count; // libcurl never hands over more than CURL_MAX_WRITE_SIZE at once
    try {
        if (TupCustomThread::CurrentDiscarded())
            return 0;
        if (!t->m_headersHandled) { // a reply whose headers were left to libcurl, and it took it after all
            t->m_headersHandled = true;
            t->m_readBody = t->afterHeaders();
        }
        if (!t->m_readBody || !t->store(data, qint64(bytes)))
            return 0;
        return bytes;
    } catch (...) {
        t->m_caught = std::current_exception();
        return 0;
    }
}

size_t TupHTTPTransfer::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *t = static_cast<TupHTTPTransfer *>(self);
    const size_t bytes = size * count;
    const auto length = qsizetype(bytes);
    t->m_headerBytes += length;
    if (t->m_headerBytes > maxHeaderBytes)
        return 0;
    const QByteArray line(data, length);
    if (line.startsWith("HTTP/")) { // each reply on the way (redirects, challenges) starts afresh
        t->m_block.clear();
        t->m_blockComplete = false;
    }
    if (!t->m_blockComplete) {
        t->m_block.append(line);
        t->m_blockComplete = line == "\r\n" || line == "\n";
        if (t->m_blockComplete)
            t->headersComplete();
    }
    return t->m_headersHandled && !t->m_readBody ? 0 : bytes;
}

// The reply's headers are in. When it is the reply to be reported, its headers are reported now rather than
// with the first byte of its body, which may never come.
void TupHTTPTransfer::headersComplete()
{
    try {
        if (m_headersHandled || TupCustomThread::CurrentDiscarded() || !finalReply())
            return;
        m_headersHandled = true;
        m_readBody = afterHeaders();
    } catch (...) {
        m_caught = std::current_exception();
        m_headersHandled = true;
        m_readBody = false;
    }
}

// The status code of the reply whose headers are being read, 0 when its status line has none.
int TupHTTPTransfer::blockStatus() const
{
    return m_block.left(m_block.indexOf('\n')).simplified().split(' ').value(1).toInt();
}

// Whether the reply whose headers are in is the one to report, rather than one libcurl goes on from by
// itself: an interim reply, a redirect it follows, or a challenge it answers with the credentials it has.
bool TupHTTPTransfer::finalReply() const
{
    const int code = blockStatus();
    if (code < 200)
        return false;
    if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) && header("location"))
        return false;
    if (code == 401 && (!m_user.isEmpty() || !m_password.isEmpty()))
        return false;
    if (code == 407 && (!m_proxyUser.isEmpty() || !m_proxyPassword.isEmpty()))
        return false;
    return true;
}

int TupHTTPTransfer::progressCallback(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return TupCustomThread::CurrentDiscarded() ? 1 : 0;
}

curl_socket_t TupHTTPTransfer::openSocketCallback(void *self, curlsocktype, curl_sockaddr *address)
{
    auto *t = static_cast<TupHTTPTransfer *>(self);
    std::lock_guard<std::mutex> lock(t->m_socketLock);
    if (t->m_closed)
        return CURL_SOCKET_BAD;
    const SocketHandle socket = openSocket(address->family, address->socktype, address->protocol);
    if (socket != invalidSocket)
        t->m_sockets.insert(socket);
    return socket != invalidSocket ? socket : CURL_SOCKET_BAD;
}

int TupHTTPTransfer::closeSocketCallback(void *self, curl_socket_t socket)
{
    auto *t = static_cast<TupHTTPTransfer *>(self);
    std::lock_guard<std::mutex> lock(t->m_socketLock);
    t->m_sockets.erase(socket);
    return closeSocket(socket);
}

} // namespace vadev
