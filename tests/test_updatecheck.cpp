/*
 * Tests for the update window: a loopback HTTPS server stands in for the site, Check shows the
 * window and clicks Button1, and each test then reads the message boxes, labels, files written to
 * the data folder and the requests the server recorded. UpdateTest sets up the forms, and Use
 * points the form's HTTP client at a server; SetReply must come before Check, because Check has
 * finished the whole transfer by the time it returns. Body, Status, Peer and Held build the
 * server's replies, and WhenRequested runs test code at the moment a request arrives, while the
 * transfer is still in progress.
 */
#include "extras/updatecheck.h"
#include "extras/versionfile.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"
#include "platform/sysutils.h"
#include "tests/support/harness.h"
#include "tests/support/https_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <cstdio>
#include <sys/stat.h>
#include <QWidget>

namespace {
// Box text for a first line that matches the program's version: only the rows "25" and "25\r\n"
// expect it.
const QString kLatest = QStringLiteral("You are using the latest Version! No need to update.");
// Second box of a successful check, shown once the installer has been written.
const QString kComplete =
    QStringLiteral("Download complete! Please run setupTnfy.exe in your Tarnfly directory to update.");

// Box text that announces a newer version and comes before the download; v is the first line as
// the box shows it, which may be clipped, as in Newer(Clipped(zeros)).
QString Newer(const QString& v)
{
    return QStringLiteral("Newer Version found (Version: ") + v + QStringLiteral(") Continue to download.");
}

// A 200-style reply with the given body and extra header lines; every other field keeps TlsReply's
// defaults.
TlsReply Body(const QByteArray& body, QList<QByteArray> headers = {})
{
    TlsReply r;
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

// A reply with its own status line and a fixed HTML body, used to show that a failing status saves
// nothing from that body.
TlsReply Status(const QByteArray& statusLine, QList<QByteArray> headers = {})
{
    TlsReply r;
    r.statusLine = statusLine;
    r.headers = std::move(headers);
    r.body = "<html>no</html>";
    return r;
}

// A reply whose body is generated and whose peer behaves as told; the rows expect CloseMidBody to
// stop halfway, so 4000 bytes leave "2000 bytes remaining" and 900000 leave 450000.
TlsReply Peer(TlsReply::Peer peer, qint64 size = 4000)
{
    TlsReply r;
    r.peer = peer;
    r.generatedSize = size;
    return r;
}

// The exact header lines a request must carry, in order, because rows compare whole lists; the
// Cookie line is added only when a cookie string is given.
QList<QByteArray> Head(const QByteArray& requestLine, quint16 port, const QByteArray& cookie = {})
{
    QList<QByteArray> h{requestLine, "Content-Type: text/html", "Host: localhost:" + QByteArray::number(port),
                        "Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
    if (!cookie.isEmpty())
        h.append("Cookie: " + cookie);
    return h;
}

// Runs `f` on the GUI thread (inside the running transfer) once the server
// has the request for `path` in hand, then lets the server answer it if the
// reply is held.
void WhenRequested(LoopbackHttpsServer& server, const QByteArray& path, std::function<void()> f)
{
    // Callbacks queued to this object run on its thread, and Check keeps that thread's event loop
    // turning, so f runs in the middle of the transfer.
    QObject* gui = Autoupdate->Handle();
    // The lambda keeps a reference to server, so the server must outlive every request it can
    // still receive.
    server.OnRequest([&server, gui, path, f](const QByteArray& p) {
        // Requests for other paths pass through untouched, and their held replies are never
        // released here.
        if (p != path)
            return;
        QMetaObject::invokeMethod(
            gui,
            [&server, f] {
                // f runs first and Release comes after it, so a held reply is sent only once f has
                // seen the state the window was in during the request.
                f();
                server.Release();
            },
            Qt::QueuedConnection);
    });
}

TlsReply Held(TlsReply r)
{
    // A held reply waits until Release, which WhenRequested calls; a held reply with no
    // WhenRequested hook would never be sent.
    r.held = true;
    return r;
}

// The line as the window shows it when it is too long to show whole.
QString Clipped(const QString& line)
{
    // For example, 65536 nines become 64 nines followed by the ellipsis.
    return line.left(64) + QChar(0x2026);
}
}  // namespace

class UpdateTest : public AppTest {
protected:
    // Boxes are cleared last, so messages left from setting up the sample data and forms do not
    // count against a test.
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData();
        CreateForms();
        boxes.clear();
    }

    void Use(const LoopbackHttpsServer& s)
    {
        // Only the site URL and the CA file change here; tests that use several servers set these
        // fields, and the timeouts, themselves.
        Autoupdate->SiteUrl = s.BaseUrl();
        Autoupdate->IdHTTP1->CaFile = s.CaFile();
    }

    void Check()
    {
        // The window is shown before the click, so the check runs with a visible window, as it
        // would for a user.
        Autoupdate->Show();
        Autoupdate->Button1->Click();
    }

    // Label2 after a check: the fixed words whole, the line as much of it as
    // fits the label's width, cut with an ellipsis.
    static void ExpectVersionLine(const QString& line)
    {
        // The fixed words include the program's version 25.
        const QString head = QStringLiteral("Your Version: 25 Latest Version: ");
        const QString caption = Autoupdate->Label2->Caption();
        const QFontMetrics metrics(Autoupdate->Label2->Widget()->font());
        // The caption must never be wider than the label, whether or not it was cut.
        EXPECT_LE(metrics.horizontalAdvance(caption), Autoupdate->Label2->Width()) << caption.toStdString();
        // If head and line fit together, the caption must be exactly that text; only otherwise is
        // a cut expected.
        if (metrics.horizontalAdvance(head + line) <= Autoupdate->Label2->Width()) {
            EXPECT_EQ(caption, head + line);
            return;
        }
        ASSERT_TRUE(caption.startsWith(head)) << caption.toStdString();
        ASSERT_TRUE(caption.endsWith(QChar(0x2026))) << caption.toStdString();
        // The part between head and ellipsis must be the start of the line: chopped(1) drops the
        // ellipsis, so "X: 99…" asks that the line begin with "99".
        EXPECT_TRUE(line.startsWith(caption.mid(head.size()).chopped(1))) << caption.toStdString();
    }

    // Anything a transfer left beside its two files.
    QStringList Leftovers() const
    {
        QStringList out;
        // Hidden entries are listed too; any name containing "version" or "setupTnfy" other than
        // the two final file names counts as left over.
        for (const QString& n : QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if ((n.contains(QLatin1String("version")) || n.contains(QLatin1String("setupTnfy"))) &&
                n != QLatin1String("version.txt") && n != QLatin1String("setupTnfy.exe"))
                out << n;
        return out;
    }
};

// One version: what the windows show and what the check compares.
TEST_F(UpdateTest, OneVersionIsShownAndCompared)
{
    const QString text = appinfo::VersionText();
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(Form1->ProgramVersion, 25);
    // Removing the dot from "2.5" must give the same 25 that the check compares, so the window's
    // text and the compared number cannot drift apart.
    EXPECT_EQ(QString(text).remove(QLatin1Char('.')), QString::number(Form1->ProgramVersion));
    EXPECT_EQ(Form1->Label8->Caption(), "Tarnfly Version: " + text);
    EXPECT_EQ(Autoupdate->Label2->Caption(), QStringLiteral("Your Version: %1 Latest Version:").arg(Form1->ProgramVersion));
}

TEST_F(UpdateTest, WindowAtCreation)
{
    TAutoupdate* w = Autoupdate;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(w->Caption(), "Autoupdate");
    EXPECT_EQ(w->ClientWidth(), 218);
    EXPECT_EQ(w->ClientHeight(), 166);
    EXPECT_TRUE(w->Handle()->windowFlags() & Qt::Tool);
    EXPECT_EQ(w->Color(), clWindowColour);
    EXPECT_EQ(w->Label1->Widget()->palette().color(QPalette::Window), ToQColor(clWindowColour));
    EXPECT_TRUE(w->Label1->Widget()->autoFillBackground());

    struct Place {
        TControl* c;
        int l, t, wd, h;
    };
    // Memo1 sits at left 216 with width 65, so it reaches x 281, past the client width of 218; it
    // is also hidden (checked below).
    for (const Place& p : {Place{w->Label3, 24, 8, 177, 13}, Place{w->ProgressBar1, 24, 24, 177, 17},
                           Place{w->Label1, 24, 48, 177, 13}, Place{w->Label2, 16, 64, 185, 17},
                           Place{w->Button1, 16, 104, 185, 25}, Place{w->Button2, 16, 136, 185, 25},
                           Place{w->Memo1, 216, 64, 65, 25}}) {
        SCOPED_TRACE(p.c->Name().toStdString());
        EXPECT_EQ(p.c->Left(), p.l);
        EXPECT_EQ(p.c->Top(), p.t);
        EXPECT_EQ(p.c->Width(), p.wd);
        EXPECT_EQ(p.c->Height(), p.h);
    }
    EXPECT_EQ(w->Label3->Caption(), "0%");
    EXPECT_EQ(w->Label1->Caption(), "Click the update button!");
    EXPECT_EQ(w->Label2->Caption(), "Your Version: 25 Latest Version:");
    for (TLabel* l : {w->Label1, w->Label2, w->Label3}) {
        EXPECT_EQ(l->Widget()->palette().color(QPalette::WindowText), ToQColor(clWhite));
        EXPECT_TRUE(static_cast<QLabel*>(l->Widget())->alignment() & Qt::AlignHCenter);
    }
    EXPECT_EQ(w->Button1->Caption(), "Check for Updates");
    EXPECT_EQ(w->Button2->Caption(), "Exit");
    EXPECT_EQ(w->ProgressBar1->Position(), 0);
    EXPECT_EQ(w->ProgressBar1->Max(), 100);
    EXPECT_FALSE(w->Memo1->Visible());
    EXPECT_EQ(w->Memo1->Lines(), QStringList{"Memo1"});
    EXPECT_TRUE(appinfo::MakerUrl().startsWith("https://"));
    EXPECT_EQ(w->SiteUrl, appinfo::MakerUrl());

    // Exit only hides the window; the form itself stays, because later tests use Autoupdate again.
    w->Show();
    w->Button2->Click();
    EXPECT_FALSE(w->Visible());
}

TEST_F(UpdateTest, VersionFileDecidesBetweenMessageDownloadAndError)
{
    LoopbackHttpsServer server;
    Use(server);
    // The installer reply is the same for every row; only rows that expect two boxes should
    // download it.
    server.SetReply("/protect/setupTnfy.exe", Body("installer bytes"));
    const QString latest = kLatest;
    const QString complete = kComplete;
    // The expected error text quotes the line as shown, including any clipping.
    auto invalid = [](const QString& line) { return QStringLiteral("'%1' is not a valid integer value.").arg(line); };
    struct Row {
        QByteArray file;
        QString line;  // line 0 as Label2 shows it
        std::vector<QString> boxes;
    };
    // Beyond int32 and followed by words, so it is invalid; at 55 characters it stays under the 64
    // kept by Clipped, so the box quotes it whole.
    const QString wide = QStringLiteral("99999999999999999999 is the newest version of them all");
    // Long first lines are judged whole and shown clipped.
    const QString nines(65536, QLatin1Char('9'));
    // 200 zeros and then 26 still count as 26, so this counts as newer; only what is shown is
    // clipped.
    const QString zeros = QString(200, QLatin1Char('0')) + QStringLiteral("26");
    const QString words = QStringLiteral("26 ").repeated(1000);
    // 4 + 65532 = 65536 bytes, exactly the cap; the over-the-cap test sends 65537.
    const QByteArray fullRest = "26\r\n" + QByteArray(65536 - 4, 'x');
    // Rows with no boxes expect silence: 24 and -26, and also 025 and " 25", which are not the
    // exact text 25. A trailing space, a dot, a hex prefix, an empty first line (also after a
    // leading CRLF) and 2147483648 (past int32) are errors.
    const std::vector<Row> rows = {
        {"25", "25", {latest}},
        {"25\r\n", "25", {latest}},
        {"26", "26", {Newer("26"), complete}},
        {"26\r\n27\r\nnotes\r\n", "26", {Newer("26"), complete}},
        {"26\rx", "26", {Newer("26"), complete}},
        {"26\nx", "26", {Newer("26"), complete}},
        {"+26", "+26", {Newer("+26"), complete}},
        {"2147483647", "2147483647", {Newer("2147483647"), complete}},
        {"24", "24", {}},
        {"025", "025", {}},
        {" 25", " 25", {}},
        {"-26", "-26", {}},
        {"26 ", "26 ", {invalid("26 ")}},
        {"2.6", "2.6", {invalid("2.6")}},
        {"abc", "abc", {invalid("abc")}},
        {"", "", {invalid("")}},
        {"\r\n26", "", {invalid("")}},
        {"$1A", "$1A", {invalid("$1A")}},
        {"0x1A", "0x1A", {invalid("0x1A")}},
        {"2147483648", "2147483648", {invalid("2147483648")}},
        // A first line wider than the hidden memo is taken whole.
        {wide.toLatin1() + "\r\n", wide, {invalid(wide)}},
        {nines.toLatin1(), Clipped(nines), {invalid(Clipped(nines))}},
        {zeros.toLatin1() + "\n", Clipped(zeros), {Newer(Clipped(zeros)), complete}},
        {words.toLatin1() + "\r\n27", Clipped(words), {invalid(Clipped(words))}},
        // A file of the largest size taken: its first line is all that counts.
        {fullRest, "26", {Newer("26"), complete}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        server.SetReply("/version.txt", Body(row.file));
        // The old installer is removed before each row, so the check below sees only this row's
        // download.
        Remove("setupTnfy.exe");
        boxes.clear();
        Check();
        EXPECT_EQ(BoxTexts(), row.boxes);
        ExpectVersionLine(row.line);
        // version.txt is saved byte for byte in every row, including rows whose first line is
        // rejected.
        EXPECT_EQ(ReadFile("version.txt"), row.file);
        // An installer appears only when the row expects both the newer-version box and the
        // completion box.
        EXPECT_EQ(ReadFile("setupTnfy.exe"), row.boxes.size() == 2 ? QByteArray("installer bytes") : QByteArray());
        // The button is enabled again after every outcome: a message, a download or an error.
        EXPECT_TRUE(Autoupdate->Button1->Widget()->isEnabled());
    }
}

TEST_F(UpdateTest, ProgressDisplay)
{
    TAutoupdate* w = Autoupdate;
    struct Row {
        qint64 count, total;
        QString label1;
        int bar;
        QString label3;
    };
    // Kilobytes are truncated count/1024 and the percentage is truncated count*100/total: 700000
    // gives 683 kB, and 46.67 gives 46. 500 of 500 shows 0 kB yet 100%.
    const std::vector<Row> rows = {
        {700000, 1500000, "Download (683 kB of 1464 kB)", 46, "46%"},
        {0, 1500000, "Download (0 kB of 1464 kB)", 0, "0%"},
        {1500000, 1500000, "Download (1464 kB of 1464 kB)", 100, "100%"},
        {500, 500, "Download (0 kB of 0 kB)", 100, "100%"},
        // Over the total the bar stays full.
        {3000, 1000, "Download (2 kB of 0 kB)", 100, "100%"},
        {qint64(5) << 30, qint64(6) << 30, "Download (5242880 kB of 6291456 kB)", 83, "83%"},
        // No announced length: kilobytes only, bar and percentage as they were.
        {5000, -1, "Download (4 kB)", 83, "83%"},
        {0, -1, "Download (0 kB)", 83, "83%"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label1.toStdString());
        w->ShowProgress(r.count, r.total);
        EXPECT_EQ(w->Label1->Caption(), r.label1);
        EXPECT_EQ(w->ProgressBar1->Position(), r.bar);
        EXPECT_EQ(w->Label3->Caption(), r.label3);
    }
}

TEST_F(UpdateTest, DownloadReportsProgressAndCompletes)
{
    LoopbackHttpsServer server;
    Use(server);
    server.SetReply("/version.txt", Body("26\r\n"));
    TlsReply installer;
    // 3,000,000 bytes show as 2929 kB (2929.7 truncated).
    installer.generatedSize = 3'000'000;
    server.SetReply("/protect/setupTnfy.exe", installer);

    // What the display showed when the newer-version message opened.
    QString label1AtMessage, label3AtMessage;
    // The newer-version box opens after the version file arrives, so the display then shows that
    // 4-byte file: 0 kB of 0 kB at 100%.
    whileOpen = [&](const dialogs::Request& r) {
        if (r.text == Newer("26")) {
            label1AtMessage = Autoupdate->Label1->Caption();
            label3AtMessage = Autoupdate->Label3->Caption();
        }
    };
    std::vector<qint64> counts;
    // The form's own handler is kept and called, so the display still updates while counts are
    // recorded.
    auto work = Autoupdate->IdHTTP1->OnWork;
    Autoupdate->IdHTTP1->OnWork = [&](qint64 c) {
        counts.push_back(c);
        work(c);
    };
    Check();
    EXPECT_EQ(label1AtMessage, "Download (0 kB of 0 kB)");
    EXPECT_EQ(label3AtMessage, "100%");
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), kComplete}));
    EXPECT_EQ(Autoupdate->Label1->Caption(), "Download (2929 kB of 2929 kB)");
    EXPECT_EQ(Autoupdate->ProgressBar1->Position(), 100);
    EXPECT_EQ(Autoupdate->Label3->Caption(), "100%");
    EXPECT_EQ(ReadFile("setupTnfy.exe"), LoopbackHttpsServer::Pattern(3'000'000));
    // Each transfer counts its body from 0: the version file, then the installer.
    ASSERT_GE(counts.size(), 2u);
    // The first report is the whole 4-byte version file; the reports after it are the installer's
    // and never fall back.
    EXPECT_EQ(counts.front(), 4);
    EXPECT_TRUE(std::is_sorted(counts.begin() + 1, counts.end()));
    EXPECT_EQ(counts.back(), 3'000'000);
    // A successful download leaves nothing beside the two files.
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(UpdateTest, BodyWithoutLengthLeavesBarAlone)
{
    LoopbackHttpsServer server;
    Use(server);
    TlsReply version = Body("26");
    // Neither reply announces its length, so ShowProgress gets no total.
    version.announceLength = false;
    TlsReply installer;
    installer.generatedSize = 5000;
    installer.announceLength = false;
    server.SetReply("/version.txt", version);
    server.SetReply("/protect/setupTnfy.exe", installer);
    Check();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), kComplete}));
    EXPECT_EQ(Autoupdate->Label1->Caption(), "Download (4 kB)");
    // The form is fresh from SetUp and the bar was never set, so it stays at 0 and the label shows
    // only kilobytes.
    EXPECT_EQ(Autoupdate->ProgressBar1->Position(), 0);
    EXPECT_EQ(Autoupdate->Label3->Caption(), "0%");
    EXPECT_EQ(ReadFile("setupTnfy.exe"), LoopbackHttpsServer::Pattern(5000));
}

TEST_F(UpdateTest, RequestsCarryTheirHeadersAndCookiesGoBack)
{
    LoopbackHttpsServer server;
    Use(server);
    // Of these, sid, deep and later should reach /protect/setupTnfy.exe. elsewhere has another
    // path and foreign another domain, and gone and old are already expired.
    server.SetReply("/version.txt", Body("26", {"Set-Cookie: sid=abc", "Set-Cookie: deep=1; Path=/protect",
                                                "Set-Cookie: elsewhere=1; Path=/other",
                                                "Set-Cookie: foreign=1; Domain=other.example",
                                                "Set-Cookie: gone=1; Max-Age=0",
                                                "Set-Cookie: old=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
                                                "Set-Cookie: later=2; Expires=Fri, 01 Jan 2100 00:00:00 GMT"}));
    // With Path=/ this replaces the sid=abc set by the version reply, whose default path also
    // covers the root.
    server.SetReply("/protect/setupTnfy.exe", Body("setup", {"Set-Cookie: sid=xyz; Path=/"}));
    Check();
    server.SetReply("/version.txt", Body("25"));
    // The second check finds version 25, so it ends without asking for the installer: three
    // requests in all.
    Check();

    const quint16 port = server.Port();
    const QList<QList<QByteArray>> r = server.Requests();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0], Head("GET /version.txt HTTP/1.1", port));
    // The expected order puts deep=1, with the longer path, before the others.
    EXPECT_EQ(r[1], Head("GET /protect/setupTnfy.exe HTTP/1.1", port, "deep=1; sid=abc; later=2"));
    // Cookies live on from one check to the next; a reply may replace one.
    EXPECT_EQ(r[2], Head("GET /version.txt HTTP/1.1", port, "sid=xyz; later=2"));
}

TEST_F(UpdateTest, FailingRepliesKeepTheEarlierFiles)
{
    LoopbackHttpsServer server;
    Use(server);
    struct Row {
        const char* what;
        TlsReply version, installer;
        QString error;
        std::vector<QString> before;  // messages before the error
    };
    // A 3xx status, and also a 200 that carries a Location, are errors; no redirect is followed
    // (checked after the loop). The error adds a period after the status line, except in the row
    // whose line ends in ')'.
    const std::vector<Row> rows = {
        {"missing", Status("HTTP/1.1 404 Not Found"), Body("x"), "HTTP/1.1 404 Not Found.", {}},
        {"moved", Status("HTTP/1.1 301 Moved Permanently", {"Location: /elsewhere.txt"}), Body("x"),
         "HTTP/1.1 301 Moved Permanently.", {}},
        {"found", Status("HTTP/1.1 302 Found", {"Location: https://localhost/elsewhere.txt"}), Body("x"),
         "HTTP/1.1 302 Found.", {}},
        {"success that points away", Status("HTTP/1.1 200 OK", {"Location: /elsewhere.txt"}), Body("x"),
         "HTTP/1.1 200 OK.", {}},
        {"odd reason phrase", Status("HTTP/1.1 503  Busy, come back (later)"), Body("x"),
         "HTTP/1.1 503  Busy, come back (later)", {}},
        {"installer missing", Body("26"), Status("HTTP/1.1 404 Not Found"), "HTTP/1.1 404 Not Found.",
         {Newer("26")}},
        {"installer moved", Body("27"), Status("HTTP/1.1 302 Found", {"Location: /elsewhere.txt"}),
         "HTTP/1.1 302 Found.", {Newer("27")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts again from old files and a marked caption, so a row's changes cannot be
        // mistaken for the next row's.
        WriteFile("version.txt", "old version file\r\n");
        WriteFile("setupTnfy.exe", "old installer");
        Autoupdate->Label2->SetCaption("before");
        server.SetReply("/version.txt", row.version);
        server.SetReply("/protect/setupTnfy.exe", row.installer);
        boxes.clear();
        Check();
        std::vector<QString> expected = row.before;
        expected.push_back(row.error);
        EXPECT_EQ(BoxTexts(), expected);
        EXPECT_EQ(ErrorTexts(), std::vector<QString>{row.error});
        // Only when the version file itself failed must it and Label2 stay as they were; in the
        // installer rows the version file has already been replaced.
        if (row.before.empty()) {
            EXPECT_EQ(ReadFile("version.txt"), "old version file\r\n");
            EXPECT_EQ(Autoupdate->Label2->Caption(), "before");
        }
        EXPECT_EQ(ReadFile("setupTnfy.exe"), "old installer");
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
        EXPECT_TRUE(Autoupdate->Button1->Widget()->isEnabled());
    }
    // value(0) is the request line, which must never name the Location target.
    for (const auto& req : server.Requests())
        EXPECT_FALSE(req.value(0).contains("elsewhere"));
}

TEST_F(UpdateTest, VersionFileOverTheCapIsRefusedInTransfer)
{
    LoopbackHttpsServer server;
    Use(server);
    server.SetReply("/protect/setupTnfy.exe", Body("installer bytes"));
    // 64 KiB is 65536 bytes; each row sends more than that.
    const QString tooLarge = QStringLiteral("The reply is larger than 64 KiB; the transfer was stopped.");
    auto unannounced = [](TlsReply r) {
        r.announceLength = false;
        return r;
    };
    struct Row {
        const char* what;
        TlsReply version;
    };
    // 4 + 65533 = 65537 bytes, one over; each size is sent once with its length announced and once
    // without, so the cap holds while bytes arrive and not only against the announced header.
    const std::vector<Row> rows = {
        {"one byte over, announced", Body("26\r\n" + QByteArray(65536 - 3, 'x'))},
        {"one byte over, not announced", unannounced(Body("26\r\n" + QByteArray(65536 - 3, 'x')))},
        {"50 MB, announced", Peer(TlsReply::Peer::Normal, 50'000'000)},
        {"50 MB, not announced", unannounced(Peer(TlsReply::Peer::Normal, 50'000'000))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile("version.txt", "old version file\r\n");
        Autoupdate->Label2->SetCaption("before");
        server.SetReply("/version.txt", row.version);
        boxes.clear();
        Check();
        EXPECT_EQ(BoxTexts(), std::vector<QString>{tooLarge});
        EXPECT_EQ(Autoupdate->Label2->Caption(), "before");
        EXPECT_EQ(ReadFile("version.txt"), "old version file\r\n");
        // A refused version file ends the check before any installer is asked for or written.
        EXPECT_FALSE(Exists("setupTnfy.exe"));
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
    // The limit is the version file's: a large installer still comes whole.
    TlsReply installer;
    // 200,000 unannounced bytes are over the 64 KiB cap, yet they arrive whole, since the cap
    // applies only to the version file.
    installer.generatedSize = 200'000;
    installer.announceLength = false;
    server.SetReply("/protect/setupTnfy.exe", installer);
    server.SetReply("/version.txt", Body("26"));
    boxes.clear();
    Check();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), kComplete}));
    EXPECT_EQ(ReadFile("setupTnfy.exe"), LoopbackHttpsServer::Pattern(200'000));
}

TEST_F(UpdateTest, ReplacedFilesKeepTheirModeAndLinks)
{
    LoopbackHttpsServer server;
    Use(server);
    server.SetReply("/version.txt", Body("26"));
    server.SetReply("/protect/setupTnfy.exe", Body("new installer"));
    // A new file gets the usual mode (0666 less the umask, as read from the
    // system), an old one keeps its own, and a link is written through.
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    bool haveMask = false;
    // The Umask line of /proc/self/status holds the mask in octal, so it is read with base 8; for
    // example 022 gives 0644 for a new file.
    const QString umaskText = QString::fromLatin1(status.readAll()).section("Umask:", 1).section('\n', 0, 0);
    const uint umask = umaskText.trimmed().toUInt(&haveMask, 8);
    ASSERT_TRUE(haveMask);
    QDir(dir->path()).mkdir("real");
    WriteFile("real/setup.bin", "old installer");
    ASSERT_TRUE(
        QFile::setPermissions(Path("real/setup.bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The target path is relative, so it resolves from the link's own folder to real/setup.bin.
    ASSERT_TRUE(QFile::link("real/setup.bin", Path("setupTnfy.exe")));
    // With version.txt removed, the check has to create it, so it gets the default mode.
    Remove("version.txt");
    const int umaskCalls = UmaskCalls();
    Check();
    // The number of umask calls must not change during the check, because setting the mask just to
    // read it would change it for the whole process.
    EXPECT_EQ(UmaskCalls(), umaskCalls) << "the mask is read, never set to ask for it";
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), kComplete}));
    EXPECT_TRUE(QFileInfo(Path("setupTnfy.exe")).isSymLink());
    EXPECT_EQ(ReadFile("real/setup.bin"), "new installer");
    auto mode = [this](const QString& name) {
        struct stat st {};
        ::stat(QFile::encodeName(Path(name)).constData(), &st);
        // 07777 keeps the permission and special bits and drops the file type.
        return st.st_mode & 07777;
    };
    // The installer written through the link keeps its target's 0640 (owner read and write, group
    // read).
    EXPECT_EQ(mode("real/setup.bin"), 0640u);
    EXPECT_EQ(mode("version.txt"), 0666u & ~umask);
}

// The child of KilledDownloadLeavesOnlyTheEarlierFile: downloads until killed.
TEST(KilledDownload, Child)
{
    const QString url = qEnvironmentVariable("TARNFLY_KILLED_DOWNLOAD_URL");
    // The parent passes URL, CA file and folder through these three variables; when the test is
    // run on its own, it skips.
    if (url.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledDownloadLeavesOnlyTheEarlierFile";
    SetDataFolder(qEnvironmentVariable("TARNFLY_KILLED_DOWNLOAD_DIR"));
    THttpClient client;
    client.CaFile = qEnvironmentVariable("TARNFLY_KILLED_DOWNLOAD_CA");
    client.OnWork = [](qint64 count) {
        if (count > 0) {
            // The marker is printed only once body bytes have arrived, and flushed so it goes
            // through the parent's pipe before the kill.
            std::printf("\nchild: receiving\n");
            std::fflush(stdout);
        }
    };
    // This Get does not return while the server stalls, so the child ends only when it is killed.
    client.Get(url, QStringLiteral("setupTnfy.exe"));
}

TEST_F(UpdateTest, KilledDownloadLeavesOnlyTheEarlierFile)
{
    LoopbackHttpsServer server;
    // The server is not given to the form: only the child process talks to it, and it stalls
    // partway through the 4,000,000-byte body, so the child stays inside the transfer.
    server.SetReply("/protect/setupTnfy.exe", Peer(TlsReply::Peer::StallMidBody, 4'000'000));
    WriteFile("setupTnfy.exe", "old installer");
    auto entries = [this] {
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
        return QDir(dir->path()).entryList(all).join(' ').toStdString();
    };
    // The whole listing, hidden names included, is compared afterwards, so any file the killed
    // transfer left would show.
    const std::string before = entries();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNFLY_KILLED_DOWNLOAD_URL", server.BaseUrl() + "/protect/setupTnfy.exe");
    env.insert("TARNFLY_KILLED_DOWNLOAD_CA", server.CaFile());
    env.insert("TARNFLY_KILLED_DOWNLOAD_DIR", dir->path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test binary, filtered to run only KilledDownload.Child.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledDownload.Child"});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once its download has written part of the body.
    QByteArray output;
    // The loop reads until the marker appears or the child exits, with each wait capped at 60
    // seconds.
    while (!output.contains("child: receiving") && child.state() == QProcess::Running)
        if (child.waitForReadyRead(60000))
            output += child.readAll();
    ASSERT_TRUE(output.contains("child: receiving")) << output.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // A killed process reports CrashExit; a normal exit here would mean the download ended before
    // the kill.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ReadFile("setupTnfy.exe"), "old installer");
}

TEST_F(UpdateTest, NetworkFailuresKeepTheEarlierFiles)
{
    quint16 closedPort;
    {
        // The listener is closed when this scope ends, leaving a free local port where a
        // connection gets refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    LoopbackHttpsServer good, silent, otherHost(LoopbackHttpsServer::Certificate::OtherHost),
        untrusted(LoopbackHttpsServer::Certificate::Untrusted);
    // The silent server accepts connections but never completes a handshake, so the row can only
    // end by the connect timeout.
    silent.SetSilent(true);
    // These servers have a reply ready, so any request that got past their certificate would be
    // recorded, and the checks at the end would catch it.
    for (LoopbackHttpsServer* s : {&otherHost, &untrusted})
        s->SetReply("/version.txt", Body("26"));

    struct Row {
        const char* what;
        QString base;
        QString caFile;
        TlsReply version, installer;
        QStringList errorHas;
        bool versionWritten;
        // A stall limit of 400 ms is what shows in the error as "0.4 seconds".
        int connectMs = 10000, stallMs = 10000;  // short only where the row waits for them
    };
    const QString ca = good.CaFile();
    const std::vector<Row> rows = {
        {"connection refused", QStringLiteral("https://localhost:%1").arg(closedPort), ca, {}, {},
         {"Failed to connect", "Connection refused"}, false},
        {"no handshake", silent.BaseUrl(), silent.CaFile(), {}, {}, {"timeout"}, false, 300},
        {"no reply", good.BaseUrl(), ca, Peer(TlsReply::Peer::NoReply), {},
         {"Read timed out: the server sent no data for 0.4 seconds"}, false, 10000, 400},
        {"version stalls", good.BaseUrl(), ca, Peer(TlsReply::Peer::StallMidBody), {},
         {"Read timed out: the server sent no data for 0.4 seconds"}, false, 10000, 400},
        {"version breaks off", good.BaseUrl(), ca, Peer(TlsReply::Peer::CloseMidBody), {},
         {"transfer closed with 2000 bytes remaining"}, false},
        {"installer stalls", good.BaseUrl(), ca, Body("26"), Peer(TlsReply::Peer::StallMidBody, 900000),
         {"Read timed out"}, true, 10000, 400},
        {"installer breaks off", good.BaseUrl(), ca, Body("26"), Peer(TlsReply::Peer::CloseMidBody, 900000),
         {"transfer closed with 450000 bytes remaining"}, true},
        {"certificate for another host", otherHost.BaseUrl(), otherHost.CaFile(), {}, {},
         {"SSL", "localhost"}, false},
        {"certificate nobody vouches for", untrusted.BaseUrl(), untrusted.CaFile(), {}, {},
         {"SSL certificate problem"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile("version.txt", "old version file\r\n");
        WriteFile("setupTnfy.exe", "old installer");
        good.SetReply("/version.txt", row.version);
        good.SetReply("/protect/setupTnfy.exe", row.installer);
        // Every client field is set on each row, since a row's server, CA file and timeouts would
        // otherwise carry over into the next row.
        Autoupdate->SiteUrl = row.base;
        Autoupdate->IdHTTP1->CaFile = row.caFile;
        Autoupdate->IdHTTP1->ConnectTimeoutMs = row.connectMs;
        Autoupdate->IdHTTP1->StallTimeoutMs = row.stallMs;
        boxes.clear();
        Check();
        const std::vector<QString> errors = ErrorTexts();
        // Every network failure produces exactly one error box; the rows check only
        // case-insensitive parts of its text.
        ASSERT_EQ(errors.size(), 1u);
        for (const QString& part : row.errorHas)
            EXPECT_TRUE(errors[0].contains(part, Qt::CaseInsensitive)) << errors[0].toStdString();
        // Only the rows that fail on the installer have already replaced version.txt, with "26".
        EXPECT_EQ(ReadFile("version.txt"), row.versionWritten ? QByteArray("26") : QByteArray("old version file\r\n"));
        EXPECT_EQ(ReadFile("setupTnfy.exe"), "old installer");
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
    // A certificate that does not verify never gets as far as a request.
    EXPECT_TRUE(otherHost.Requests().isEmpty());
    EXPECT_TRUE(untrusted.Requests().isEmpty());
}

TEST_F(UpdateTest, FileThatCannotBeCreatedStopsTheCheckBeforeAnyRequest)
{
    LoopbackHttpsServer server;
    Use(server);
    server.SetReply("/version.txt", Body("26"));
    // Folders with the files' names make creating either file fail with EISDIR.
    QDir(dir->path()).mkdir("setupTnfy.exe");
    QDir(dir->path()).mkdir("version.txt");
    Check();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Cannot create file \"" + Path("version.txt") + "\". " +
                                               SysErrorMessage(EISDIR) + "."});
    // The version file is checked before the request, so a file that cannot be created stops the
    // check with no request sent.
    EXPECT_TRUE(server.Requests().isEmpty());

    QDir(dir->path()).rmdir("version.txt");
    boxes.clear();
    // With version.txt free again, the version is fetched and announced; the installer file then
    // fails before its own request, so there is still one request in all.
    Check();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), "Cannot create file \"" + Path("setupTnfy.exe") +
                                                                  "\". " + SysErrorMessage(EISDIR) + "."}));
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(UpdateTest, WindowStaysAliveAndRefusesASecondCheckWhileOneRuns)
{
    LoopbackHttpsServer server;
    Use(server);
    // The version reply is held, which keeps the check waiting while the hook inspects the window.
    server.SetReply("/version.txt", Held(Body("26")));
    server.SetReply("/protect/setupTnfy.exe", Body("setup"));
    bool ranDuringCheck = false, enabledDuringCheck = true;
    WhenRequested(server, "/version.txt", [&] {
        ranDuringCheck = Autoupdate->Checking();
        enabledDuringCheck = Autoupdate->Button1->Widget()->isEnabled();
        // A click that reaches the disabled button must not start a second check: there are two
        // requests in all, not four.
        Autoupdate->Button1->Click();  // as a click that got through would
    });
    Check();
    EXPECT_TRUE(ranDuringCheck);
    EXPECT_FALSE(enabledDuringCheck);
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), kComplete}));
    EXPECT_EQ(server.Requests().size(), 2);
    EXPECT_TRUE(Autoupdate->Button1->Widget()->isEnabled());
}

TEST_F(UpdateTest, ExitDuringTheDownloadHidesTheWindowAndTheCheckGoesOn)
{
    LoopbackHttpsServer server;
    Use(server);
    server.SetReply("/version.txt", Body("26"));
    // The installer is held, so Exit is clicked while the download is still waiting on it.
    server.SetReply("/protect/setupTnfy.exe", Held(Body("setup")));
    bool visibleDuringDownload = false;
    WhenRequested(server, "/protect/setupTnfy.exe", [&] {
        visibleDuringDownload = Autoupdate->Visible();
        Autoupdate->Button2->Click();
    });
    Check();
    EXPECT_TRUE(visibleDuringDownload);
    EXPECT_FALSE(Autoupdate->Visible());
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{Newer("26"), kComplete}));
    EXPECT_EQ(ReadFile("setupTnfy.exe"), "setup");

    // Opened again, it still shows the last check.
    Autoupdate->Show();
    // The last transfer was the 5-byte installer, so 0 kB of 0 kB at 100%.
    EXPECT_EQ(Autoupdate->Label1->Caption(), "Download (0 kB of 0 kB)");
    EXPECT_EQ(Autoupdate->Label3->Caption(), "100%");
    EXPECT_EQ(Autoupdate->Label2->Caption(), "Your Version: 25 Latest Version: 26");
}

TEST_F(UpdateTest, QuittingAbortsTheTransferAtOnce)
{
    LoopbackHttpsServer server;
    Use(server);
    WriteFile("version.txt", "old version file\r\n");
    WriteFile("setupTnfy.exe", "old installer");
    struct Row {
        const char* what;
        TlsReply version, installer;
        bool midBody;  // quit at the first bytes of the installer, else at the version request
    };
    const std::vector<Row> rows = {
        {"waiting for the version file", Peer(TlsReply::Peer::NoReply), {}, false},
        {"in the middle of the installer", Body("26"), Peer(TlsReply::Peer::StallMidBody, 900000), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        server.SetReply("/version.txt", row.version);
        server.SetReply("/protect/setupTnfy.exe", row.installer);
        boxes.clear();
        if (row.midBody) {
            THttpClient* client = Autoupdate->IdHTTP1.get();
            // The wrapper quits only once ContentLength is the installer's 900000, not while the
            // small version file arrives.
            client->OnWork = [client, work = client->OnWork](qint64 c) {
                work(c);
                if (client->ContentLength() == 900000)
                    Application->Terminate();
            };
        } else {
            // Quitting as soon as the server has the version request, which is never answered.
            WhenRequested(server, "/version.txt", [] { Application->Terminate(); });
        }
        QElapsedTimer t;
        t.start();
        Check();
        // The default 60-second no-data limit was never reached.
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_TRUE(ErrorTexts().empty());
        // Quitting shows no error; only the row that got the version file saw the newer-version
        // box.
        EXPECT_EQ(BoxTexts(), row.midBody ? std::vector<QString>{Newer("26")} : std::vector<QString>{});
        EXPECT_EQ(ReadFile("setupTnfy.exe"), "old installer");
        EXPECT_TRUE(Leftovers().isEmpty());
        // The hook is removed so the next row's request does not quit again, and the forms are
        // rebuilt so the wrapped OnWork and the quit are gone; the new form needs Use again.
        server.OnRequest(nullptr);
        DestroyForms();
        CreateForms();
        Use(server);
        // Restores the old version file, so every row starts from the same files.
        WriteFile("version.txt", "old version file\r\n");
    }
}

TEST(VersionFile, FirstLineAndNumber)
{
    using versionfile::FirstLine;
    using versionfile::ToInteger;
    // FirstLine cuts at the first CR or LF and keeps spaces and bytes outside ASCII.
    EXPECT_EQ(FirstLine("26\r\n27"), "26");
    EXPECT_EQ(FirstLine(" 26 \r27"), " 26 ");
    EXPECT_EQ(FirstLine("\xE9 26\n"), "\xE9 26");
    EXPECT_EQ(FirstLine(""), "");
    struct Row {
        const char16_t* text;
        std::optional<qint32> value;
    };
    // ToInteger accepts the whole int32 range, leading zeros and leading spaces, with a sign right
    // before the digits. It rejects a tab, a space after the sign, a lone or doubled sign,
    // characters outside ASCII and values past int32.
    for (const Row& r : std::vector<Row>{{u"0", 0},
                                         {u"-2147483648", INT32_MIN},
                                         {u"2147483647", INT32_MAX},
                                         {u"-2147483649", std::nullopt},
                                         {u"00000000000000000000000025", 25},
                                         {u"   -7", -7},
                                         {u"\t7", std::nullopt},
                                         {u"- 7", std::nullopt},
                                         {u"+", std::nullopt},
                                         {u"--7", std::nullopt},
                                         {u"\u0662\u0665", std::nullopt},
                                         {u"99999999999999999999999", std::nullopt}}) {
        SCOPED_TRACE(QString::fromUtf16(r.text).toStdString());
        EXPECT_EQ(ToInteger(QString::fromUtf16(r.text)), r.value);
    }
}

TEST_F(UpdateTest, Screenshots)
{
    const QString out = qEnvironmentVariable("TARNFLY_SHOTS");
    // Runs only when the variable names a folder; otherwise the test is skipped.
    if (out.isEmpty())
        GTEST_SKIP() << "set TARNFLY_SHOTS to a folder to write screenshots";
    QDir().mkpath(out);
    Autoupdate->Show();
    Autoupdate->Handle()->grab().save(out + "/update_new.png");
    LoopbackHttpsServer server;
    Use(server);
    server.SetReply("/version.txt", Body("26"));
    server.SetReply("/protect/setupTnfy.exe", Body("setup"));
    Check();
    // 23 MiB of 50 MiB shows as 23552 kB of 51200 kB at 46%.
    Autoupdate->ShowProgress(qint64(23) << 20, qint64(50) << 20);
    Autoupdate->Handle()->grab().save(out + "/update_checked.png");
}
