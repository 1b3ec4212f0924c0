// The main window's controls: names, texts, places and states at creation.
#include "main/tarnmain.h"
#include "main/splash.h"
#include "extras/tips.h"
#include "tests/support/harness.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// Fixture whose tests all start from the sample data with every form already created, so each test
// only reads or drives controls that already exist.
class LayoutTest : public AppTest {
public:
    // Order matters here: the base setup runs first, and the sample data is written before
    // CreateForms because the forms read the data files when they are created.
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData();
        CreateForms();
    }
};

TEST_F(LayoutTest, WindowAndPages)
{
    EXPECT_EQ(Form1->Caption(), "Tarnfly - www.tarnfly.example");
    EXPECT_EQ(Form1->ClientWidth(), 623);
    EXPECT_EQ(Form1->ClientHeight(), 558);
    EXPECT_EQ(Form1->Color(), 10053120u);
    const QStringList captions{"Your Advertisement", "Advertising Database (Networks and Sites)", "Submission Center",
                               "Settings and Options"};
    // The names do not follow the tabs' order: the second tab is TabSheet4 and the third is
    // TabSheet2, so code that finds a page by name must not assume its index.
    const QStringList names{"TabSheet1", "TabSheet4", "TabSheet2", "TabSheet3"};
    // ASSERT rather than EXPECT, so that with fewer than four pages the test stops before the loop
    // asks for a page past the last one.
    ASSERT_EQ(Form1->PageControl1->PageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Form1->PageControl1->Page(i)->Caption(), captions[i]);
        EXPECT_EQ(Form1->PageControl1->Page(i)->Name(), names[i]);
    }
    // The first tab is the one in front when the window opens.
    EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet1);
    // Form3 is the window whose label says it is loading, and Form9 is the one captioned Tips;
    // only their sizes and first texts are fixed here.
    EXPECT_EQ(Form3->ClientWidth(), 468);
    EXPECT_EQ(Form3->ClientHeight(), 355);
    EXPECT_EQ(Form3->Label1->Caption(), "Loading...please wait!");
    EXPECT_EQ(Form9->Caption(), "Tips");
    EXPECT_EQ(Form9->ClientWidth(), 443);
}

TEST_F(LayoutTest, KeyControlsInPlace)
{
    // Each case gives a control with its expected left, top, width and height; a wrong entry fails
    // only that field of that control.
    struct Case {
        TControl* c;
        int x, y, w, h;
    } cases[] = {
        {Form1->Edit1, 216, 104, 209, 21},       {Form1->Edit4, 272, 200, 153, 21},
        {Form1->ComboBox1, 312, 232, 113, 21},  {Form1->StaticText6, 424, 16, 191, 17},
        {Form1->Label10, 216, 32, 193, 13},     {Form1->ListBox2, 136, 148, 193, 105},
        {Form1->ScrollBar1, 128, 56, 217, 17},  {Form1->button2, 16, 48, 121, 41},
        {Form1->button3, 16, 96, 121, 41},      {Form1->Button9, 144, 48, 49, 17},
        {Form1->Label7, 160, 120, 257, 13},     {Form1->ProgressBar1, 176, 136, 233, 17},
        {Form1->Image4, 200, 160, 191, 25},     {Form1->ListView1, 120, 232, 377, 97},
        {Form1->Image12, 217, 88, 17, 17},      {Form1->BitBtn2, 8, 8, 193, 41},
        {Form1->CheckBox1, 232, 198, 17, 17},   {Form1->BitBtn4, 232, 216, 113, 41},
        {Form1->Image5, 120, 328, 377, 129},    {Form1->Image17, 432, 80, 185, 153},
    };
    for (const auto& c : cases) {
        // Every failure in this pass is tagged with the control's name, because the four checks
        // alone would not say which of the twenty controls was off.
        SCOPED_TRACE(c.c->Name().toStdString());
        EXPECT_EQ(c.c->Left(), c.x);
        EXPECT_EQ(c.c->Top(), c.y);
        EXPECT_EQ(c.c->Width(), c.w);
        EXPECT_EQ(c.c->Height(), c.h);
    }
}

TEST_F(LayoutTest, TextsAndStatesAtCreation)
{
    EXPECT_EQ(Form1->StaticText6->Caption(), "Checking your Connection...please wait");
    EXPECT_EQ(Form1->Label8->Caption(), "Tarnfly Version: 2.5");
    EXPECT_EQ(Form1->Label6->Caption(), "Built: 10th May 2006");
    // Label10 still shows its own name as its caption, since nothing sets its text at creation.
    EXPECT_EQ(Form1->Label10->Caption(), "Label10");
    EXPECT_EQ(Form1->Label7->Caption(), "Status: -Inactive-");
    EXPECT_EQ(Form1->Label12->Caption(), "Currently not submitting");
    EXPECT_EQ(Form1->Label9->Caption(), "Autopost not scheduled");
    EXPECT_EQ(Form1->StaticText8->Caption(), " Submission status report");
    EXPECT_EQ(Form1->button2->Caption(), "Start Submission");
    EXPECT_EQ(Form1->button3->Caption(), "Stop Submission");
    EXPECT_EQ(Form1->SetupAutopost->Caption(), "Autopost Setup");
    EXPECT_EQ(Form1->ComboBox1->Items(), (QStringList{"Business", "Computers", "Education", "Entertainment",
                                                       "Government", "Personal", "Miscellaneous"}));
    EXPECT_EQ(Form1->Memo2->Lines(),
              (QStringList{"How to get started: ", "1. click on the *Your Advertisement* ", "Panel, enter your details.",
                           "2. go to the ", "*Submission Center* panel.", "3. click the *Start ",
                           "Submission* button! It's that ", "easy!"}));
    EXPECT_EQ(Form1->ProgressBar1->Max(), 95);
    EXPECT_TRUE(Form1->CheckBox1->Checked());
    // Each failure message carries the image's name, because these loops give no other clue as to
    // which image failed.
    for (TImage* shown : {Form1->Image1, Form1->Image3, Form1->Image8})
        EXPECT_TRUE(shown->Visible()) << shown->Name().toStdString();
    for (TImage* hidden : {Form1->Image2, Form1->Image7, Form1->Image12, Form1->Image13})
        EXPECT_FALSE(hidden->Visible()) << hidden->Name().toStdString();
    // Hidden lists are plain line lists with no widget behind them.
    for (TListBox* l : {Form1->ListBox1, Form1->ListBox3, Form1->ListBox4, Form1->ListBox5, Form1->ListBox6})
        EXPECT_EQ(l->Widget(), nullptr) << l->Name().toStdString();
    // Column 0's header text and column 1's width of 185 make up the status list's layout at
    // creation.
    EXPECT_EQ(Form1->ListView1->Tree()->headerItem()->text(0), "Time");
    EXPECT_EQ(Form1->ListView1->Tree()->columnWidth(1), 185);
}

TEST_F(LayoutTest, HintsOnlyWhereGiven)
{
    EXPECT_EQ(Form1->Edit1->Hint(), "Please enter the Title of your Ad into this box!");
    EXPECT_EQ(Form1->Edit2->Hint(), "You can enter the description of your Ad here!");
    EXPECT_EQ(Form1->Edit3->Hint(), "This is the internet address you want to promote!");
    EXPECT_EQ(Form1->Edit4->Hint(), "Please enter your email address into this box!");
    EXPECT_EQ(Form1->button8->Hint(), "Click here to Manage, Create and Select unlimited Ads");
    EXPECT_EQ(Form1->BitBtn2->Hint(), "Click here to Load an Ad");
    // Controls that were given no hint report an empty string. button2 is among them even though
    // other buttons carry hints.
    for (TControl* c : std::initializer_list<TControl*>{Form1->Edit5, Form1->Edit6, Form1->BitBtn6, Form1->button2})
        EXPECT_EQ(c->Hint(), "") << c->Name().toStdString();
}

TEST_F(LayoutTest, MenuCaptions)
{
    QStringList seen;
    // A std::function is used rather than a plain lambda because the lambda calls itself through
    // walk. Each caption gets one '>' per level of nesting, so "&Exit" under "&File" is recorded
    // as ">&Exit".
    std::function<void(TMenuItem*, int)> walk = [&](TMenuItem* it, int depth) {
        seen << QString(depth, '>') + it->Caption();
        for (int i = 0; i < it->Count(); ++i)
            walk(it->Item(i), depth + 1);
    };
    for (int i = 0; i < Form1->MainMenu1->Count(); ++i)
        walk(Form1->MainMenu1->Item(i), 0);
    // The captions are listed in the menu's own depth-first order, so this one comparison checks
    // the nesting and the positions as well as the texts.
    EXPECT_EQ(seen, (QStringList{"&File", ">&Exit", "&Setup", ">&Autopost-Setup", ">&Ad-Manager", ">&Ad-Wizard",
                                 "&Help", ">&How do I start?", ">&Questions, Tips and Hints", ">-", ">&About",
                                 ">&Contact", ">-", ">&Visit our Homepage", "&Check for updates!", ">&Check now!",
                                 "&Related Products"}));
    // A top-level item without sub-items acts at once.
    EXPECT_EQ(Form1->RelatedProducts1->Menu(), nullptr);
    EXPECT_FALSE(Form1->About1->Action()->icon().isNull());
    EXPECT_TRUE(Form1->Checknow1->Action()->icon().isNull());
}

TEST_F(LayoutTest, TypingLimitBindsTypingOnly)
{
    // The harness clock moves on by 5000 before any typing, as in Screenshots before its grabs.
    Advance(5000);
    const QString typed(205, 'x');
    // The field already holds "My title", so 8 + 205 = 213 characters would be there; the typing
    // limit stops the field at 200.
    QTest::keyClicks(Form1->Edit1->Line(), typed);
    EXPECT_EQ(Form1->Edit1->Text().size(), 200);  // "My title" and the typed text, cut at 200
    // The field is emptied first so that the count below covers only the typed characters. All 250
    // are kept, so no limit at or below 250 applies to Edit3.
    Form1->Edit3->SetText("");
    QTest::keyClicks(Form1->Edit3->Line(), QString(250, 'u'));
    EXPECT_EQ(Form1->Edit3->Text().size(), 250);
    // Text set by the program is not cut: all 300 characters stay.
    Form1->Edit4->SetText(QString(300, 'e'));
    EXPECT_EQ(Form1->Edit4->Text().size(), 300);
}

// Writes a picture of each page when TARNFLY_SHOTS names a folder.
TEST_F(LayoutTest, Screenshots)
{
    const QString out = qEnvironmentVariable("TARNFLY_SHOTS");
    // The test is skipped unless the variable is set, so ordinary runs write no files.
    if (out.isEmpty())
        GTEST_SKIP() << "set TARNFLY_SHOTS to a folder to write screenshots";
    // mkpath also creates any missing parent folders, and it succeeds if the folder already
    // exists.
    QDir().mkpath(out);
    Advance(5000);
    Form9->Hide();
    for (int i = 0; i < 4; ++i) {
        // Each page is made active before its grab, since only the active page is drawn. The files
        // are numbered from 1, page1.png through page4.png.
        Form1->PageControl1->SetActivePage(Form1->PageControl1->Page(i));
        Form1->Handle()->grab().save(QStringLiteral("%1/page%2.png").arg(out).arg(i + 1));
    }
    Form3->Handle()->grab().save(out + "/splash.png");
}
