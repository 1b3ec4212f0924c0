// A whole submission run through the real browser engine: each site's page
// posts the ad to a loopback server, one site per ten-second step.
#include "main/tarnmain.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_http.h"

#include <QTest>
#include <QWebEnginePage>
#include <string>
#include <vector>

namespace {

// Real time for the engine and the network only; the program's timers stay virtual.
constexpr int kWaitMs = 20000;

class RunE2eTest : public AppTest {
protected:
    // n sites whose blocks post the ad's title and section to BaseUrl/post/<site>.
    void WriteSites(int n)
    {
        WriteSampleData(n);
        WriteFile(QStringLiteral("values.txt"), server.PostingSites(n, {{"title", "AAAA"}, {"section", "DDDD"}}));
    }

    // "METHOD /path" of every request, readable in a failure.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> out;
        for (const HttpRequest& r : server.Requests())
            out.push_back((r.method + " " + r.path).toStdString());
        return out;
    }

    LoopbackHttpServer server;
};

TEST_F(RunE2eTest, ThreeSiteRunPostsEachAdInOrder)
{
    WriteSites(3);
    CreateForms();
    ASSERT_NE(Form1, nullptr);
    TForm1* f = Form1;
    boxes.clear();

    f->button2->Click();
    ASSERT_NE(f->WebBrowser2->Page(), nullptr);
    QList<QByteArray> loaded;  // paths of the server's pages the engine has loaded
    QObject::connect(f->WebBrowser2->Page(), &QWebEnginePage::loadFinished,
                     [&loaded, page = f->WebBrowser2->Page()] { loaded << page->url().path().toUtf8(); });
    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs)) << "site 0 not posted";
    for (int step = 1; step < 3; ++step) {
        SCOPED_TRACE(step);
        Advance(10000);
        EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Now posting to Network %1 of 3").arg(step + 1));
        ASSERT_TRUE(server.WaitForRequests(step + 1, kWaitMs)) << "site " << step << " not posted";
    }
    Advance(10000);
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Submission completed successfully!"));

    // The run's end loads no further page. Once the last site's answer has
    // loaded, a last page of ours ends the requests: anything the run's pages
    // sent besides their posts comes before it.
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.contains("/post/2"); }, kWaitMs));
    WriteFile(QStringLiteral("end.html"), server.LastRequestPage("/end"));
    f->WebBrowser2->Navigate(Path(QStringLiteral("end.html")));
    ASSERT_TRUE(server.WaitForRequests(4, kWaitMs));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"POST /post/0", "POST /post/1", "POST /post/2", "GET /end"}));
    for (const HttpRequest& r : server.Requests().mid(0, 3))
        EXPECT_EQ(r.body, "title=My+title&section=Computers") << r.path.constData();
    ASSERT_EQ(f->ListView1->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->ListView1->Item(i)->SubItem(1), QStringLiteral("Done"));
        EXPECT_TRUE(f->ListView1->Item(i)->Checked());
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
