// The submission page in the real browser engine, posting to a loopback server.
#include "main/tarnmain.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_http.h"

#include <QMap>
#include <functional>
#include <string>
#include <vector>

namespace {

// Real time for the engine and the network only; the program's timers stay virtual.
// The pages that check for stray requests end with a request of their own
// (/done, /result): a stray one arrives before it.
constexpr int kWaitMs = 15000;

QMap<QString, QString> FormFields(const QByteArray& body)
{
    QMap<QString, QString> out;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray b) { return QString::fromUtf8(QByteArray::fromPercentEncoding(b.replace('+', ' '))); };
        out.insert(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    return out;
}

class BrowserTest : public AppTest {
protected:
    // One site whose block is `block`; "BASE" stands for the server's address.
    void Start(const QByteArray& block)
    {
        WriteSampleData(1);
        QByteArray b = block;
        b.replace("BASE", server.BaseUrl().toUtf8());
        WriteFile(QStringLiteral("values.txt"), "<!--0-->\r\n" + b + "\r\n<!--1-->\r\n");
        CreateForms();
        ASSERT_NE(Form1, nullptr);
        // Count the requests on the way to the main window's own handler.
        std::function<void()> handler = Form1->WebBrowser2->OnNewWindow;
        ASSERT_TRUE(handler);
        Form1->WebBrowser2->OnNewWindow = [this, handler] {
            ++newWindows;
            handler();
        };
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
    int newWindows = 0;
};

TEST_F(BrowserTest, PagePostsTheAdExactlyAsTyped)
{
    // No charset in the page: it must still be read as the UTF-8 it is written
    // in, also when one letter is all there is to tell.
    Start("<html><body>\r\n"
          "<form id=\"f\" method=\"post\" action=\"BASE/submit\">\r\n"
          "<input type=\"hidden\" name=\"title\" value=\"AAAA\">\r\n"
          "<input type=\"hidden\" name=\"url\" value='BBBB'>\r\n"
          "<input type=\"hidden\" name=\"email\" value=\"CCCC\">\r\n"
          "<textarea name=\"section\">DDDD</textarea>\r\n"
          "</form>\r\n"
          "<script>document.getElementById('f').submit();</script>\r\n"
          "</body></html>");
    const struct {
        const char* title;
        const char* url;
        const char* email;
        const char* section;
    } ads[] = {
        {"Say \"hi\" & <b>bye</b> 'x' CCCC Grüße ☃", "http://www.mysite.example/?a=1&b=<2>&c='3'",
         "jürgen@mysite.example", "Café > Bar </textarea><b>"},
        {"é", "http://www.mysite.example/", "me@mysite.example", "Business"},
    };
    int sent = 0;
    for (const auto& ad : ads) {
        SCOPED_TRACE(ad.title);
        Form1->Edit1->SetText(QString::fromUtf8(ad.title));
        Form1->Edit3->SetText(QString::fromUtf8(ad.url));
        Form1->Edit4->SetText(QString::fromUtf8(ad.email));
        Form1->ComboBox1->SetText(QString::fromUtf8(ad.section));

        Form1->BuildSitePage(0);

        ASSERT_TRUE(server.WaitForRequests(++sent, kWaitMs));
        const HttpRequest& r = server.Requests().last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/submit");
        const QMap<QString, QString> fields = FormFields(r.body);
        EXPECT_EQ(fields.keys(), (QStringList{"email", "section", "title", "url"}));
        EXPECT_EQ(fields.value("title"), QString::fromUtf8(ad.title));
        EXPECT_EQ(fields.value("url"), QString::fromUtf8(ad.url));
        EXPECT_EQ(fields.value("email"), QString::fromUtf8(ad.email));
        EXPECT_EQ(fields.value("section"), QString::fromUtf8(ad.section));
    }
    EXPECT_TRUE(ErrorTexts().empty());
}

// In a script the ad is text in every kind of literal: a template literal
// must not substitute "${...}", which would also stop the page on an unknown name.
TEST_F(BrowserTest, ScriptLiteralsPostTheAdExactlyAsTyped)
{
    Start("<html><body>\r\n"
          "<form id=\"f\" method=\"post\" action=\"BASE/submit\">\r\n"
          "<input type=\"hidden\" name=\"title\"><input type=\"hidden\" name=\"url\">\r\n"
          "<input type=\"hidden\" name=\"email\"><input type=\"hidden\" name=\"section\">\r\n"
          "</form>\r\n"
          "<script>\r\n"
          "var e = document.getElementById('f').elements;\r\n"
          "e['title'].value = `AAAA`;\r\n"
          "e['url'].value = \"BBBB\";\r\n"
          "e['email'].value = 'CCCC';\r\n"
          "e['section'].value = `${'DDDD'}`;\r\n"
          "document.getElementById('f').submit();\r\n"
          "</script>\r\n"
          "</body></html>");
    const char* const ads[] = {
        "Price ${7*6} and ${nosuchvar}",
        "${7*6}",
        "a`b\\`${x}` \"q\" 'q' $$ </script><!-- \\${",
    };
    int sent = 0;
    for (const char* ad : ads) {
        SCOPED_TRACE(ad);
        const QString text = QString::fromUtf8(ad);
        for (TEdit* e : {Form1->Edit1, Form1->Edit3, Form1->Edit4})
            e->SetText(text);
        Form1->ComboBox1->SetText(text);

        Form1->BuildSitePage(0);

        ASSERT_TRUE(server.WaitForRequests(++sent, kWaitMs)) << "the page posted nothing";
        const QMap<QString, QString> fields = FormFields(server.Requests().last().body);
        for (const char* name : {"title", "url", "email", "section"})
            EXPECT_EQ(fields.value(QString::fromLatin1(name)), text) << name;
    }
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(BrowserTest, NewWindowsAreRefusedAndSendNothing)
{
    Start("<form id=\"b\" method=\"post\" action=\"BASE/blank\" target=\"_blank\">"
          "<input name=\"x\" value=\"1\"></form>\r\n"
          "<a id=\"l\" href=\"BASE/link\" target=\"_blank\">l</a>\r\n"
          "<script>\r\n"
          "var w = window.open('BASE/popup');\r\n"
          "document.getElementById('b').submit();\r\n"
          "document.getElementById('l').click();\r\n"
          "setTimeout(function () { location.href = 'BASE/done'; }, 300);\r\n"
          "</script>");
    Form1->BuildSitePage(0);

    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    EXPECT_EQ(Paths(), std::vector<std::string>{"GET /done"});
    EXPECT_GE(newWindows, 1);
}

TEST_F(BrowserTest, PageReadsNoLocalFileAndGetsNoPermission)
{
    WriteFile(QStringLiteral("bin/secret.txt"), "secret");
    // Unanswered, the permission request would never settle and nothing would arrive.
    Start("<script>\r\n"
          "var r = [];\r\n"
          "try {\r\n"
          "  var x = new XMLHttpRequest(); x.open('GET', 'secret.txt', false); x.send();\r\n"
          "  r.push('file=' + encodeURIComponent(x.responseText));\r\n"
          "} catch (e) { r.push('file=blocked'); }\r\n"
          "Notification.requestPermission().then(function (p) {\r\n"
          "  r.push('notify=' + p);\r\n"
          "  location.href = 'BASE/result?' + r.join('&');\r\n"
          "});\r\n"
          "</script>");
    Form1->BuildSitePage(0);

    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    EXPECT_EQ(Paths(), std::vector<std::string>{"GET /result?file=blocked&notify=denied"});
}

TEST_F(BrowserTest, PageCannotMoveOnToAnotherLocalFile)
{
    WriteFile(QStringLiteral("bin/other.html"), "<script>location.href = '" + server.BaseUrl().toUtf8() +
                                                     "/leak';</script>");
    Start("<script>\r\n"
          "location.href = 'other.html';\r\n"
          "setTimeout(function () { location.href = 'BASE/done'; }, 300);\r\n"
          "</script>");
    Form1->BuildSitePage(0);

    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    EXPECT_EQ(Paths(), std::vector<std::string>{"GET /done"});
}

}  // namespace
