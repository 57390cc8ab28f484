// The HTTP transfer engine against a real server on 127.0.0.1.
#include "support/ScriptedHttpServer.h"

#include "upgrade/upHTTP.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace vadev;
using vadev::test::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;

Q_DECLARE_METATYPE(vadev::TransferFailure)
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(QList<Reply>)

namespace {

// Everything the engine reports, in order (consecutive progress events count once).
struct Recorder {
    // Event names in arrival order. A run of Progress events is stored once, so expected lists do
    // not depend on how many chunks the server's reply was cut into.
    QStringList events;
    QByteArray body; // what the stream of the final event held (read from position 0)
    // -2 means no stream event has arrived, -1 means an event passed a null stream, and zero or
    // more is the stream's position at hand-over.
    qint64 streamPos = -2;
    // Stays -1 unless OnTransferDone reports a size.
    int dataSize = -1;
    // Stays 0 unless OnHTTPError reports a status code.
    int status = 0;
    // Set by both the header event and the incomplete event, so the later of the two wins.
    int contentLength = -1;
    int bytesReceived = -1;
    // Every received figure, one per progress event. Unlike events, repeats are not collapsed
    // here.
    QList<int> progressBytes;
    QString realm;

    // Drops a Progress only when the previous entry is also Progress. For example, Header,
    // Progress, Progress, Done is stored as Header, Progress, Done, while Progress, Error,
    // Progress keeps both Progress entries.
    void note(const QString &event)
    {
        if (!(event == QLatin1String("Progress") && !events.isEmpty() && events.last() == event))
            events << event;
    }
    // The position is read before readAll, because readAll moves it to the end. streamPos
    // therefore shows where the engine left the stream.
    void take(QIODevice *stream)
    {
        streamPos = stream ? stream->pos() : -1;
        body = stream ? stream->readAll() : QByteArray();
    }

    // Installs a recording handler for every event. A test that later replaces one of them loses
    // that recording unless its replacement calls note itself.
    void attach(TupCustomHTTP &http)
    {
        // The continue flag is not touched, so the transfer goes on with whatever value the engine
        // passed in.
        http.OnHeaderInfo = [this](TupCustomHTTP *, const QString &, const QString &, const QString &, const QString &,
                                   const QString &, int length, TDateTime, TDateTime, TDateTime, bool &) {
            contentLength = length;
            note(QStringLiteral("Header"));
        };
        http.OnTransferProgress = [this](TupCustomHTTP *, const QString &, int, int received, int, int, quint8, float,
                                         QIODevice *) {
            progressBytes << received;
            note(QStringLiteral("Progress"));
        };
        http.OnTransferDone = [this](TupCustomHTTP *, const QString &, int size, QIODevice *stream) {
            dataSize = size;
            take(stream);
            note(QStringLiteral("Done"));
        };
        http.OnError = [this](TupCustomHTTP *) { note(QStringLiteral("Error")); };
        http.OnServerUnreachable = [this](TupCustomHTTP *) { note(QStringLiteral("Unreachable")); };
        http.OnTransferIncomplete = [this](TupCustomHTTP *, const QString &, int length, int received,
                                           QIODevice *stream) {
            contentLength = length;
            bytesReceived = received;
            take(stream);
            note(QStringLiteral("Incomplete"));
        };
        http.OnHTTPError = [this](TupCustomHTTP *, int code, QIODevice *stream) {
            status = code;
            take(stream);
            note(QStringLiteral("HTTPError"));
        };
        http.OnTransferCancelled = [this](TupCustomHTTP *) { note(QStringLiteral("Cancelled")); };
    }
};

// Returns the marker "<absent>" when the file cannot be opened. Expected rows can then tell a
// deleted target from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// On an open failure, QVERIFY returns from this helper only. The failure is still recorded for the
// running test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every worker has left, so the completion events have all been delivered.
bool settled()
{
    // Tests poll this until it is true. Until then, a worker may still deliver completion events.
    return TupEventThread::LiveThreads() == 0;
}

} // namespace

// Each private slot is a test function. A slot ending in _data supplies the rows of the slot with
// the same name without the suffix.
class TestHttp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void localFile_data();
    void localFile();
    void credentials_data();
    void credentials();
    void requestHeaders();
    void continueFalseReadsNothing();
    void startWhileBusy();
    void completionStartsNext();
    void abortFromProgressHandler();
    void abortAndDestroyEndOpenTransfers_data();
    void abortAndDestroyEndOpenTransfers();
    void progressFigures();
    void targetCannotBeCreated();
    void boundedBodiesAndTime_data();
    void boundedBodiesAndTime();
    void destroyedInItsOwnCompletionHandler_data();
    void destroyedInItsOwnCompletionHandler();

private:
    // One server for the whole run, created in initTestCase. Each test scripts its own paths on
    // it, and replies stay scripted across tests.
    std::unique_ptr<ScriptedHttpServer> server;
    // Scratch directory for target files. QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir folder;
};

void TestHttp::initTestCase()
{
    // A proxy configured for this machine must not stand between the engine and 127.0.0.1.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // Created after the proxy variables are cleared, so nothing built afterwards picks them up.
    server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(folder.isValid());
}

void TestHttp::cleanup()
{
    // Runs after every test function and row. A worker left over from one test could otherwise
    // report into the next test's handlers or keep the server's connections open.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
}

void TestHttp::outcomes_data()
{
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("body");      // the stream of the last event, or "<none>" for no stream
    QTest::addColumn<QByteArray>("fileAfter"); // the target file afterwards (it held "old" before)

    // A 10000-byte body, large enough to produce at least one progress event.
    const QByteArray page = QByteArray(10000, 'p');
    const QStringList ok{"Header", "Progress", "Done"};
    // A body written to a file is not handed over as a stream on Done. The file then holds the
    // page, and "old" is overwritten.
    QTest::newRow("200 into a file") << QList<Reply>{Reply::ok(page)} << true << ok << QByteArray("<none>") << page;
    // Without a file name, the body arrives as a stream and the target keeps its "old" content.
    QTest::newRow("200 into memory") << QList<Reply>{Reply::ok(page)} << false << ok << page << QByteArray("old");
    // With no bytes to read, no Progress event is expected, but the target is still truncated to
    // empty.
    QTest::newRow("200 with length 0 makes an empty file")
        << QList<Reply>{Reply::ok({})} << true << QStringList{"Header", "Done"} << QByteArray("<none>") << QByteArray();
    QTest::newRow("no length streams into the file")
        << QList<Reply>{Reply::ok("abc").noLength()} << true << ok << QByteArray("<none>") << QByteArray("abc");
    // The error page is handed over as the stream of HTTPError, and the target file no longer
    // exists afterwards.
    QTest::newRow("404 page written to the file, then deleted")
        << QList<Reply>{Reply::withStatus(404, "no such page")} << true
        << QStringList{"Header", "Progress", "Error", "HTTPError"} << QByteArray("no such page")
        << QByteArray("<absent>");
    // A file name is set, yet the expected target still holds "old" and the page comes back as the
    // stream.
    QTest::newRow("404 without length into memory")
        << QList<Reply>{Reply::withStatus(404, "gone").noLength()} << true
        << QStringList{"Header", "Progress", "Error", "HTTPError"} << QByteArray("gone") << QByteArray("old");
    // Announces 10 bytes but sends only 3. The engine hands over the 3 received bytes as
    // Incomplete and removes the target.
    Reply shortBody = Reply::ok("abc");
    shortBody.announcedLength = 10;
    QTest::newRow("short body") << QList<Reply>{shortBody} << true
                                << QStringList{"Header", "Progress", "Error", "Incomplete"} << QByteArray("abc")
                                << QByteArray("<absent>");
    // No OnAuthorizationRequest handler is attached here, so the 401 is not retried and ends as an
    // ordinary HTTP error.
    QTest::newRow("401 without a handler is an HTTP error")
        << QList<Reply>{Reply::withStatus(401, "login").header("WWW-Authenticate", "Basic realm=\"x\"")} << false
        << QStringList{"Header", "Progress", "Error", "HTTPError"} << QByteArray("login") << QByteArray("old");
    // /target is scripted in outcomes() to answer "arrived", and that body is what the Done stream
    // must hold.
    QTest::newRow("redirect followed") << QList<Reply>{Reply::withStatus(302, "moved").header("Location", "/target")}
                                       << false << ok << QByteArray("arrived") << QByteArray("old");
    // /case redirects to itself. The expected result is a single Header, no Progress, and an empty
    // HTTPError stream.
    QTest::newRow("redirect loop is the error of its last redirect")
        << QList<Reply>{Reply::withStatus(302).header("Location", "/case")} << false
        << QStringList{"Header", "Error", "HTTPError"} << QByteArray() << QByteArray("old");
    // The server drops the connection right after the headers. No Progress arrives, and the
    // incomplete stream is empty.
    Reply reset = Reply::ok(QByteArray(5000, 'r'));
    reset.resetAfterHeaders = true;
    QTest::newRow("reset after the headers is incomplete")
        << QList<Reply>{reset} << true << QStringList{"Header", "Error", "Incomplete"} << QByteArray()
        << QByteArray("<absent>");
    QTest::newRow("reset after the headers without length is incomplete")
        << QList<Reply>{Reply(reset).noLength()} << true << QStringList{"Header", "Error", "Incomplete"} << QByteArray()
        << QByteArray("<absent>");
    // Headers that never end produce no Header event. The transfer reports Error followed by
    // Unreachable.
    Reply endlessHeaders;
    endlessHeaders.endlessHeaders = true;
    QTest::newRow("endless headers") << QList<Reply>{endlessHeaders} << false << QStringList{"Error", "Unreachable"}
                                     << QByteArray("<none>") << QByteArray("old");
}

void TestHttp::outcomes()
{
    // Each row's replies go to /case.
    QFETCH(QList<Reply>, replies);
    QFETCH(bool, toFile);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, fileAfter);

    server->script("/case", replies);
    server->script("/target", {Reply::ok("arrived")});
    const QString target = folder.filePath(QStringLiteral("target.bin"));
    // Every row starts with a target holding "old", so fileAfter can show whether it was kept,
    // overwritten or deleted.
    writeFile(target, "old");

    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    http.SetURL(server->url(QStringLiteral("/case")));
    http.SetFileName(toFile ? target : QString());
    // Busy is already true right after StartTransfer returns, before any event has arrived.
    QVERIFY(http.StartTransfer());
    QVERIFY(http.Busy());
    // Waiting for the worker to leave, not just for an event, ensures every event of the row has
    // been recorded.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    QVERIFY(!http.Busy());

    QCOMPARE(rec.events, events);
    if (body == "<none>") {
        QVERIFY(rec.streamPos < 0);
    } else {
        QCOMPARE(rec.streamPos, 0); // every stream is handed over at its start
        QCOMPARE(rec.body, body);
    }
    if (rec.events.contains(QLatin1String("Done")))
        QCOMPARE(rec.dataSize, int(toFile && body == "<none>" ? fileAfter.size() : body.size()));
    QCOMPARE(readFile(target), fileAfter);
}

void TestHttp::localFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("file read") << true;
    QTest::newRow("file missing") << false;
}

void TestHttp::localFile()
{
    QFETCH(bool, exists);
    // The space in the name makes the URL from fromLocalFile carry an encoded character that the
    // engine must decode.
    const QString source = folder.filePath(QStringLiteral("source file.txt"));
    // Removes whatever an earlier row left behind, so the missing-file row really finds nothing.
    QFile::remove(source);
    if (exists)
        writeFile(source, QByteArray(5000, 's'));

    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    http.SetURL(QUrl::fromLocalFile(source).toString());
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    if (exists) {
        // A local file gives no Header event, only progress and completion.
        QCOMPARE(rec.events, (QStringList{"Progress", "Done"}));
        QCOMPARE(rec.body, QByteArray(5000, 's'));
        // Read in steps of 4096: the first event reports 4096 and the second reports the full
        // 5000.
        QCOMPARE(rec.progressBytes, (QList<int>{4096, 5000}));
    } else {
        QCOMPARE(rec.events, (QStringList{"Error", "HTTPError"}));
        // A missing local file is reported like an HTTP 404, with an empty stream.
        QCOMPARE(rec.status, 404);
        QCOMPARE(rec.body, QByteArray());
    }
}

void TestHttp::credentials_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<int>("retries");
    QTest::addColumn<QString>("realm");
    // A quoted realm reaches the handler without its quotes and without the scheme.
    QTest::newRow("quoted realm, three retries") << QByteArray("Basic realm=\"Secure Area\"") << 3 << "Secure Area";
    // A realm without quotes is not extracted: the whole challenge value reaches the handler.
    QTest::newRow("unquoted realm passed whole") << QByteArray("Basic realm=Plain") << 0 << "Basic realm=Plain";
    QTest::newRow("quoted realm among other values") << QByteArray("Digest realm=\"upd\", nonce=\"abc\"") << 1 << "upd";
}

void TestHttp::credentials()
{
    QFETCH(QByteArray, challenge);
    QFETCH(int, retries);
    QFETCH(QString, realm);
    // Each row gets a fresh path such as /auth1 or /auth2. The request count then covers only this
    // row on the shared server.
    static int round = 0;
    const QByteArray path = "/auth" + QByteArray::number(++round);
    server->script(path, {Reply::withStatus(401, "denied").header("WWW-Authenticate", challenge)});

    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    QStringList realms;
    // Asks for a retry while the number of calls so far is at most retries. With 3, calls one to
    // three answer yes and the fourth answers no, so 4 requests reach the server.
    http.OnAuthorizationRequest = [&](TupCustomHTTP *, const QString &r, bool &tryAgain) {
        realms << r;
        tryAgain = realms.size() <= retries;
    };
    http.SetURL(server->url(QString::fromLatin1(path)));
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    QCOMPARE(server->requestCount(path), retries + 1);
    // One realm per request, all equal. For example, 3 retries gives four copies of "Secure Area".
    QCOMPARE(realms, QStringList(QList<QString>(retries + 1, realm)));
    // Only the last two events are checked, since the earlier ones repeat for each retried
    // request.
    QCOMPARE(rec.events.mid(rec.events.size() - 2), (QStringList{"Error", "HTTPError"}));
    QCOMPARE(rec.status, 401);
    QCOMPARE(rec.body, QByteArray("denied"));
}

void TestHttp::requestHeaders()
{
    // Credentials come from the address first, the settings fill what it lacks; the server sees them
    // after its challenge, and a cache-bypassing GET with the one accept type.
    server->script("/private",
                   {Reply::withStatus(401).header("WWW-Authenticate", "Basic realm=\"r\""), Reply::ok("secret")});
    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    http.SetHTTPUsername(QStringLiteral("ignored"));
    http.SetHTTPPassword(QStringLiteral("pw"));
    http.SetUseCache(false);
    // Inserts the user name "a%40b" into the address. The engine must decode it to "a@b" and use
    // it instead of "ignored", while the password "pw" comes from the settings because the address
    // has none.
    http.SetURL(server->url(QStringLiteral("/private")).replace(QLatin1String("//"), QLatin1String("//a%40b@")));
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    QCOMPARE(rec.events.last(), QStringLiteral("Done"));
    QCOMPARE(rec.body, QByteArray("secret"));
    const auto requests = server->requests();
    const auto &last = requests.last();
    QCOMPARE(last.method, QByteArray("GET"));
    // The retried request carries Basic credentials for "a@b:pw", encoded as Base64.
    QCOMPARE(last.headers.value("authorization"), "Basic " + QByteArray("a@b:pw").toBase64());
    QCOMPARE(last.headers.value("accept"), QByteArray("text/html, */*"));
    QCOMPARE(last.headers.value("pragma"), QByteArray("no-cache"));
    QCOMPARE(last.headers.value("cache-control"), QByteArray("no-cache"));
    // The server must see exactly the string the engine reports through UserAgent().
    QCOMPARE(QString::fromLatin1(last.headers.value("user-agent")), http.UserAgent());

    // With the cache allowed, no such headers.
    server->script("/open", {Reply::ok("x")});
    // The same engine is reused once the previous transfer has settled.
    http.SetUseCache(true);
    http.SetURL(server->url(QStringLiteral("/open")));
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    QVERIFY(!server->requests().last().headers.contains("pragma"));
}

void TestHttp::continueFalseReadsNothing()
{
    server->script("/skip", {Reply::ok(QByteArray(100000, 'b'))});
    const QString target = folder.filePath(QStringLiteral("kept.bin"));
    writeFile(target, "old");
    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    // Replaces the recorder's header handler. It checks the raw header block and the parsed type,
    // length and date, then declines the body.
    http.OnHeaderInfo = [&](TupCustomHTTP *, const QString &raw, const QString &type, const QString &, const QString &,
                            const QString &, int length, TDateTime date, TDateTime, TDateTime, bool &goOn) {
        QVERIFY(raw.startsWith(QLatin1String("HTTP/1.1 200 OK\r\n")));
        QVERIFY(raw.endsWith(QLatin1String("\r\n\r\n")));
        QCOMPARE(type, QStringLiteral("application/x-test"));
        QCOMPARE(length, 100000);
        // The date is compared through ParseHTTPDate, so the test does not depend on how TDateTime
        // represents it.
        QCOMPARE(date, ParseHTTPDate(QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT")));
        rec.note(QStringLiteral("Header"));
        goOn = false;
    };
    server->script("/skip", {Reply::ok(QByteArray(100000, 'b'))
                                 .header("Content-Type", "application/x-test")
                                 .header("Date", "Sun, 06 Nov 1994 08:49:37 GMT")});
    http.SetURL(server->url(QStringLiteral("/skip")));
    http.SetFileName(target);
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    // Declining at the header ends with Cancelled, with no Progress, and the target's old content
    // is not touched.
    QCOMPARE(rec.events, (QStringList{"Header", "Cancelled"}));
    QCOMPARE(readFile(target), QByteArray("old"));
}

void TestHttp::startWhileBusy()
{
    // The reply is dripped so that the first transfer is still running when the second start is
    // tried.
    server->script("/slow", {Reply::ok(QByteArray(2000, 's')).drip(200, 20)});
    server->script("/other", {Reply::ok("other")});
    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    http.SetURL(server->url(QStringLiteral("/slow")));
    QVERIFY(http.StartTransfer());
    http.SetURL(server->url(QStringLiteral("/other")));
    // A start while busy is refused, and the running transfer keeps the URL it started with.
    QVERIFY(!http.StartTransfer());
    QTRY_VERIFY(settled());
    QCOMPARE(rec.events.last(), QStringLiteral("Done"));
    QCOMPARE(rec.body, QByteArray(2000, 's'));
    // The refused start sent no request at all.
    QCOMPARE(server->requestCount("/other"), 0);
}

void TestHttp::completionStartsNext()
{
    server->script("/first", {Reply::ok("one")});
    server->script("/second", {Reply::withStatus(404, "two")});
    TupCustomHTTP http;
    QList<QByteArray> bodies;
    bool restarted = false;
    // Inside its own Done handler the engine is no longer busy, so a new transfer can be started
    // from there.
    http.OnTransferDone = [&](TupCustomHTTP *sender, const QString &, int, QIODevice *stream) {
        bodies << stream->readAll();
        QVERIFY(!sender->Busy());
        sender->SetURL(server->url(QStringLiteral("/second")));
        restarted = sender->StartTransfer();
    };
    http.OnHTTPError = [&](TupCustomHTTP *, int status, QIODevice *stream) {
        QCOMPARE(status, 404);
        bodies << stream->readAll();
    };
    http.SetURL(server->url(QStringLiteral("/first")));
    QVERIFY(http.StartTransfer());
    // Waits for both bodies as well, since the second transfer is started from within a handler.
    QTRY_VERIFY(settled() && bodies.size() == 2);
    QVERIFY(restarted);
    QCOMPARE(bodies, (QList<QByteArray>{"one", "two"}));
}

void TestHttp::abortFromProgressHandler()
{
    server->script("/drip", {Reply::ok(QByteArray(50000, 'd')).drip(1000, 10)});
    const QString target = folder.filePath(QStringLiteral("partial.bin"));
    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    // Replaces the recorder's progress handler. It aborts at the first progress event, and Busy is
    // false as soon as Abort returns.
    http.OnTransferProgress = [&](TupCustomHTTP *sender, const QString &, int, int, int, int, quint8, float,
                                  QIODevice *) {
        rec.note(QStringLiteral("Progress"));
        sender->Abort();
        QVERIFY(!sender->Busy());
    };
    http.SetURL(server->url(QStringLiteral("/drip")));
    http.SetFileName(target);
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    // Leaves time for any late event to arrive, so the check below also proves that nothing
    // followed the abort.
    QTest::qWait(50);
    QCOMPARE(rec.events, (QStringList{"Header", "Progress"}));
    QVERIFY(QFile::exists(target)); // a partly written target stays
    QVERIFY(readFile(target).size() < 50000);
}

void TestHttp::abortAndDestroyEndOpenTransfers_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<bool>("endlessBody");
    QTest::addColumn<bool>("toFile");
    // The destroy rows delete the engine instead of calling Abort. The last row never gets a
    // reply, so no events arrive before the abort.
    QTest::newRow("abort during an endless body") << false << true << false;
    QTest::newRow("abort during an endless body into a file") << false << true << true;
    QTest::newRow("destroy during an endless body") << true << true << false;
    QTest::newRow("destroy during an endless body into a file") << true << true << true;
    QTest::newRow("abort while the server never answers") << false << false << false;
}

namespace {

// Whether this process holds the file open.
bool heldOpen(const QString &path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    // No file, nothing held: an empty name would match every socket and pipe, whose targets do not resolve.
    if (wanted.isEmpty())
        return false;
    // Reads Linux's /proc/self/fd, where each entry is a symbolic link to what that descriptor has
    // open.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed so that entries whose targets do not resolve, such as sockets and
    // pipes, are listed too.
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == wanted)
            return true;
    return false;
}

} // namespace

void TestHttp::abortAndDestroyEndOpenTransfers()
{
    QFETCH(bool, destroy);
    QFETCH(bool, endlessBody);
    QFETCH(bool, toFile);
    // A listening socket that never accepts: the request hangs after connecting.
    QTcpServer silent;
    // The silent listener does not accept connections, so a request sent to it never gets an
    // answer.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();
    // A body without an announced length that never ends, dripped so progress events keep coming.
    Reply endless;
    endless.endlessBody = true;
    endless.drip(100, 5);
    server->script("/endless", {endless});

    auto http = std::make_unique<TupCustomHTTP>();
    Recorder rec;
    rec.attach(*http);
    // Becomes null once the engine destroys the stream it handed over. That is how the release on
    // abort or destruction is observed.
    QPointer<QIODevice> stream;
    http->OnTransferProgress = [&](TupCustomHTTP *, const QString &, int, int, int, int, quint8, float,
                                   QIODevice *body) {
        stream = body;
        rec.note(QStringLiteral("Progress"));
    };
    // The target is also probed for being held open by this process, both during and after the
    // transfer.
    const QString target = folder.filePath(QStringLiteral("endless.uTMP"));
    http->SetFileName(toFile ? target : QString());
    http->SetURL(endlessBody ? server->url(QStringLiteral("/endless"))
                             : QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    QVERIFY(http->StartTransfer());
    if (endlessBody) {
        QTRY_VERIFY(rec.events.contains(QLatin1String("Progress")));
        QVERIFY(stream);
        QCOMPARE(bool(qobject_cast<QFile *>(stream)), toFile); // a body without length streams into its file
        // The file is held open during the transfer only when the body streams into it.
        QCOMPARE(heldOpen(target), toFile);
    } else {
        // Gives the engine time to connect and send its request to the silent listener before the
        // abort.
        QTest::qWait(100);
    }
    // Snapshot of the events so far, used to show that abort or destruction adds none.
    const QStringList before = rec.events;
    if (destroy)
        http.reset();
    else
        http->Abort();
    // After Abort the engine is idle at once. After reset there is no engine left to ask.
    QVERIFY(!http || !http->Busy());
    // The body's memory and its file go at once, not when the discarded worker leaves.
    QVERIFY(!stream);
    QVERIFY(!heldOpen(target));
    // The discarded worker leaves by itself, promptly, and says nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 3000);
    QCOMPARE(rec.events, before);
    // The server sees its side of the connection closed, so no socket is left dangling.
    QTRY_COMPARE(server->openConnections(), 0);
}

void TestHttp::progressFigures()
{
    // Without a length: percent 0, seconds left = minus the elapsed seconds, and a rate of the kilobytes so
    // far in the first second. Chunks never exceed TransferBufferSize.
    server->script("/nolength", {Reply::ok(QByteArray(30000, 'n')).noLength()});
    TupCustomHTTP http;
    // Each chunk is at most 1000 bytes, so the 30000-byte body arrives in at least 30 progress
    // events.
    http.SetTransferBufferSize(1000);
    QCOMPARE(http.TransferBufferSize(), 1000);
    int last = 0;
    bool checked = false;
    http.OnTransferProgress = [&](TupCustomHTTP *, const QString &, int length, int received, int elapsed, int left,
                                  quint8 percent, float rate, QIODevice *stream) {
        QCOMPARE(length, 0);
        QVERIFY(received - last <= 1000);
        // The in-memory stream has grown by exactly the bytes reported so far.
        QCOMPARE(stream->size(), qint64(received));
        last = received;
        QCOMPARE(percent, quint8(0));
        QCOMPARE(left, -elapsed);
        if (elapsed == 0)
            QCOMPARE(rate, float(received / 1024.0));
        checked = true;
    };
    http.SetURL(server->url(QStringLiteral("/nolength")));
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    // Guards against the handler never running, which would leave every check above unexercised.
    QVERIFY(checked);
    QCOMPARE(last, 30000);

    // With a length the figures run up to 100 percent and no time left.
    server->script("/length", {Reply::ok(QByteArray(30000, 'l'))});
    // The second part reuses the same engine with a new progress handler that keeps only the last
    // figures.
    quint8 lastPercent = 0;
    int lastLeft = -1;
    http.OnTransferProgress = [&](TupCustomHTTP *, const QString &, int, int, int, int left, quint8 percent, float,
                                  QIODevice *) {
        lastPercent = percent;
        lastLeft = left;
    };
    http.SetURL(server->url(QStringLiteral("/length")));
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    QCOMPARE(lastPercent, quint8(100));
    QCOMPARE(lastLeft, 0);
}

void TestHttp::targetCannotBeCreated()
{
    server->script("/blocked", {Reply::ok("data")});
    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    http.SetURL(server->url(QStringLiteral("/blocked")));
    // The parent folder does not exist, so the target cannot be opened. Only Header and Error are
    // expected, with no failure-specific event after them.
    http.SetFileName(folder.filePath(QStringLiteral("no such folder/target.bin")));
    QVERIFY(http.StartTransfer());
    QTRY_VERIFY(settled());
    QCOMPARE(rec.events, (QStringList{"Header", "Error"}));
}

// What a server can make the engine hold, and for how long: a body kept in memory stops at MemoryLimit, a
// body streamed into its file and a reply that stalls after its headers stop at TransferDeadline.
void TestHttp::boundedBodiesAndTime_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<int>("deadline");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("overLimit");
    QTest::addColumn<qint64>("fileLimit");
    QTest::addColumn<TransferFailure>("failure");

    // An endless body dripped in 16384-byte pieces, so any bound is reached quickly.
    Reply endless;
    endless.endlessBody = true;
    endless.drip(16384, 1);
    // The same endless body sent as a 404, which tests the bound on error pages.
    Reply endlessPage = endless;
    endlessPage.status = 404;
    const QStringList incomplete{"Header", "Progress", "Error", "Incomplete"};
    const auto over = TransferFailure::OverLimit;
    const auto late = TransferFailure::Deadline;
    // The rows that end at a size pass 0 as the deadline. The rows that end in time pass 1 and
    // expect Deadline.
    QTest::newRow("endless body into memory stops at the limit")
        << endless << false << 0 << incomplete << true << qint64(-1) << over;
    QTest::newRow("endless error page stops at the limit")
        << endlessPage << true << 0 << QStringList{"Header", "Progress", "Error", "HTTPError"} << true << qint64(-1)
        << over;
    QTest::newRow("endless body into a file ends at the deadline")
        << endless << true << 1 << incomplete << false << qint64(-1) << late;
    // The server sends the headers and then nothing for far longer than the deadline.
    QTest::newRow("silence after the headers ends at the deadline")
        << Reply::ok("never sent").drip(1, 60000) << true << 1 << QStringList{"Header", "Error", "Incomplete"} << false
        << qint64(-1) << late;
    // Here a file size limit is set, so the endless body streamed into its file stops at 100000
    // bytes instead of at the deadline.
    QTest::newRow("endless body into a file stops at its size")
        << endless << true << 0 << incomplete << true << qint64(100000) << over;
    // A 5001-byte body against a 5000-byte limit must already count as over the limit.
    QTest::newRow("a body one byte past its size")
        << Reply::ok(QByteArray(5001, 'b')) << true << 0 << incomplete << true << qint64(5000) << over;
}

void TestHttp::boundedBodiesAndTime()
{
    QFETCH(Reply, reply);
    QFETCH(bool, toFile);
    QFETCH(int, deadline);
    QFETCH(QStringList, events);
    QFETCH(bool, overLimit);
    QFETCH(qint64, fileLimit);
    QFETCH(TransferFailure, failure);
    // 256 KiB, that is 262144 bytes, as the bound for bodies kept in memory.
    constexpr qint64 limit = 256 * 1024;
    server->script("/bounded", {reply});
    const QString target = folder.filePath(QStringLiteral("bounded.bin"));
    QFile::remove(target);

    TupCustomHTTP http;
    Recorder rec;
    rec.attach(http);
    http.SetMemoryLimit(limit);
    http.SetTransferDeadline(deadline);
    http.SetFileSizeLimit(fileLimit);
    qint64 largest = 0;
    bool fileStream = false;
    http.OnTransferProgress = [&](TupCustomHTTP *, const QString &, int, int, int, int, quint8, float,
                                  QIODevice *stream) {
        // Records the largest stream size seen, and whether that stream is a file.
        largest = std::max(largest, stream->size());
        fileStream = qobject_cast<QFile *>(stream) != nullptr;
        rec.note(QStringLiteral("Progress"));
    };
    bool overLimitSeen = false;
    TransferFailure failureSeen = TransferFailure::None;
    // Reads the failure reason inside OnError, which is when the engine reports it.
    http.OnError = [&](TupCustomHTTP *sender) {
        overLimitSeen = sender->BodyOverLimit();
        failureSeen = sender->LastFailure();
        rec.note(QStringLiteral("Error"));
    };
    http.SetURL(server->url(QStringLiteral("/bounded")));
    http.SetFileName(toFile ? target : QString());
    QVERIFY(http.StartTransfer());
    // On timeout, the events recorded so far are printed as the failure message.
    QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(rec.events.join(u',')), 20000);
    QCOMPARE(rec.events, events);
    QCOMPARE(overLimitSeen, overLimit);
    QCOMPARE(failureSeen, failure);
    // A body kept in memory never grows past the memory limit.
    if (!fileStream)
        QVERIFY(largest <= limit);
    if (fileLimit >= 0)
        QVERIFY(largest <= fileLimit);
    // Only a 200 reply that reached progress streams into a file. For example, the endless error
    // page with a file target still uses memory, so fileStream stays false.
    QCOMPARE(fileStream, toFile && reply.status == 200 && events.contains(QLatin1String("Progress")));
    // Every row ends with the target removed, whether it was a partial file or never created.
    QVERIFY(!QFile::exists(target));
    QTRY_COMPARE(server->openConnections(), 0);
}

void TestHttp::destroyedInItsOwnCompletionHandler_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("event");
    // Announces 10 bytes and sends 3, so the transfer ends as Incomplete.
    Reply cut = Reply::ok("abc");
    cut.announcedLength = 10;
    QTest::newRow("done") << Reply::ok("fine") << "Done";
    QTest::newRow("HTTP error") << Reply::withStatus(404, "gone") << "HTTPError";
    QTest::newRow("incomplete") << cut << "Incomplete";
    // OnError deletes the engine here. The HTTPError handler installed below must then never run.
    QTest::newRow("error, before the failure's own event") << Reply::withStatus(404, "gone") << "Error";
    // The header handler declines the body in this row, which leads to Cancelled.
    QTest::newRow("cancelled") << Reply::ok("skipped") << "Cancelled";
}

// Deleting the engine from one of its own completion handlers is allowed: nothing of it is touched after,
// and the handler's own captures stay valid for the rest of it (checked under AddressSanitizer).
void TestHttp::destroyedInItsOwnCompletionHandler()
{
    QFETCH(Reply, reply);
    QFETCH(QString, event);
    server->script("/gone", {reply});
    auto http = std::make_unique<TupCustomHTTP>();
    QStringList seen;
    // Captures the engine's owner by reference, so calling reset from a handler deletes the engine
    // that is running that handler. It then writes to seen after the deletion.
    auto destroy = [&http, &seen, event] {
        http.reset();
        seen << event; // a capture used after the engine has gone
    };
    // The failure's own event after OnError must not come to a destroyed engine.
    http->OnHTTPError = [&seen](TupCustomHTTP *, int, QIODevice *) { seen << QStringLiteral("after"); };
    // Only the handler for the chosen event destroys the engine. In the Error row, the HTTPError
    // handler that appends "after" stays installed.
    if (event == QLatin1String("Done"))
        http->OnTransferDone = [destroy](TupCustomHTTP *, const QString &, int, QIODevice *) { destroy(); };
    else if (event == QLatin1String("HTTPError"))
        http->OnHTTPError = [destroy](TupCustomHTTP *, int, QIODevice *) { destroy(); };
    else if (event == QLatin1String("Incomplete"))
        http->OnTransferIncomplete = [destroy](TupCustomHTTP *, const QString &, int, int, QIODevice *) { destroy(); };
    else if (event == QLatin1String("Error"))
        http->OnError = [destroy](TupCustomHTTP *) { destroy(); };
    else
        http->OnTransferCancelled = [destroy](TupCustomHTTP *) { destroy(); };
    // Lets the body through in every row except Cancelled.
    http->OnHeaderInfo = [event](TupCustomHTTP *, const QString &, const QString &, const QString &, const QString &,
                                 const QString &, int, TDateTime, TDateTime, TDateTime,
                                 bool &goOn) { goOn = event != QLatin1String("Cancelled"); };
    http->SetFileName(folder.filePath(QStringLiteral("gone.bin")));
    http->SetURL(server->url(QStringLiteral("/gone")));
    QVERIFY(http->StartTransfer());
    // Both the worker leaving and the handler having reset the owner are needed before the outcome
    // is final.
    QTRY_VERIFY_WITH_TIMEOUT(settled() && !http, 10000);
    // Exactly one entry: the destroying handler ran, and no event, including "after", reached the
    // destroyed engine.
    QCOMPARE(seen, QStringList{event});
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
