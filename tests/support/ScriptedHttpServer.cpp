/*
 * Runs an HTTP/1.1 server with its own Qt event loop on a dedicated std::thread, so replies go out
 * while the test thread blocks. Each accepted connection buffers its data until the blank line
 * ending the headers, parses that into a Request, records it, and writes the path's next scripted
 * Reply: whole, dripped on a timer, endless, or cut by a reset. The scripts, per-path counters,
 * recorded requests and open-connection count are shared with the test thread under one mutex. The
 * constructor returns only once the server listens; the destructor sets the stop flag, wakes the
 * loop and joins the thread.
 */
#include "support/ScriptedHttpServer.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include <sys/socket.h>

namespace vadev::test {

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    default:
        // Any status without a listed phrase is sent with the generic phrase "Status".
        return "Status";
    }
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The key and certificate of this run's TLS servers, made once and kept in memory: a test may remove the
// temporary folder they were made in.
struct TestCertificate {
    QByteArray certificate;
    QByteArray key;
    TestCertificate()
    {
        // The folder and both files are removed when the constructor ends, so their contents are
        // read into memory first.
        QTemporaryDir folder;
        const QString certificateFile = folder.filePath(QStringLiteral("server.pem"));
        const QString keyFile = folder.filePath(QStringLiteral("server.key"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), keyFile,
                       QStringLiteral("-out"), certificateFile});
        // A failed or slow openssl (30 s limit) ends the whole test run through qFatal.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            qFatal("openssl cannot make the test certificate: %s", openssl.readAllStandardError().constData());
        certificate = readWhole(certificateFile);
        key = readWhole(keyFile);
    }
};

const TestCertificate &testCertificate()
{
    // A function-local static is built once, on the first TLS server, and C++ makes that first
    // construction happen only once even across threads.
    static const TestCertificate made;
    return made;
}

} // namespace

struct ScriptedHttpServer::Core {
    std::thread thread;
    QAbstractEventDispatcher *dispatcher = nullptr; // the server thread's, set before it listens
    std::atomic<bool> stopping{false};
    QTcpServer *server = nullptr;
    bool tls = false;
    QTemporaryDir certificateFolder; // the certificate for the client, as long as the server lives
    quint16 port = 0;
    mutable QMutex lock;
    QMap<QByteArray, QList<Reply>> scripts;
    // How many replies each path has taken; reset to 0 when the path is scripted again.
    QMap<QByteArray, int> used;
    QList<Request> requests;
    int open = 0;

    Reply next(const QByteArray &path)
    {
        QMutexLocker locker(&lock);
        const auto script = scripts.constFind(path);
        // A path never scripted, or scripted with an empty list, gets 404 with the body "not
        // scripted".
        if (script == scripts.constEnd() || script->isEmpty())
            return Reply::withStatus(404, "not scripted");
        // The index sticks at the last reply: with two replies, the third request has used 2, so
        // min(2, 1) = 1 and the second reply repeats.
        const int index = std::min<int>(used[path]++, int(script->size()) - 1);
        return script->at(index);
    }

    void accept()
    {
        // The loop drains every pending connection, since one signal may stand for several.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            {
                QMutexLocker locker(&lock);
                ++open;
            }
            // The buffer is shared by every readyRead call for this socket and lives as long as
            // the lambda holding it.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                {
                    QMutexLocker locker(&lock);
                    --open;
                }
                // deleteLater lets the socket finish emitting disconnected before it is destroyed.
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                // Data past 65536 bytes aborts the connection instead of growing the buffer.
                if (received->size() > 65536) {
                    socket->abort();
                    return;
                }
                // The answered property gives one reply per connection, even if more data arrives
                // after the blank line.
                if (!received->contains("\r\n\r\n") || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                answer(socket, *received);
            });
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        Request request;
        // Only the head before the blank line is parsed; lines split on '\n' and trimmed, which
        // drops each '\r'.
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines without a name before the colon are skipped; a repeated header name keeps its
            // last value.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // The query is cut for the script lookup: "/vadev.inf?x=1" uses the script of
        // "/vadev.inf", while requests() keeps the full target.
        const QByteArray path =
            request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
        {
            QMutexLocker locker(&lock);
            // Recorded before a reply is chosen, so unscripted paths that get 404 still show up in
            // requests().
            requests.append(request);
        }
        const Reply reply = next(path);

        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
        // Endless headers send the status line, then a 4000-byte filler line every millisecond and
        // never the blank line; the scripted headers and body are not used.
        if (reply.endlessHeaders) {
            socket->write(out);
            startTimer(
                socket,
                [socket] {
                    socket->write("X-Filler: " + QByteArray(4000, 'h') + "\r\n");
                    return true;
                },
                1);
            return;
        }
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // An endless body has no length. announcedLength can claim more than is sent: 100
        // announced with a 10-byte body ends the connection 90 bytes short.
        if (reply.contentLength && !reply.endlessBody)
            out += "Content-Length: " +
                   QByteArray::number(reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        if (reply.resetAfterHeaders) {
            // The flush gets the headers onto the wire before the delayed reset.
            socket->flush();
            QTimer::singleShot(100, socket, [socket] {
                // No lingering: the close sends a reset rather than an orderly end.
                const linger abrupt{1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
                socket->abort();
            });
            return;
        }

        // Plain replies write the body at once; disconnectFromHost closes only after pending data
        // is written.
        if (reply.dripBytes <= 0 && !reply.endlessBody) {
            socket->write(reply.body);
            socket->disconnectFromHost();
            return;
        }
        // At least one byte per tick, so an endless body without drip still sends 1 byte every
        // millisecond.
        const int piece = std::max(reply.dripBytes, 1);
        auto sent = std::make_shared<qsizetype>(0);
        startTimer(
            socket,
            [socket, reply, piece, sent] {
                if (reply.endlessBody) {
                    socket->write(QByteArray(piece, 'd'));
                    return true;
                }
                // A 10-byte body in pieces of 4 sends 4, 4, then 2 bytes; sent reaches 12, which
                // is not below 10, so the connection closes and the timer stops.
                socket->write(reply.body.mid(*sent, piece));
                *sent += piece;
                if (*sent < reply.body.size())
                    return true;
                socket->disconnectFromHost();
                return false;
            },
            std::max(reply.dripIntervalMs, 1));
    }

    // Calls step every interval while it returns true and the socket is connected.
    static void startTimer(QTcpSocket *socket, std::function<bool()> step, int intervalMs)
    {
        // The timer is a child of the socket and dies with it; it also stops itself once the
        // socket is no longer connected.
        auto *timer = new QTimer(socket);
        timer->setInterval(intervalMs);
        QObject::connect(timer, &QTimer::timeout, socket, [timer, socket, step] {
            if (socket->state() != QAbstractSocket::ConnectedState || !step())
                timer->stop();
        });
        timer->start();
    }
};

ScriptedHttpServer::ScriptedHttpServer(bool tls) : d(std::make_unique<Core>())
{
    d->tls = tls;
    QSslConfiguration configuration;
    if (tls) {
        const TestCertificate &made = testCertificate();
        configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(made.certificate));
        configuration.setPrivateKey(QSslKey(made.key, QSsl::Ec));
        QFile file(certificateFile());
        // The same certificate is written to this server's folder for the client to trust;
        // VerifyNone means the server asks no certificate of the client.
        if (!file.open(QIODevice::WriteOnly) || file.write(made.certificate) != made.certificate.size())
            qFatal("cannot write the test certificate for the client");
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    // The server lives in a plain thread that is joined at the end, and the port and the stop request cross
    // by a promise, an atomic and the dispatcher's wake-up: Qt's queued calls would do the same, but their
    // locks sit inside the Qt library, where the thread checker cannot see them.
    std::promise<void> listening;
    // listening is captured by reference, which holds because the constructor waits on its future
    // before it returns.
    d->thread = std::thread([core = d.get(), configuration, &listening] {
        QEventLoop loop; // gives the thread its event dispatcher
        QObject home;    // the server's objects live and die with it, in this thread
        if (core->tls) {
            auto *secure = new QSslServer(&home);
            secure->setSslConfiguration(configuration);
            core->server = secure;
        } else {
            core->server = new QTcpServer(&home);
        }
        // A TLS connection is pending only once its handshake is done.
        QObject::connect(core->server, &QTcpServer::pendingConnectionAvailable, &home, [core] { core->accept(); });
        // Port 0 lets the system pick a free port; port and dispatcher are stored before
        // set_value, so the test thread sees them once the wait ends.
        core->server->listen(QHostAddress::LocalHost, 0);
        core->port = core->server->serverPort();
        core->dispatcher = QAbstractEventDispatcher::instance();
        listening.set_value();
        // processEvents blocks until an event; the destructor's wakeUp is what makes it return and
        // read the flag again.
        while (!core->stopping.load())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        // The server and sockets are destroyed with home when the lambda returns, inside this
        // thread.
        core->server = nullptr;
    });
    listening.get_future().wait();
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // The flag is set before the wake-up, so the woken loop reads true and does not wait again.
    d->stopping.store(true);
    d->dispatcher->wakeUp();
    d->thread.join();
}

quint16 ScriptedHttpServer::port() const
{
    return d->port;
}

QString ScriptedHttpServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(d->port)
        .arg(path);
}

QString ScriptedHttpServer::certificateFile() const
{
    return d->certificateFolder.filePath(QStringLiteral("server.pem"));
}

void ScriptedHttpServer::script(const QByteArray &path, const QList<Reply> &replies)
{
    QMutexLocker locker(&d->lock);
    d->scripts[path] = replies;
    // Rescripting a path starts it again from its first reply.
    d->used[path] = 0;
}

QList<ScriptedHttpServer::Request> ScriptedHttpServer::requests() const
{
    QMutexLocker locker(&d->lock);
    return d->requests;
}

int ScriptedHttpServer::requestCount(const QByteArray &path) const
{
    QMutexLocker locker(&d->lock);
    int count = 0;
    for (const Request &request : d->requests) {
        // A target counts with or without a query: "/vadev.inf?x" counts for "/vadev.inf",
        // "/vadev.inf.minisig" does not.
        if (request.target == path || request.target.startsWith(path + '?'))
            ++count;
    }
    return count;
}

int ScriptedHttpServer::openConnections() const
{
    QMutexLocker locker(&d->lock);
    return d->open;
}

} // namespace vadev::test
