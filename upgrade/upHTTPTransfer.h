#pragma once

#include "platform/Sockets.h"
#include "upgrade/upHTTP.h"

#include <QByteArray>

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <set>

namespace vadev {

// The settings of one transfer, taken in the main thread when it starts.
struct TupHTTPRequest {
    QString url;
    QString fileName;
    QString username;
    QString password;
    QString acceptTypes;
    QString userAgent;
    bool useCache = true;
    int bufferSize = 4096;
    qint64 memoryLimit = 0;  // most body bytes held in memory
    qint64 fileLimit = -1;   // most body bytes written to fileName; negative: the general cap
    int deadlineSeconds = 0; // longest time one request may take, body included
    TupHTTPAccessType accessType = TupHTTPAccessType::atPreconfig;
    QString proxyServer;
    int proxyPort = 8080;
    QString proxyBypass;
    bool wantsHeaderInfo = false;
    bool wantsProgress = false;
    bool wantsAuthorization = false;
    bool wantsProxyAuthentication = false;
};

// One transfer: its own state, shared by the engine and the worker that runs it. The worker writes the
// state and touches the engine only inside synchronised calls; the main thread reads the state while the
// worker waits or after its work is over. A discarded worker keeps this object alive until it has left.
class TupHTTPTransfer final {
public:
    TupHTTPTransfer(TupCustomHTTP *engine, TupHTTPRequest request);
    ~TupHTTPTransfer();
    TupHTTPTransfer(const TupHTTPTransfer &) = delete;
    TupHTTPTransfer &operator=(const TupHTTPTransfer &) = delete;

    // The transfer itself, in the worker; throws when something inside it raised.
    void run();
    // Any thread: shuts the open connections so that a read waiting on them returns now.
    void closeConnections();
    // Main thread: closes the target file and frees the memory body now; the worker stores nothing more.
    void releaseStream();
    bool streamReleased() const;

    const TupHTTPRequest request;
    int status = -1;
    bool success = false;
    bool Continue = true;
    bool raised = false;
    QString contentType;
    int contentLength = 0;
    qint64 bytesReceived = 0;
    std::unique_ptr<QIODevice> stream;
    bool streamIsFile = false;
    bool overLimit = false; // the body passed what may be held
    TransferFailure failure = TransferFailure::None;
    bool aborted = false; // main thread only

private:
    void runFile(const QString &path);
    void runHttp();
    void configureCurl();
    void judge();
    bool afterHeaders();
    void headersComplete();
    bool finalReply() const;
    int blockStatus() const;
    bool askForCredentials();
    bool prepareStream();
    bool store(const char *data, qint64 size);
    bool storeChunks(const char *data, qint64 size, bool report);
    void noteWriteFailure();
    bool pastDeadline(std::chrono::milliseconds slack = std::chrono::milliseconds(0)) const;
    void fireProgress();
    std::optional<QString> header(const QByteArray &name) const;

    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);
    static int progressCallback(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static curl_socket_t openSocketCallback(void *self, curlsocktype purpose, struct curl_sockaddr *address);
    static int closeSocketCallback(void *self, curl_socket_t socket);

    TupCustomHTTP *m_engine; // only inside synchronised calls
    std::chrono::steady_clock::time_point m_start;
    CURL *m_curl = nullptr;
    QString m_user;
    QString m_password;
    QString m_proxyUser;
    QString m_proxyPassword;
    QByteArray m_block; // the reply headers being read, status line first
    bool m_blockComplete = false;
    qint64 m_headerBytes = 0;
    bool m_headersHandled = false;
    bool m_readBody = false;
    bool m_tryAgain = false;
    bool m_writeFailed = false;
    bool m_diskFull = false;
    bool m_deadlinePassed = false;
    bool m_transportFailed = false; // the connection ended with an error
    std::exception_ptr m_caught;

    // Taken by the worker around what it does to the stream outside synchronised calls, and by
    // releaseStream, so an abort never pulls the stream from under a write.
    mutable std::mutex m_streamLock;
    bool m_released = false;

    std::mutex m_socketLock;
    std::set<SocketHandle> m_sockets;
    bool m_closed = false;
};

} // namespace vadev
