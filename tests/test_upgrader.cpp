// The upgrade check against a real server on 127.0.0.1: the signed information file, the decision and
// what the user sees of it.
#include "support/Fixture.h"
#include "support/UpgradeScenario.h"

#include "BuildConfig.h"
#include "app/TMainForm.h"
#include "upgrade/upSelfUpgrader.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vadev;
using vadev::test::Fixture;
using vadev::test::UpgradeServer;
using vadev::test::UpgradeWindowsUser;
using Reply = vadev::test::ScriptedHttpServer::Reply;

namespace {

// What a check ended with, as its events told it.
struct Outcome {
    // Names of the callbacks that fired, in the order they fired. ended() scans this list, and the
    // tests compare it joined by spaces, for example "begin later".
    QStringList events;
    // Filled only by OnBeginUpgrade, as are files and method below. A check that never reaches the
    // decision leaves them as reset by makeUpgrader.
    QString message;
    QStringList files;
    TupUpgradeMethod method = umSelfUpgrade;
    // Set only by OnPasswordRequest: the realm the server named in its challenge.
    QString realm;

    // Replaces every handler with a lambda that captures this. The bool out-parameters are left as
    // the upgrader passed them, so the watcher itself decides nothing. decision() overrides
    // OnBeginUpgrade after this call to decline.
    void watch(TupSelfUpgrader &upgrader)
    {
        upgrader.OnBeginUpgrade = [this](TupSelfUpgrader *, const QString &msg, TupUpgradeMethod m,
                                         const QStringList &f, bool &) {
            events << QStringLiteral("begin");
            message = msg;
            method = m;
            files = f;
        };
        upgrader.OnLaterUpgrade = [this](TupSelfUpgrader *) { events << QStringLiteral("later"); };
        upgrader.OnNoUpdateAvailable = [this](TupSelfUpgrader *) { events << QStringLiteral("noupdate"); };
        upgrader.OnNoInfoFile = [this](TupSelfUpgrader *) { events << QStringLiteral("noinfo"); };
        upgrader.OnHostUnreachable = [this](TupSelfUpgrader *, const QString &, const QString &) {
            events << QStringLiteral("unreachable");
        };
        upgrader.OnConnLost = [this](TupSelfUpgrader *) { events << QStringLiteral("connlost"); };
        upgrader.OnPasswordRequest = [this](TupSelfUpgrader *, const QString &r, bool &) {
            events << QStringLiteral("password");
            realm = r;
        };
        upgrader.OnAborted = [this](TupSelfUpgrader *) { events << QStringLiteral("aborted"); };
    }
};

// The check's last word: an event that ends it.
bool ended(const Outcome &outcome)
{
    // begin and password are missing here on purpose: a check goes on after them. So a decline
    // shows as "begin later", and a cancelled password shows as "password aborted".
    static const QStringList finals = {QStringLiteral("later"),    QStringLiteral("noupdate"),
                                       QStringLiteral("noinfo"),   QStringLiteral("unreachable"),
                                       QStringLiteral("connlost"), QStringLiteral("aborted")};
    // Any final event anywhere in the list counts, so a test that runs a second check must clear
    // events first, or waitEnded returns at once.
    for (const QString &e : outcome.events)
        if (finals.contains(e))
            return true;
    return false;
}

// A port on which nothing listens: a server made and gone.
QString deadAddress()
{
    // The server is made only so that url() names a port it bound. Destroying it afterwards leaves
    // an address where connections are refused, which the upgrader reports as unreachable rather
    // than as a missing file.
    auto gone = std::make_unique<vadev::test::ScriptedHttpServer>();
    const QString url = gone->url(QStringLiteral("/vadev.inf"));
    gone.reset();
    return url;
}

} // namespace

// Each slot runs between init and cleanup, so every test gets a fresh fixture, a fresh server and
// a fresh upgrader already watched by outcome.
class TestUpgrader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void decision_data();
    void decision();
    void refusedInformationFile_data();
    void refusedInformationFile();
    void secondCheckDuringCheckStartsNothing();
    void redirectOpensFirstAddress();
    void passwordWindowRepeatsRequest();
    void cancelledPasswordAborts();
    void credentialsOnlyToOwnHostOverHttps_data();
    void credentialsOnlyToOwnHostOverHttps();
    void noPasswordOverPlainHttp();
    void laterIsNotAskedAgain();
    void unreachableIsRetriedAfterHalfAnHour();
    void autoCheckRetriesOnlyUnreachable();
    void constructionRemovesLeftSwapProgram();
    void settingsAndRestartMarker();

private:
    // Created first in init and destroyed last in cleanup, because TMPDIR points into its folder
    // while the test runs.
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<UpgradeServer> server;
    std::unique_ptr<TupSelfUpgrader> upgrader;
    std::unique_ptr<UpgradeWindowsUser> user;
    Outcome outcome;
    // TMPDIR as found before init, restored by cleanup.
    QByteArray savedTmp;

    // The version date set here is the day the decision rows call sameDay. English wizard texts
    // let the tests compare messages by prefix. outcome is reset before watch so events from a
    // previous upgrader do not count.
    void makeUpgrader()
    {
        upgrader = std::make_unique<TupSelfUpgrader>();
        upgrader->SetInfoFileURL(server->infoUrl());
        upgrader->SetVersionDate(QStringLiteral("09/16/2010"));
        upgrader->SetProgramPath(fx->path(QStringLiteral("vadev")));
        upgrader->Wizard().setLanguage(wlEnglish);
        outcome = {};
        outcome.watch(*upgrader);
    }
    // The publisher over HTTPS instead, with a fresh upgrader pointed at it.
    void useHttpsServer()
    {
        // The upgrader goes first, so nothing is left pointing at the server that is replaced
        // next.
        upgrader.reset();
        server.reset();
        // The true argument selects HTTPS, which the password tests need, since credentials are
        // refused over plain http.
        server = std::make_unique<UpgradeServer>(true);
        makeUpgrader();
    }
    // Spins the event loop until ended() holds or ms passes. The default is 10000 ms. It returns
    // false on timeout, and QVERIFY then reports the failure.
    bool waitEnded(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return ended(outcome); }, ms);
    }
};

void TestUpgrader::init()
{
    // The false argument is passed through to Fixture as it stands.
    fx = std::make_unique<Fixture>(false);
    savedTmp = qgetenv("TMPDIR");
    // QDir::tempPath() reads TMPDIR on Unix, so temporary files the upgrader makes or cleans, such
    // as those planted by constructionRemovesLeftSwapProgram, stay inside the fixture folder.
    qputenv("TMPDIR", QFile::encodeName(fx->folder.path()));
    server = std::make_unique<UpgradeServer>();
    user = std::make_unique<UpgradeWindowsUser>();
    makeUpgrader();
}

void TestUpgrader::cleanup()
{
    // Teardown runs in the reverse order of init. The upgrader goes before the server and the user
    // it talks to.
    upgrader.reset();
    user.reset();
    server.reset();
    // qgetenv returns an empty array both when TMPDIR was unset and when it was set but empty.
    // Both cases end up unset.
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    fx.reset();
}

void TestUpgrader::decision_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QDate>("today");
    // Compared against the events joined by single spaces.
    QTest::addColumn<QString>("expected"); // the events of the check
    // How many download addresses OnBeginUpgrade must receive, or 0 when the decision is never
    // reached.
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("message");

    // Three address keys, but only url and url2 are expected in the file list. The rows with 2
    // files require exactly the a.exe and b.chm addresses, so url1's address must not appear.
    const QByteArray two = "#url=http://h/a.exe\r\n#url1=http://h/skipped\r\n#url2=http://h/b.chm\r\n";
    // Equal to the version date given in makeUpgrader, so a release on this day is not newer.
    const QDate sameDay(2010, 9, 16);
    QTest::newRow("same date") << ("#date=09/16/2010\r\n" + two) << sameDay << "noupdate" << 0 << "";
    // Even with today a few months on, a published date older than the version date is no update.
    QTest::newRow("older release replayed")
        << ("#date=09/15/2010\r\n" + two) << QDate(2011, 1, 1) << "noupdate" << 0 << "";
    // The upgrader offers the upgrade (begin), the handler declines, and the check ends as later.
    QTest::newRow("a day newer") << ("#date=09/17/2010\r\n" + two) << sameDay << "begin later" << 2 << "";
    // The key is matched whatever its case.
    QTest::newRow("key in capitals") << ("#DATE=09/17/2010\r\n" + two) << sameDay << "begin later" << 2 << "";
    // The date is not in the expected form, so it counts as today. Today equals the version date
    // here, so there is no update.
    QTest::newRow("invalid date is today, same day")
        << ("#date=2010-09-17\r\n" + two) << sameDay << "noupdate" << 0 << "";
    // A trailing space already makes the date invalid. Taken as today, months after the version
    // date, it is newer.
    QTest::newRow("invalid date is today, a year on")
        << ("#date=09/17/2010 \r\n" + two) << QDate(2011, 1, 1) << "begin later" << 2 << "";
    // With no date key at all, the release is still judged newer, just like an invalid date on the
    // same today.
    QTest::newRow("no date at all") << two << QDate(2011, 1, 1) << "begin later" << 2 << "";
    // A braced message may span lines. The braces are dropped, and the CRLF inside is kept.
    QTest::newRow("message in braces") << ("#date=09/17/2010\r\n#message={Two\r\nlines}\r\n" + two) << sameDay
                                       << "begin later" << 2 << "Two\r\nlines";
    // Without braces the message value is not taken, so the message reported is empty.
    QTest::newRow("message without brace")
        << ("#date=09/17/2010\r\n#message=plain\r\n" + two) << sameDay << "begin later" << 2 << "";
    // A newer date with no address has nothing to offer, so the check ends as noupdate before any
    // message is read.
    QTest::newRow("newer without addresses")
        << QByteArray("#date=09/17/2010\r\n#message={never read}\r\n") << sameDay << "noupdate" << 0 << "";
}

// OnBeginUpgrade declines, so the decision is seen without the question.
void TestUpgrader::decision()
{
    QFETCH(QByteArray, info);
    QFETCH(QDate, today);
    QFETCH(QString, expected);
    QFETCH(int, files);
    QFETCH(QString, message);
    // The upgrader reads the fixture's clock, so this sets the day the check sees as today.
    fx->clock->at = QDateTime(today, QTime(9, 0));
    server->publishInfo(info);
    // This replaces watch's handler. canUpgrade false keeps the question from being asked, which
    // is why user->questions must stay 0 and the check ends with later.
    upgrader->OnBeginUpgrade = [&](TupSelfUpgrader *, const QString &msg, TupUpgradeMethod, const QStringList &f,
                                   bool &canUpgrade) {
        outcome.events << QStringLiteral("begin");
        outcome.message = msg;
        outcome.files = f;
        canUpgrade = false;
    };
    upgrader->CheckForUpgrade();
    QVERIFY(waitEnded());
    QCOMPARE(outcome.events.join(QLatin1Char(' ')), expected);
    QCOMPARE(outcome.files.size(), files);
    if (files == 2)
        QCOMPARE(outcome.files, QStringList({QStringLiteral("http://h/a.exe"), QStringLiteral("http://h/b.chm")}));
    QCOMPARE(outcome.message, message);
    QCOMPARE(user->questions, 0);
    QVERIFY(fx->dialogs->shown.isEmpty()); // slot 24 only with its flag
    // The information file is always fetched past every cache.
    QVERIFY(upgrader->InfoFileMode());
    QVERIFY(!upgrader->UseCache());
    QVERIFY(server->server.requests().first().headers.value("cache-control").contains("no-cache"));
}

void TestUpgrader::refusedInformationFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("extraFlags");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("shown"); // the message, empty for none

    // Only the start of the dialog text is compared, so any wording may follow it.
    const QString noInfo = QStringLiteral("File which contains upgrade information was not found on developer's site.");
    // Each fault paired with the one event its check must end with. Only a refused connection is
    // unreachable; every bad or missing file or signature is noinfo.
    const std::pair<const char *, const char *> faults[] = {{"404", "noinfo"},
                                                            {"signature 404", "noinfo"},
                                                            {"unsigned", "noinfo"},
                                                            {"tampered file", "noinfo"},
                                                            {"tampered signature", "noinfo"},
                                                            {"other key", "noinfo"},
                                                            {"no server", "unreachable"},
                                                            {"endless file", "noinfo"},
                                                            {"endless signature", "noinfo"}};
    // Default flags: no extra message bits, so no dialog may appear.
    for (const auto &[fault, event] : faults)
        QTest::addRow("%s, default", fault)
            << QString::fromLatin1(fault) << 0 << QString::fromLatin1(event) << QString();
    // With mNoInfoFile added, the same refusals show the not-found text as a critical message.
    QTest::newRow("404, with mNoInfoFile") << "404" << int(mNoInfoFile) << "noinfo" << noInfo;
    QTest::newRow("tampered file, with mNoInfoFile") << "tampered file" << int(mNoInfoFile) << "noinfo" << noInfo;
    QTest::newRow("endless file, with mNoInfoFile") << "endless file" << int(mNoInfoFile) << "noinfo" << noInfo;
    // The unreachable message begins with "Host " and the scheme and host of the dead address.
    QTest::newRow("no server, with mHostUnreachable") << "no server" << int(mHostUnreachable) << "unreachable"
                                                      << "Host http://127.0.0.1";
}

// Whatever is wrong with the information file or its signature, the program reads it as none: nothing is
// shown with the default settings, and never a question.
void TestUpgrader::refusedInformationFile()
{
    QFETCH(QString, fault);
    QFETCH(int, extraFlags);
    QFETCH(QString, event);
    QFETCH(QString, shown);
    const QByteArray info = "#date=09/17/2010\r\n#url=http://h/vadev\r\n";
    // A valid signature of info under the server's own signer, which the faults below spoil one
    // way at a time.
    const QByteArray signature = server->signer.sign(info);
    auto &http = server->server;
    if (fault == QLatin1String("404")) {
        // Only the info path is scripted. The file itself is missing.
        http.script("/vadev.inf", {Reply::withStatus(404, "gone")});
    } else if (fault == QLatin1String("signature 404")) {
        // The file is served correctly, but the signature path is not scripted, as the row name
        // says.
        http.script("/vadev.inf", {Reply::ok(info)});
    } else if (fault == QLatin1String("unsigned")) {
        http.script("/vadev.inf", {Reply::ok(info)});
        // The signature file exists but is empty.
        http.script("/vadev.inf.minisig", {Reply::ok("")});
    } else if (fault == QLatin1String("tampered file")) {
        // The body differs from the signed one only in its date, while the signature is the
        // original's.
        http.script("/vadev.inf", {Reply::ok("#date=09/18/2010\r\n#url=http://h/vadev\r\n")});
        http.script("/vadev.inf.minisig", {Reply::ok(signature)});
    } else if (fault == QLatin1String("tampered signature")) {
        QByteArray bad = signature;
        // Flips one character ten bytes past the first newline, A to B or anything else to A, so
        // the byte always changes and the length stays the same.
        bad[bad.indexOf('\n') + 10] = bad[bad.indexOf('\n') + 10] == 'A' ? 'B' : 'A';
        http.script("/vadev.inf", {Reply::ok(info)});
        http.script("/vadev.inf.minisig", {Reply::ok(bad)});
    } else if (fault == QLatin1String("other key")) {
        http.script("/vadev.inf", {Reply::ok(info)});
        // A well-formed signature, but made by a separate ReleaseSigner instead of the server's
        // signer.
        http.script("/vadev.inf.minisig", {Reply::ok(vadev::test::ReleaseSigner().sign(info))});
    } else if (fault == QLatin1String("no server")) {
        upgrader->SetInfoFileURL(deadAddress());
    } else if (fault.startsWith(QLatin1String("endless"))) {
        // A body without end is refused once it passes what any information file needs.
        Reply endless;
        endless.endlessBody = true;
        // The drip pacing with these arguments keeps the body coming past the size limit the check
        // enforces.
        endless.drip(65536, 1);
        const bool ofFile = fault == QLatin1String("endless file");
        // Only one of the two downloads is endless. The other is served correctly, so the refusal
        // can only come from the size limit.
        http.script("/vadev.inf", {ofFile ? endless : Reply::ok(info)});
        http.script("/vadev.inf.minisig", {ofFile ? Reply::ok(signature) : endless});
    }
    // The extra bits are added to the current flags, and the defaults stay set.
    upgrader->SetShowMessages(upgrader->ShowMessages() | extraFlags);
    upgrader->CheckForUpgrade();
    QVERIFY(waitEnded());
    // Exactly one event: a refused file must not also produce begin or any second ending.
    QCOMPARE(outcome.events, QStringList{event});
    QCOMPARE(user->questions, 0);
    if (shown.isEmpty()) {
        // On failure the text of the dialog that was shown is printed.
        QVERIFY2(fx->dialogs->shown.isEmpty(), qPrintable(fx->dialogs->lastText()));
    } else {
        QCOMPARE(fx->dialogs->shown.size(), 1);
        QVERIFY2(fx->dialogs->lastText().startsWith(shown), qPrintable(fx->dialogs->lastText()));
        QVERIFY(fx->dialogs->shown.first().request.icon == MsgIcon::Critical);
    }
}

void TestUpgrader::secondCheckDuringCheckStartsNothing()
{
    // The body comes out slowly in small pieces, so the check is still running when the next calls
    // below arrive.
    server->server.script("/vadev.inf", {Reply::ok("#date=09/16/2010\r\n").drip(4, 100)});
    server->server.script("/vadev.inf.minisig", {Reply::ok(server->signer.sign("#date=09/16/2010\r\n"))});
    upgrader->CheckForUpgrade();
    QVERIFY(upgrader->Busy());
    // Both the manual and the activation entry points must be ignored while Busy, and infoRequests
    // staying 1 confirms that no second download started.
    upgrader->CheckForUpgrade();
    upgrader->CheckForUpgradeOnActivation();
    QVERIFY(waitEnded());
    QCOMPARE(outcome.events, QStringList{QStringLiteral("noupdate")});
    QCOMPARE(server->infoRequests(), 1);
}

void TestUpgrader::redirectOpensFirstAddress()
{
    // The info file is newer and carries a method key and two addresses. The check must open only
    // url1 after the user agrees.
    server->publishInfo("#date=09/17/2010\r\n#method=2\r\n#url1=https://www.zenlo.example/new\r\n"
                        "#url2=https://www.zenlo.example/other\r\n");
    upgrader->CheckForUpgrade();
    // Waiting on either list means a wrongly started program also ends the wait, and the
    // comparisons below then fail.
    QVERIFY(QTest::qWaitFor([&] { return !fx->shell->urls.isEmpty() || !fx->shell->started.isEmpty(); }, 10000));
    QCOMPARE(user->questions, 1);
    // Through the desktop's own opener, never a program of our choosing.
    QCOMPARE(fx->shell->urls, QList<QUrl>{QUrl(QStringLiteral("https://www.zenlo.example/new"))});
    QVERIFY(fx->shell->started.isEmpty());
    // A short pause so that any late extra request would have reached the server before the count.
    QTest::qWait(100);
    QCOMPARE(server->server.requests().size(), 2); // the information file and its signature, nothing else
    // After the address is opened, nothing of the check remains running.
    QVERIFY(!upgrader->CheckRule().running());
}

// A password goes only to the update address's own host, and only over HTTPS.
void TestUpgrader::credentialsOnlyToOwnHostOverHttps_data()
{
    QTest::addColumn<QString>("updateAddress");
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<bool>("asked");
    QTest::newRow("own host, https") << "https://update.zenlo.example/vadev.inf"
                                     << "https://update.zenlo.example/files/vadev" << true;
    // Scheme and host are compared without regard to case.
    QTest::newRow("own host in capitals") << "https://update.zenlo.example/vadev.inf"
                                          << "HTTPS://UPDATE.ZENLO.EXAMPLE/vadev.inf" << true;
    QTest::newRow("own host, plain http") << "https://update.zenlo.example/vadev.inf"
                                          << "http://update.zenlo.example/vadev.inf" << false;
    QTest::newRow("another host") << "https://update.zenlo.example/vadev.inf"
                                  << "https://mirror.example/vadev.inf" << false;
    // A host that merely ends with the update host's name is a different host.
    QTest::newRow("a host that only ends like ours") << "https://update.zenlo.example/vadev.inf"
                                                     << "https://evilupdate.zenlo.example/vadev.inf" << false;
    // When the update address itself is plain http, even an identical challenge address gets no
    // credentials.
    QTest::newRow("update address over plain http") << "http://update.zenlo.example/vadev.inf"
                                                    << "http://update.zenlo.example/vadev.inf" << false;
}

void TestUpgrader::credentialsOnlyToOwnHostOverHttps()
{
    QFETCH(QString, updateAddress);
    QFETCH(QString, challenge);
    QFETCH(bool, asked);
    upgrader->SetInfoFileURL(updateAddress);
    // Decided from the info file URL and the challenge address alone, so no request is made here.
    QCOMPARE(upgrader->CredentialsMayGoTo(challenge), asked);
}

// Over HTTPS to the update address's own host a 401 opens the password window, and the request goes again
// with what was typed.
void TestUpgrader::passwordWindowRepeatsRequest()
{
    useHttpsServer();
    const QByteArray info = "#date=09/16/2010\r\n";
    // Until the credentials come: the HTTP layer may try once more without them before it sends them.
    const Reply challenge = Reply::withStatus(401, "who?").header("WWW-Authenticate", "Basic realm=\"Releases\"");
    // Scripted replies are served in order to successive requests: two challenges, then the file.
    server->server.script("/vadev.inf", {challenge, challenge, Reply::ok(info)});
    server->server.script("/vadev.inf.minisig", {Reply::ok(server->signer.sign(info))});
    user->username = QStringLiteral("buyer");
    user->password = QStringLiteral("s3cret");
    upgrader->CheckForUpgrade();
    QVERIFY(waitEnded());
    // The file's date equals the version date, so after the password the check ends as noupdate.
    QCOMPARE(outcome.events.join(QLatin1Char(' ')), QStringLiteral("password noupdate"));
    QCOMPARE(outcome.realm, QStringLiteral("Releases"));
    QCOMPARE(user->passwordWindows, 1);
    QCOMPARE(user->lastPasswordUser, QString());
    // The upgrader keeps the user name typed in the password window.
    QCOMPARE(upgrader->HTTPUsername(), QStringLiteral("buyer"));
    QByteArrayList sent;
    // Collects the authorization header of every info request. At least one must carry Basic and
    // the Base64 of user:password.
    for (const auto &request : server->server.requests())
        if (request.target == "/vadev.inf")
            sent << request.headers.value("authorization");
    QVERIFY2(sent.contains("Basic " + QByteArray("buyer:s3cret").toBase64()), sent.join(", ").constData());
}

void TestUpgrader::cancelledPasswordAborts()
{
    useHttpsServer();
    // A single challenge. After the cancel, no second request may follow.
    server->server.script("/vadev.inf", {Reply::withStatus(401).header("WWW-Authenticate", "Basic realm=\"r\"")});
    user->cancelPassword = true;
    upgrader->CheckForUpgrade();
    QVERIFY(waitEnded());
    QCOMPARE(outcome.events.join(QLatin1Char(' ')), QStringLiteral("password aborted"));
    QVERIFY(upgrader->Aborted());
    // One request: a cancelled password window aborts the check without retrying.
    QCOMPARE(server->infoRequests(), 1);
}

// Over plain http a 401 opens no password window and sends no password: it is the missing file it is.
void TestUpgrader::noPasswordOverPlainHttp()
{
    // The same challenge as over HTTPS, but from the plain http server.
    const Reply challenge = Reply::withStatus(401, "who?").header("WWW-Authenticate", "Basic realm=\"Releases\"");
    server->server.script("/vadev.inf", {challenge});
    user->username = QStringLiteral("buyer");
    user->password = QStringLiteral("s3cret");
    upgrader->CheckForUpgrade();
    QVERIFY(waitEnded());
    // Read as a missing info file: noinfo, and never password.
    QCOMPARE(outcome.events, QStringList{QStringLiteral("noinfo")});
    QCOMPARE(user->passwordWindows, 0);
    for (const auto &request : server->server.requests())
        QVERIFY(!request.headers.contains("authorization"));
    QCOMPARE(server->infoRequests(), 1);
}

// Closing the question activates the main window again; the activation must not ask again.
void TestUpgrader::laterIsNotAskedAgain()
{
    // A newer release with one file, for the main window's own upgrader to find.
    server->publishRelease("09/17/2010", {{"url", QStringLiteral("vadev"), "new program"}});
    upgrader.reset();
    // Read while TMainForm is being constructed, then unset so that later tests do not inherit it.
    qputenv("VADEV_UPDATE_URL", server->infoUrl().toUtf8());
    auto form = std::make_unique<TMainForm>();
    qunsetenv("VADEV_UPDATE_URL");
    TupSelfUpgrader &mainUpgrader = form->upSelfUpgrader1();
    QCOMPARE(mainUpgrader.InfoFileURL(), server->infoUrl());
    // The release date is the build's own (VADEV_RELEASE_DATE).
    QCOMPARE(mainUpgrader.VersionDate(), QString::fromLatin1(build::releaseDate));
    // The same flag value that a freshly made upgrader has in settingsAndRestartMarker.
    QCOMPARE(mainUpgrader.ShowMessages(), 75);
    mainUpgrader.SetProgramPath(fx->path(QStringLiteral("vadev")));
    // The user answers no, so the check ends as later.
    user->upgrade = false;
    // The first activation starts the check and waits for the question and the rule's end. The
    // next three, 300 ms apart, must ask nothing and fetch nothing.
    for (int activation = 0; activation < 4; ++activation) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form.get(), &activate);
        // qWait(0) only processes pending events before the wait below.
        QTest::qWait(activation == 0 ? 0 : 300);
        if (activation == 0)
            QVERIFY(
                QTest::qWaitFor([&] { return user->questions == 1 && !mainUpgrader.CheckRule().running(); }, 10000));
    }
    QCOMPARE(user->questions, 1);
    QCOMPARE(server->infoRequests(), 1);
    QVERIFY(user->lastQuestion.contains(QStringLiteral("was released")));
}

void TestUpgrader::unreachableIsRetriedAfterHalfAnHour()
{
    upgrader->SetInfoFileURL(deadAddress());
    // The dead address makes this first check end as unreachable.
    upgrader->CheckForUpgradeOnActivation();
    QVERIFY(waitEnded());
    outcome.events.clear();
    // An immediate second activation starts nothing.
    upgrader->CheckForUpgradeOnActivation();
    QTest::qWait(200);
    QVERIFY(outcome.events.isEmpty());
    // 29 minutes after the failure, still short of the half hour, so still nothing.
    fx->clock->at = fx->clock->at.addSecs(29 * 60);
    upgrader->CheckForUpgradeOnActivation();
    QTest::qWait(200);
    QVERIFY(outcome.events.isEmpty());
    // One more minute makes 30 minutes, and the retry is due. The server is reachable now.
    fx->clock->at = fx->clock->at.addSecs(60);
    upgrader->SetInfoFileURL(server->infoUrl());
    server->publishInfo("#date=09/16/2010\r\n");
    upgrader->CheckForUpgradeOnActivation();
    QVERIFY(waitEnded());
    QCOMPARE(outcome.events, QStringList{QStringLiteral("noupdate")});
    outcome.events.clear();
    // A day later, after a reachable outcome, activation starts no check again in this run.
    fx->clock->at = fx->clock->at.addDays(1);
    upgrader->CheckForUpgradeOnActivation();
    QTest::qWait(200);
    QVERIFY(outcome.events.isEmpty()); // decided for this run
}

// A silent check that cannot reach the server starts the timer again; any other outcome stops it for the run.
void TestUpgrader::autoCheckRetriesOnlyUnreachable()
{
    upgrader->SetInfoFileURL(deadAddress());
    // Unreachable and no-update messages are enabled here, to show that a silent check still shows
    // neither.
    upgrader->SetShowMessages(upgrader->ShowMessages() | mHostUnreachable | mNoUpdateAvailable);
    // Reports the machine as online, so the automatic check does not wait for the network.
    upgrader->OnlineProbe = [] { return true; };
    upgrader->SetAutoCheckInterval(20);
    // Turning automatic checking on starts its timer, whose first check is the unreachable one
    // waited for below.
    upgrader->SetAutoCheck(true);
    QVERIFY(upgrader->AutoCheckTimerActive());
    QVERIFY(waitEnded());
    QVERIFY(upgrader->SilentCheck());
    QVERIFY(fx->dialogs->shown.isEmpty()); // silent: no "host unreachable"
    QVERIFY(!upgrader->AutoCheckRunning());
    // After the unreachable outcome the timer runs again for a retry.
    QVERIFY(upgrader->AutoCheckTimerActive());

    upgrader->SetInfoFileURL(server->infoUrl());
    server->publishInfo("#date=09/16/2010\r\n");
    outcome.events.clear();
    // The timer's retry reaches the server this time and ends as noupdate.
    QVERIFY(QTest::qWaitFor([&] { return outcome.events.contains(QStringLiteral("noupdate")); }, 10000));
    QVERIFY(upgrader->AutoCheckRunning());
    // After a reachable outcome the timer stays stopped.
    QVERIFY(!upgrader->AutoCheckTimerActive());
    QVERIFY(fx->dialogs->shown.isEmpty()); // slot 24 never in a silent check
}

// What earlier upgrades left is removed at start-up, without following a link and without touching what
// belongs to nobody but another account.
void TestUpgrader::constructionRemovesLeftSwapProgram()
{
    // Construction is where the cleanup happens, so the upgrader is destroyed before the leftovers
    // are planted and remade after.
    upgrader.reset();
    const QDir temp(QDir::tempPath());
    // Lies outside the temp folder. Its single file must survive with its content unchanged.
    const QString victims = fx->path(QStringLiteral("victims"));
    QVERIFY(QDir().mkpath(victims));
    const QString victim = QDir(victims).filePath(QStringLiteral("precious"));
    QFile precious(victim);
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("precious") == 8);
    precious.close();
    // True only when the file opens and every byte is written.
    auto plant = [](const QString &path, const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    auto privateFolder = [&](const QString &name, QFile::Permissions mode) {
        const QString path = temp.filePath(name);
        // Yields an empty path when the folder cannot be made or given the mode.
        return QDir().mkpath(path) && QFile::setPermissions(path, mode) ? path : QString();
    };
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The old fixed name as a file of ours, and as a link.
    QVERIFY(plant(temp.filePath(QStringLiteral("Upgrader3.exe")), "old swap program"));
    // An owner-only folder with the swap prefix, holding a program and a link to the victim file.
    // The whole folder goes, and the link goes without its target.
    const QString left = privateFolder(QStringLiteral(".vadev-swap-left01"), ownerOnly);
    QVERIFY(plant(QDir(left).filePath(QStringLiteral("Upgrader3.exe")), "left swap program"));
    QVERIFY(QFile::link(victim, QDir(left).filePath(QStringLiteral("link"))));
    // A link with the prefix that points at the victims folder. It stays, and nothing inside it is
    // removed.
    QVERIFY(QFile::link(victims, temp.filePath(QStringLiteral(".vadev-swap-link01"))));
    // Others may read and enter this folder, so it and its file are kept.
    const QString open =
        privateFolder(QStringLiteral(".vadev-swap-open01"), ownerOnly | QFile::ReadOther | QFile::ExeOther);
    QVERIFY(plant(QDir(open).filePath(QStringLiteral("kept")), "not ours to judge"));

    makeUpgrader();
    QVERIFY(!QFile::exists(temp.filePath(QStringLiteral("Upgrader3.exe"))));
    QVERIFY(!QFileInfo::exists(left));
    QCOMPARE(QFile::symLinkTarget(temp.filePath(QStringLiteral(".vadev-swap-link01"))), victims);
    QVERIFY(QFile::exists(QDir(open).filePath(QStringLiteral("kept"))));
    QCOMPARE(QDir(victims).entryList(QDir::Files), QStringList{QStringLiteral("precious")});

    // A link at the old name is not ours to remove, and what it points to stays.
    upgrader.reset();
    // A link now sits at the old name. It must remain a link after construction, and the victim
    // must keep its bytes.
    QVERIFY(QFile::link(victim, temp.filePath(QStringLiteral("Upgrader3.exe"))));
    makeUpgrader();
    QVERIFY(QFileInfo(temp.filePath(QStringLiteral("Upgrader3.exe"))).isSymLink());
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("precious"));
}

void TestUpgrader::settingsAndRestartMarker()
{
    // A fresh upgrader shows the defaults. The version date is the fixture clock's date, as the
    // comment below says.
    TupSelfUpgrader fresh;
    QCOMPARE(fresh.InfoFileURL(), QStringLiteral("http://"));
    QCOMPARE(fresh.VersionDate(), QStringLiteral("09/16/2010")); // the fixture's clock
    QCOMPARE(fresh.ShowMessages(), 75);
    QCOMPARE(fresh.RestartParams(), QStringLiteral("/afterupgrade"));
    QVERIFY(fresh.HideTargetFile());
    QVERIFY(!fresh.AutoCheck());
    // An empty value is stored as a single space.
    fresh.SetRestartParams(QString());
    QCOMPARE(fresh.RestartParams(), QStringLiteral(" "));

    fresh.SetRestartParams(QStringLiteral("/afterupgrade"));
    int restarts = 0;
    fresh.OnAfterRestart = [&](TupSelfUpgrader *) { ++restarts; };
    // The marker is matched case-sensitively, and only as the argument right after the program
    // name. Missing, in capitals or in third place, it triggers no restart.
    fresh.Loaded({QStringLiteral("vadev"), QStringLiteral("/AFTERUPGRADE")});
    fresh.Loaded({QStringLiteral("vadev")});
    fresh.Loaded({QStringLiteral("vadev"), QStringLiteral("x"), QStringLiteral("/afterupgrade")});
    QCOMPARE(restarts, 0);
    fresh.Loaded({QStringLiteral("vadev"), QStringLiteral("/afterupgrade")});
    QCOMPARE(restarts, 1);
}

// Creates the application object whose event loop qWaitFor and qWait drive.
QTEST_MAIN(TestUpgrader)
#include "test_upgrader.moc"
