// An Autopost task comes due on the virtual clock, loads its ad from the ad
// folder and the real browser engine posts that ad to a loopback server.
#include "adtools/autopost.h"
#include "main/tarnmain.h"
#include "platform/timers.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_http.h"

#include <QTest>
#include <QWebEnginePage>

namespace {

// Real time for the engine and the network only; the program's timers stay virtual.
constexpr int kWaitMs = 20000;

class AutopostE2eTest : public AppTest {
protected:
    LoopbackHttpServer server;
};

TEST_F(AutopostE2eTest, DueTaskPostsItsAdThroughTheEngine)
{
    WriteSampleData(1);
    WriteFile(QStringLiteral("values.txt"),
              server.PostingSites(1, {{"title", "AAAA"}, {"url", "BBBB"}, {"section", "DDDD"}}));
    WriteFile(QStringLiteral("ads/promo.msg"),
              "Promo title\r\nPromo description\r\nhttp://promo.example\r\npromo@mail.example\r\nEducation\r\n");
    CreateForms();
    boxes.clear();

    Form4->Show();
    Form4->ListBox1->SetItemIndex(Form4->ListBox1->Items().IndexOf(QStringLiteral("promo.msg")));
    Form4->ComboBox1->SetText(QStringLiteral("9"));
    Form4->ComboBox2->SetText(QStringLiteral("15"));
    Form4->ComboBox3->SetText(QStringLiteral("pm"));
    Form4->Button5->Click();
    Form4->Button2->Click();
    ASSERT_EQ(Form4->ListView1->Count(), 1);

    virtualtime::Enable(QDateTime(QDate(2026, 12, 17), QTime(21, 14, 57)));
    Advance(5000);  // the check at 21:15:02
    ASSERT_EQ(Form1->Edit1->Text(), QStringLiteral("Promo title"));
    ASSERT_NE(Form1->WebBrowser2->Page(), nullptr);
    bool answerLoaded = false;
    QObject::connect(Form1->WebBrowser2->Page(), &QWebEnginePage::loadFinished,
                     [&answerLoaded, page = Form1->WebBrowser2->Page()] {
                         answerLoaded = answerLoaded || page->url().path() == QLatin1String("/post/0");
                     });
    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs)) << "the task's ad was not posted";
    // Once the site's answer has loaded, a last page of ours ends the
    // requests: the task posted once and nothing else.
    EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerLoaded; }, kWaitMs));
    WriteFile(QStringLiteral("end.html"), server.LastRequestPage("/end"));
    Form1->WebBrowser2->Navigate(Path(QStringLiteral("end.html")));
    ASSERT_TRUE(server.WaitForRequests(2, kWaitMs));
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.Requests()[0].method + " " + server.Requests()[0].path, "POST /post/0");
    EXPECT_EQ(server.Requests()[0].body, "title=Promo+title&url=http%3A%2F%2Fpromo.example&section=Education");
    EXPECT_EQ(server.Requests()[1].method + " " + server.Requests()[1].path, "GET /end");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
