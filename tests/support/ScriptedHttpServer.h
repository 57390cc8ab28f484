#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>

namespace vadev::test {

// A real HTTP/1.1 server on 127.0.0.1 (a free port), plain or over TLS, running in a thread of its own so it answers
// while the test's main thread is busy or blocked. Each path has a script of replies, used in turn (the last one
// repeats); a path without a script gets 404. Every connection is closed after its reply.
class ScriptedHttpServer {
public:
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool contentLength = true;      // send "Content-Length" (the body's size unless announcedLength says)
        qint64 announcedLength = -1;    // e.g. more than the body: the connection ends early
        int dripBytes = 0;              // > 0: the body goes out in pieces of this size...
        int dripIntervalMs = 0;         // ...this far apart
        bool endlessBody = false;       // keep sending pieces until the client goes
        bool endlessHeaders = false;    // keep sending header lines, never the end of the headers
        bool resetAfterHeaders = false; // the headers, a moment, then a reset of the connection (no body)

        static Reply ok(const QByteArray &body) { return withStatus(200, body); }
        static Reply withStatus(int status, const QByteArray &body = {})
        {
            Reply reply;
            reply.status = status;
            reply.body = body;
            return reply;
        }
        Reply &header(const QByteArray &name, const QByteArray &value)
        {
            headers.append({name, value});
            return *this;
        }
        Reply &noLength()
        {
            contentLength = false;
            return *this;
        }
        Reply &drip(int bytes, int intervalMs)
        {
            dripBytes = bytes;
            dripIntervalMs = intervalMs;
            return *this;
        }
    };
    struct Request {
        QByteArray method;
        QByteArray target;                    // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    // tls: HTTPS with a certificate for 127.0.0.1 made for this run (see certificateFile).
    explicit ScriptedHttpServer(bool tls = false);
    ~ScriptedHttpServer();
    // The certificate a TLS server presents, for the client to trust (PEM; made with the openssl command once
    // per run), in a file that lasts as long as the server.
    QString certificateFile() const;
    ScriptedHttpServer(const ScriptedHttpServer &) = delete;
    ScriptedHttpServer &operator=(const ScriptedHttpServer &) = delete;

    quint16 port() const;
    QString url(const QString &path) const; // "http://127.0.0.1:<port>" + path, or https
    void script(const QByteArray &path, const QList<Reply> &replies);
    QList<Request> requests() const;
    int requestCount(const QByteArray &path) const; // path without the query
    // Connections the server still holds open (a dripping reply counts until the client has gone).
    int openConnections() const;

private:
    struct Core;
    std::unique_ptr<Core> d;
};

} // namespace vadev::test
