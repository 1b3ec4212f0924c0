// Paths through the windows' real wiring: the connection poll switched on by
// the hand-over and by coming back to the first page, and the close box
// ending the program with the exit write of the default ad.
#include "main/tarnmain.h"
#include "platform/netstate.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <unistd.h>

namespace {

class WiringTest : public AppTest {
protected:
    void ClickTab(int i)
    {
        QTabBar* bar = Form1->PageControl1->Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
};

TEST_F(WiringTest, HandOverSwitchesTheConnectionPollOn)
{
    WriteSampleData();
    SetOnline(true, netstate::ProxyBit);
    CreateForms();
    Advance(4999);
    EXPECT_FALSE(Form1->Timer7->Enabled());
    Advance(1);  // the splash hands over; the main window opens on its first page
    ASSERT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form1->Timer7->Enabled());
    Advance(3999);
    EXPECT_EQ(Form1->StaticText6->Caption(), QStringLiteral("Checking your Connection...please wait"));
    Advance(1);
    EXPECT_EQ(Form1->StaticText6->Caption(), QStringLiteral("You are online via Proxy"));
    SetOnline(false, 0);
    Advance(4000);
    EXPECT_EQ(Form1->StaticText6->Caption(), QStringLiteral("Your are offline"));
}

TEST_F(WiringTest, ComingBackToTheFirstPageSwitchesThePollOn)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    Form1->Timer7->SetEnabled(false);
    for (int page : {1, 2, 3}) {
        ClickTab(page);
        ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->PageControl1->Page(page));
        EXPECT_FALSE(Form1->Timer7->Enabled()) << "other pages leave the poll alone: " << page;
    }
    ClickTab(0);
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet1);
    EXPECT_TRUE(Form1->Timer7->Enabled());
    SetOnline(true, netstate::ModemBit);
    Advance(4000);
    EXPECT_EQ(Form1->StaticText6->Caption(), QStringLiteral("You are online via Modem"));
}

struct CloseCase {
    const char* name;
    bool linked;  // ads/standart.msg is a link to a file elsewhere
};

class CloseBox : public WiringTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseBox, EndsTheProgramAndRewritesTheDefaultAd)
{
    WriteSampleData();
    if (GetParam().linked) {
        WriteFile("elsewhere/my.msg", ReadFile("ads/standart.msg"));
        Remove("ads/standart.msg");
        ASSERT_EQ(::symlink("../elsewhere/my.msg", QFile::encodeName(Path("ads/standart.msg")).constData()), 0);
    }
    CreateForms();
    Advance(5000);
    Form1->Edit1->SetText(QStringLiteral("Closed title"));
    Form1->ComboBox1->SetText(QStringLiteral("Games"));
    Form1->MarkAdSet();  // as the user's typing does

    Form1->Handle()->close();  // the window's close box
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Form1->Visible());
    DestroyForms();  // as the program does once its message loop has ended

    const QByteArray expected =
        "Closed title\r\nMy description\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nGames\r\n";
    EXPECT_EQ(ReadFile("ads/standart.msg"), expected);
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(QFileInfo(Path("ads/standart.msg")).isSymLink(), GetParam().linked);
    if (GetParam().linked) {
        EXPECT_EQ(ReadFile("elsewhere/my.msg"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Ads, CloseBox, ::testing::Values(CloseCase{"PlainFile", false}, CloseCase{"Link", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
