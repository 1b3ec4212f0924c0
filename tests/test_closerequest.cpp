// Windows without a close box: they ask the window manager for no close
// button, and a close request that comes all the same (Alt+F4, a window
// manager that ignores the hints) takes the window's own way out.
#include "adtools/admanager.h"
#include "adtools/adwizard.h"
#include "adtools/autopost.h"
#include "extras/howtostart.h"
#include "extras/questions.h"
#include "extras/tips.h"
#include "extras/updatecheck.h"
#include "main/tarnmain.h"
#include "tests/support/harness.h"
#include "tests/support/https_server.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

namespace {

QString Flag(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

QStringList AdFolder(const AppTest& t)
{
    QStringList out;
    for (const QString& n : QDir(t.Path(QStringLiteral("ads"))).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        out << n + QLatin1Char('=') + QString::fromLatin1(t.ReadFile(QStringLiteral("ads/") + n));
    return out;
}

struct CloseCase {
    const char* name;
    std::function<TForm*()> form;
    // Opens the window and leaves it in the state to be left; runs again
    // before each way out.
    std::function<void(AppTest&)> prepare;
    // The window's own button; none: its way out is the state it was
    // created in.
    std::function<void()> ownWayOut;
    // What the user can see afterwards, the window's visibility and the
    // error boxes shown apart.
    std::function<QStringList(const AppTest&)> state;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

const CloseCase kCases[] = {
    {"Autopost", [] { return static_cast<TForm*>(Form4); },
     [](AppTest&) {
         // A task scheduled and closed (the lamp turns green), then every
         // task removed.
         Form4->Show();
         Form4->ListBox1->SetItemIndex(0);
         Form4->Button5->Click();
         Form4->Button2->Click();
         Form4->Show();
         while (Form4->ListView1->Count() > 0) {
             Form4->ListView1->SetItemIndex(0);
             Form4->Button3->Click();
         }
     },
     [] { Form4->Button2->Click(); },
     [](const AppTest&) {
         return QStringList{Form1->Label9->Caption(), Flag(Form1->Image1->Visible()), Flag(Form1->Image2->Visible()),
                            QString::number(Form4->ListView1->Count())};
     }},
    {"Tips", [] { return static_cast<TForm*>(Form9); },
     [](AppTest& t) {
         t.Remove(QStringLiteral("tips.txt"));
         Form9->Show();
         Form9->CheckBox1->SetChecked(false);
     },
     [] { Form9->Button1->Click(); },
     [](const AppTest& t) {
         return QStringList{QString::fromLatin1(t.ReadFile(QStringLiteral("tips.txt"))),
                            Flag(Form9->CheckBox1->Checked())};
     }},
    {"TipsWhoseStateCannotBeWritten", [] { return static_cast<TForm*>(Form9); },
     [](AppTest& t) {
         // A folder in the file's place: the write fails and the window stays.
         t.Remove(QStringLiteral("tips.txt"));
         QDir(t.dir->path()).mkpath(QStringLiteral("tips.txt"));
         Form9->Show();
     },
     [] { Form9->Button1->Click(); },
     [](const AppTest& t) { return QStringList{Flag(QFileInfo(t.Path(QStringLiteral("tips.txt"))).isDir())}; }},
    {"AdWizard", [] { return static_cast<TForm*>(Form10); },
     [](AppTest&) {
         // Left at step 3's prompt with an answer typed and not confirmed.
         Form10->Show();
         Form10->BitBtn1->Click();
         Form10->Edit1->SetText(QStringLiteral("halfmade"));
         Form10->BitBtn1->Click();
         Form10->Edit1->SetText(QStringLiteral("Half title"));
         Form10->BitBtn1->Click();
         Form10->Edit1->SetText(QStringLiteral("typed, not confirmed"));
     },
     nullptr,
     [](const AppTest& t) {
         return QStringList{QString::number(WizardStep),
                            Form10->StaticText1->Caption(),
                            Form10->BitBtn1->Caption(),
                            Form10->Edit1->Text(),
                            Flag(Form10->Edit1->Visible()),
                            Flag(Form10->ComboBox1->Visible())} +
                AdFolder(t);
     }},
    {"AdManager", [] { return static_cast<TForm*>(Form12); },
     [](AppTest&) {
         Form12->Show();
         Form12->Edit7->SetText(QStringLiteral("edited, not saved"));
     },
     [] { Form12->Button1->Click(); },
     [](const AppTest& t) { return QStringList{Form12->Edit7->Text()} + AdFolder(t); }},
    {"Autoupdate", [] { return static_cast<TForm*>(Autoupdate); }, [](AppTest&) { Autoupdate->Show(); },
     [] { Autoupdate->Button2->Click(); },
     [](const AppTest&) {
         return QStringList{Autoupdate->Label1->Caption(), Autoupdate->Label2->Caption(),
                            Flag(Autoupdate->Checking())};
     }},
    {"HowDoIStart", [] { return static_cast<TForm*>(Form2); }, [](AppTest&) { Form2->Show(); },
     [] { Form2->Button1->Click(); }, [](const AppTest&) { return Form2->Memo1->Lines(); }},
    {"Questions", [] { return static_cast<TForm*>(Form11); }, [](AppTest&) { Form11->Show(); },
     [] { Form11->Button1->Click(); }, [](const AppTest&) { return Form11->Memo1->Lines(); }},
};

// The ways a close request reaches a window.
struct Request {
    const char* name;
    std::function<void(QWidget*)> send;
};

const Request kRequests[] = {
    // As the window manager's close button or Alt+F4 arrive: through the
    // platform window, as a spontaneous close event.
    {"window system",
     [](QWidget* w) {
         ASSERT_NE(w->windowHandle(), nullptr);
         w->windowHandle()->close();
     }},
    {"QWidget::close", [](QWidget* w) { w->close(); }},
};

class CloseRequestTest : public AppTest {
public:
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData();
        WriteFile(QStringLiteral("ads/beta.msg"), "Beta title\r\nBeta description\r\n\r\n\r\nBusiness\r\n");
        CreateForms();
        Advance(5000);  // past the splash
        boxes.clear();
    }
};

class EachWindowWithoutCloseBox : public CloseRequestTest, public ::testing::WithParamInterface<CloseCase> {
public:
    // One line per item, so that a failure shows what differs.
    std::string State()
    {
        const CloseCase& c = GetParam();
        QStringList s = c.state(*this);
        s << QStringLiteral("visible: ") + Flag(c.form()->Visible());
        for (const QString& e : ErrorTexts())
            s << QStringLiteral("error: ") + e;
        return s.join(QLatin1Char('\n')).toStdString();
    }
    void Prepare()
    {
        GetParam().prepare(*this);
        boxes.clear();
    }
};

}  // namespace

TEST_P(EachWindowWithoutCloseBox, AsksForNoCloseButton)
{
    const CloseCase& c = GetParam();
    c.form()->Show();
    const Qt::WindowFlags f = c.form()->Handle()->windowFlags();
    // Without the customize hint Qt would add the usual buttons itself.
    EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowSystemMenuHint));  // its menu would offer Close
    EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
    ASSERT_NE(c.form()->Handle()->windowHandle(), nullptr);
    EXPECT_FALSE(c.form()->Handle()->windowHandle()->flags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_P(EachWindowWithoutCloseBox, CloseRequestTakesTheWindowsOwnWayOut)
{
    const CloseCase& c = GetParam();
    std::string own = State();  // as created, for a window without a button
    std::string before;
    if (c.ownWayOut) {
        Prepare();
        before = State();
        c.ownWayOut();
        own = State();
    }
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.name);
        Prepare();
        if (before.empty())
            before = State();
        ASSERT_EQ(State(), before);
        ASSERT_NE(own, before) << "the case leaves nothing to tell the ways apart";
        r.send(c.form()->Handle());
        EXPECT_EQ(State(), own);
    }
}

INSTANTIATE_TEST_SUITE_P(All, EachWindowWithoutCloseBox, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

TEST_F(CloseRequestTest, MainWindowKeepsItsCloseBoxAndItsClose)
{
    Form1->Show();
    const Qt::WindowFlags f = Form1->Handle()->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowMinimizeButtonHint));
    Form1->Handle()->windowHandle()->close();
    EXPECT_FALSE(Form1->Visible());
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(CloseRequestTest, AdWizardLeftHalfWayStartsOverAtItsNextOpening)
{
    Form10->Show();
    Form10->BitBtn1->Click();
    Form10->Edit1->SetText(QStringLiteral("halfmade"));
    Form10->BitBtn1->Click();
    Form10->Edit1->SetText(QStringLiteral("typed, not confirmed"));
    Form10->Handle()->windowHandle()->close();
    ASSERT_FALSE(Form10->Visible());

    Form10->Show();
    EXPECT_EQ(Form10->StaticText1->Caption(), "Welcome to the Ad-Wizard. It will help you to set up your Ad.");
    EXPECT_FALSE(Form10->Edit1->Visible());
    Form10->BitBtn1->Click();
    EXPECT_EQ(Form10->StaticText1->Caption(), "Please enter a name for your Ad");
    EXPECT_TRUE(Form10->Edit1->Visible());
    EXPECT_EQ(Form10->Edit1->Text(), "");
    // A whole run after it writes only its own ad.
    const char* answers[] = {"whole", "T", "D", "http://u.example", "e@mail.example"};
    for (const char* a : answers) {
        Form10->Edit1->SetText(QString::fromLatin1(a));
        Form10->BitBtn1->Click();
    }
    Form10->BitBtn1->Click();
    EXPECT_EQ(ReadFile("ads/whole.msg"), "T\r\nD\r\nhttp://u.example\r\ne@mail.example\r\nBusiness\r\n");
    EXPECT_FALSE(Exists("ads/halfmade.msg"));
    EXPECT_TRUE(ErrorTexts().empty());
}

// A download in flight goes on behind a close request as it does behind Exit.
TEST_F(CloseRequestTest, CloseDuringTheDownloadHidesTheUpdateWindowAndTheCheckGoesOn)
{
    LoopbackHttpsServer server;
    Autoupdate->SiteUrl = server.BaseUrl();
    Autoupdate->IdHTTP1->CaFile = server.CaFile();
    server.SetReply("/version.txt", [] {
        TlsReply r;
        r.body = "26";
        return r;
    }());
    server.SetReply("/protect/setupTnfy.exe", [] {
        TlsReply r;
        r.body = "setup";
        r.held = true;
        return r;
    }());
    bool visibleDuringDownload = false;
    QObject* gui = Autoupdate->Handle();
    server.OnRequest([&server, &visibleDuringDownload, gui](const QByteArray& path) {
        if (path != "/protect/setupTnfy.exe")
            return;
        QMetaObject::invokeMethod(
            gui,
            [&server, &visibleDuringDownload] {
                visibleDuringDownload = Autoupdate->Visible();
                Autoupdate->Handle()->windowHandle()->close();
                server.Release();
            },
            Qt::QueuedConnection);
    });
    Autoupdate->Show();
    Autoupdate->Button1->Click();
    EXPECT_TRUE(visibleDuringDownload);
    EXPECT_FALSE(Autoupdate->Visible());
    EXPECT_FALSE(Autoupdate->Checking());
    EXPECT_EQ(ReadFile("setupTnfy.exe"), "setup");
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Newer Version found (Version: 26) Continue to download.",
                                                "Download complete! Please run setupTnfy.exe in your Tarnfly "
                                                "directory to update."}));
}
