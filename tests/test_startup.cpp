// Start-up: the splash's hand-over, the main window's set-up and data files,
// the exit write, the start-up flag writers and the tips window.
#include "adtools/admanager.h"
#include "adtools/autopost.h"
#include "extras/tips.h"
#include "main/splash.h"
#include "main/tarnmain.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <functional>

namespace {
// The text every one of the main window's four status bars is compared with in SetupFailure when a
// row's statusSet is true; otherwise each bar must be empty.
const char* kStatus = "Datasets loaded, ready for submission!";
}

// Adds nothing to AppTest, whose helpers (WriteSampleData, CreateForms, Advance, ErrorTexts,
// boxes, whileOpen) every test here relies on.
class StartupTest : public AppTest {};

TEST_F(StartupTest, SplashHandsOverAfterFiveSeconds)
{
    WriteSampleData();
    CreateForms();
    EXPECT_TRUE(Form3->Visible());
    EXPECT_FALSE(Form1->Visible());
    // Advance moves the test clock; 4999 ms is one short of the hand-over, so neither window may
    // change yet.
    Advance(4999);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_FALSE(Form1->Visible());
    // The one further millisecond reaches 5000 ms exactly, when the splash's timer swaps the
    // splash for the main window.
    Advance(1);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_TRUE(Form1->Visible());
    // The splash's timer must be off after its single firing; the long advance below checks that
    // the splash does not come back.
    EXPECT_FALSE(Form3->Timer1->Enabled());
    Advance(60000);
    EXPECT_FALSE(Form3->Visible());
}

// The splash is on the screen, painted, before the main window is created
// and loads its data files.
TEST_F(StartupTest, SplashIsPaintedBeforeTheDataFilesLoad)
{
    WriteSampleData();
    // Application-wide filter that records, at the first paint of any widget inside the splash's
    // window, whether the main window pointer was already set at that moment.
    struct Watch : QObject {
        bool painted = false;
        bool mainWindowExisted = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Form3 is tested for null because the filter is installed before CreateForms makes
            // the splash, so events arrive while no splash exists yet.
            if (!painted && e->type() == QEvent::Paint && Form3 && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == Form3->Handle()) {
                painted = true;
                mainWindowExisted = Form1 != nullptr;
            }
            // Returning false passes every event on to its target, so the filter only watches and
            // changes no painting.
            return false;
        }
    } watch;
    // Installed on the application so it sees widgets created later; removed right after
    // CreateForms so it never outlives the local watch object.
    qApp->installEventFilter(&watch);
    CreateForms();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.painted);
    EXPECT_FALSE(watch.mainWindowExisted);
}

// One row of the flag table: what tips.txt holds before start-up, and what the tips window, the
// main window's box and the error boxes must show after the hand-over.
struct FlagCase {
    const char* name;
    const char* content;  // nullptr: no file
    bool tipsShown;
    bool boxTicked;
    // "%path" in this text is replaced by the full path of tips.txt before comparing.
    const char* error;  // message after the data folder path, or nullptr
};

class StartupFlag : public AppTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(StartupFlag, FirstLineDecides)
{
    const FlagCase& c = GetParam();
    WriteSampleData();
    // Removed first so the missing row really starts without the file, whatever WriteSampleData
    // wrote.
    Remove("tips.txt");
    if (c.content)
        WriteFile("tips.txt", c.content);
    CreateForms();
    // No box may appear while the windows are created; a bad flag file only shows its error at the
    // hand-over, after Advance(5000).
    ASSERT_TRUE(ErrorTexts().empty());
    // Ticked by program before the hand-over, so boxTicked shows whether reading the flag changed
    // it: the table expects it still ticked in every row except those whose first line is exactly
    // Checkbox0.
    Form1->CheckBox1->SetChecked(true);
    if (QByteArray(c.name) == "Checkbox0_clears")
        Form1->CheckBox1->SetChecked(true);
    Advance(5000);
    EXPECT_TRUE(Form1->Visible());
    // The tips window opens only when the first line is exactly "Checkbox1", ended by CRLF, by a
    // lone LF or by nothing else in the rows given.
    EXPECT_EQ(Form9->Visible(), c.tipsShown);
    EXPECT_EQ(Form1->CheckBox1->Checked(), c.boxTicked);
    if (c.error) {
        ASSERT_EQ(ErrorTexts().size(), 1u);
        QString expected = QString::fromUtf8(c.error);
        expected.replace("%path", Path("tips.txt"));
        EXPECT_EQ(ErrorTexts()[0], expected);
    } else {
        EXPECT_TRUE(ErrorTexts().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupFlag,
    ::testing::Values(FlagCase{"Checkbox1", "Checkbox1\r\n", true, true, nullptr},
                      FlagCase{"Checkbox0_clears", "Checkbox0\r\n", false, false, nullptr},
                      FlagCase{"Checkbox0_no_line_end", "Checkbox0", false, false, nullptr},
                      FlagCase{"Checkbox1_lone_lf_and_more", "Checkbox1\nCheckbox0\n", true, true, nullptr},
                      FlagCase{"lower_case", "checkbox1\r\n", false, true, nullptr},
                      FlagCase{"trailing_blank", "Checkbox1 \r\n", false, true, nullptr},
                      FlagCase{"empty_first_line", "\r\nCheckbox1\r\n", false, true, nullptr},
                      FlagCase{"second_line_only", "x\r\nCheckbox1\r\n", false, true, nullptr},
                      FlagCase{"missing", nullptr, false, true,
                               "Cannot open file \"%path\". No such file or directory."},
                      FlagCase{"empty", "", false, true, "List index out of bounds (0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, TipsWindowShowsNoticeEmptyLineAndOneTip)
{
    WriteSampleData();
    WriteFile("tips.txt", "Checkbox1\r\n");
    // Fixes the tip pick at 7 so the third memo line can be compared with one known tip text.
    TForm9::DrawTip = [] { return 7; };
    CreateForms();
    Advance(5000);
    ASSERT_TRUE(Form9->Visible());
    const QStringList lines = Form9->Memo1->Lines();
    // Three lines in order: the notice, an empty line, then the single tip.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], TForm9::Notice());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Did you know that You can see which Advertising- Networks and Sites are used for submission "
                        "under the *Advertising- Networks and Sites* Panel?");
    // The tips window's own box starts ticked when it was opened by a Checkbox1 flag.
    EXPECT_TRUE(Form9->CheckBox1->Checked());
}

TEST_F(StartupTest, FlagWritersWriteElevenBytes)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    Form1->CheckBox1->SetChecked(true);
    // BitBtn4 writes the main window's box as one 11-byte line, "Checkbox1" or "Checkbox0"
    // followed by CRLF.
    Form1->BitBtn4->Click();
    EXPECT_EQ(ReadFile("tips.txt"), QByteArray("Checkbox1\r\n"));
    Form1->CheckBox1->SetChecked(false);
    Form1->BitBtn4->Click();
    EXPECT_EQ(ReadFile("tips.txt"), QByteArray("Checkbox0\r\n"));
    // boxes holds the dialogs shown so far; saving the flag from the main window must show none.
    EXPECT_TRUE(boxes.empty());

    // Button1 on the tips window writes the flag from that window's own box and then hides the
    // window.
    Form9->Show();
    Form9->Button1->Click();  // box untouched: ticked
    EXPECT_EQ(ReadFile("tips.txt"), QByteArray("Checkbox1\r\n"));
    EXPECT_FALSE(Form9->Visible());
    Form9->Show();
    Form9->CheckBox1->SetChecked(false);
    Form9->Button1->Click();
    EXPECT_EQ(ReadFile("tips.txt"), QByteArray("Checkbox0\r\n"));
    EXPECT_TRUE(Form1->CheckBox1->Checked() == false);  // OK leaves the main window's box alone
}

// A flag write cut short (here by the file size limit, as by a kill or a full
// disk) leaves the earlier flag whole, never an empty or partial file.
struct FlagWriterCase {
    const char* name;
    // Runs one of the two flag writers while the file size limit is in force.
    std::function<void()> press;
};

class FlagWriter : public AppTest, public ::testing::WithParamInterface<FlagWriterCase> {};

TEST_P(FlagWriter, FailedWriteKeepsTheEarlierFlag)
{
    WriteSampleData();
    WriteFile("tips.txt", "Checkbox1\r\n");
    CreateForms();
    Advance(5000);
    Form1->CheckBox1->SetChecked(false);
    Form9->CheckBox1->SetChecked(false);
    {
        // A 4-byte limit is below the 11 bytes of a flag line, so the write cannot complete; the
        // block ends the limit before the file is read back.
        FileSizeLimit limit(4);
        ASSERT_TRUE(limit.Active());
        GetParam().press();
    }
    // One error box, the old flag intact, and no other entry matching *tips* in the folder, hidden
    // ones included, so nothing the failed write created stays beside it.
    EXPECT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ReadFile("tips.txt"), QByteArray("Checkbox1\r\n"));
    EXPECT_EQ(QDir(dir->path()).entryList({"*tips*"}, QDir::Files | QDir::Hidden), QStringList{"tips.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FlagWriter,
    ::testing::Values(FlagWriterCase{"SaveSettings", [] { Form1->BitBtn4->Click(); }},
                      FlagWriterCase{"TipsOk",
                                     [] {
                                         Form9->Show();
                                         Form9->Button1->Click();
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a file-size limit a write past it fails with its usual error box:
// the program's start-up keeps the limit's signal from ending the program.
TEST_F(StartupTest, FileSizeLimitGivesAnErrorBoxNotAnEnd)
{
    // The fast death-test style forks without re-running the test binary, so the child still has
    // the forms created in this test.
    GTEST_FLAG_SET(death_test_style, "fast");
    WriteSampleData();
    CreateForms();
    Advance(5000);
    Form1->CheckBox1->SetChecked(true);
    // Runs in the child: the save must return and show exactly one box with the EFBIG text, and
    // _Exit turns that check into the exit code without running destructors or exit handlers.
    auto saveUnderLimit = [this] {
        // The signal is as the start-up routine left it (the tests' main runs it).
        FileSizeLimit limit(4);
        Form1->BitBtn4->Click();
        std::_Exit(ErrorTexts() == std::vector<QString>{QStringLiteral("I/O error %1.").arg(EFBIG)} ? 0 : 1);
    };
    // Exit code 0 means the child was not ended by the signal and the box text matched; the empty
    // pattern ignores its error output.
    EXPECT_EXIT(saveUnderLimit(), ::testing::ExitedWithCode(0), "");
    // The parent still finds Checkbox0, so the child's failed write left nothing on disk.
    EXPECT_EQ(ReadFile("tips.txt"), QByteArray("Checkbox0\r\n"));
}

TEST_F(StartupTest, TipsOkThatCannotWriteKeepsWindowOpen)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    Remove("tips.txt");
    QDir().mkpath(Path("tips.txt"));  // a folder in the file's place
    Form9->Show();
    // Button1 hides the window only after a successful write; here it stays open and one "Cannot
    // create file" box names the path.
    Form9->Button1->Click();
    EXPECT_TRUE(Form9->Visible());
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_TRUE(ErrorTexts()[0].startsWith("Cannot create file \"" + Path("tips.txt") + "\". "));
}

TEST_F(StartupTest, HandOverWaitsForAllWindowsBehindSetupError)
{
    WriteSampleData();
    WriteFile("tips.txt", "Checkbox1\r\n");
    // Without urls.txt the set-up shows an error box while CreateForms is still running.
    Remove("urls.txt");
    // The set-up's error box stays open past the hand-over's time.
    bool sawSplashHidden = true;
    // whileOpen runs while a dialog is open; it moves the clock 8000 ms, past the 5000 ms
    // hand-over, and records whether the splash was hidden meanwhile.
    whileOpen = [&](const dialogs::Request&) {
        Advance(8000);
        sawSplashHidden = !Form3->Visible();
    };
    CreateForms();
    whileOpen = nullptr;
    EXPECT_FALSE(sawSplashHidden);  // still waiting while windows are missing
    // Once CreateForms returns the hand-over has happened: the splash is gone and the main and
    // tips windows are up, the tips showing their three lines.
    EXPECT_FALSE(Form3->Visible());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form9->Visible());
    EXPECT_EQ(Form9->Memo1->Lines().size(), 3);
}

// One set-up row: prepare damages the folder after WriteSampleData(3), and errors lists the boxes
// in the order they must appear.
struct SetupCase {
    const char* name;
    std::function<void(AppTest&)> prepare;
    std::vector<const char*> errors;  // "%dir" stands for the data folder
    bool statusSet;
    const char* title;  // expected Edit1
    const char* email;
    const char* section;
    const char* edit6;
    int sites;    // lines in ListBox2
    int scripts;  // lines in ListBox5
    // Expected maximum of ScrollBar1: 2 in the rows with three sites, 0 when no site loads.
    int scrollMax;
};

// Lets the test framework print a failing parameter by its name instead of its raw bytes.
void PrintTo(const SetupCase& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetupFailure : public AppTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupFailure, EachFileLoadsOnItsOwn)
{
    const SetupCase& c = GetParam();
    WriteSampleData(3);
    c.prepare(*this);
    CreateForms();
    std::vector<QString> expected;
    for (const char* e : c.errors)
        expected.push_back(QString::fromUtf8(e).replace("%dir", dir->path()));
    EXPECT_EQ(ErrorTexts(), expected);
    for (TStatusBar* s : {Form1->StatusBar1, Form1->StatusBar2, Form1->StatusBar3, Form1->StatusBar4})
        EXPECT_EQ(s->SimpleText(), c.statusSet ? kStatus : "");
    EXPECT_EQ(Form1->Edit1->Text(), c.title);
    EXPECT_EQ(Form1->Edit4->Text(), c.email);
    EXPECT_EQ(Form1->ComboBox1->Text(), c.section);
    EXPECT_EQ(Form1->Edit6->Text(), c.edit6);
    EXPECT_EQ(Form1->ListBox2->Items().Count(), c.sites);
    EXPECT_EQ(Form1->ListBox5->Items().Count(), c.scripts);
    EXPECT_EQ(Form1->ScrollBar1->Max(), c.scrollMax);
    // With any site loaded the first one is selected and its text "Site 0" shown in Edit5; with
    // none the index is -1 and Edit5 empty.
    EXPECT_EQ(Form1->ListBox2->ItemIndex(), c.sites > 0 ? 0 : -1);
    EXPECT_EQ(Form1->Edit5->Text(), c.sites > 0 ? "Site 0" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetupFailure,
    ::testing::Values(
        SetupCase{"all_present", [](AppTest&) {}, {}, true, "My title", "me@mysite.example", "Computers",
                  "standart.msg", 3, 8, 2},
        SetupCase{"no_urls",
                  [](AppTest& t) { QFile::remove(t.dir->path() + "/urls.txt"); },
                  {"Cannot open file \"%dir/urls.txt\". No such file or directory."},
                  false, "My title", "me@mysite.example", "Computers", "standart.msg", 3, 8, 2},
        SetupCase{"no_names",
                  [](AppTest& t) { QFile::remove(t.dir->path() + "/data.txt"); },
                  {"Cannot open file \"%dir/data.txt\". No such file or directory."},
                  false, "My title", "me@mysite.example", "Computers", "standart.msg", 0, 8, 0},
        SetupCase{"no_default_ad",
                  [](AppTest& t) { QFile::remove(t.dir->path() + "/ads/standart.msg"); },
                  {"Cannot open file \"%dir/ads/standart.msg\". No such file or directory."},
                  false, "", "", "Business", "", 3, 8, 2},
        SetupCase{"no_scripts",
                  [](AppTest& t) { QFile::remove(t.dir->path() + "/values.txt"); },
                  {"Cannot open file \"%dir/values.txt\". No such file or directory."},
                  false, "My title", "me@mysite.example", "Computers", "standart.msg", 3, 0, 2},
        SetupCase{"two_missing",
                  [](AppTest& t) {
                      // Two files removed give two boxes, urls.txt's before values.txt's.
                      QFile::remove(t.dir->path() + "/urls.txt");
                      QFile::remove(t.dir->path() + "/values.txt");
                  },
                  {"Cannot open file \"%dir/urls.txt\". No such file or directory.",
                   "Cannot open file \"%dir/values.txt\". No such file or directory."},
                  false, "My title", "me@mysite.example", "Computers", "standart.msg", 3, 0, 2},
        SetupCase{"empty_names", [](AppTest& t) { t.WriteFile("data.txt", ""); },
                  {"List index out of bounds (0)"}, false, "My title", "me@mysite.example", "Computers",
                  "standart.msg", 0, 8, 0},
        SetupCase{"ad_of_three_lines", [](AppTest& t) { t.WriteFile("ads/standart.msg", "T\r\nD\r\nU\r\n"); },
                  {"List index out of bounds (3)"}, true, "T", "", "Business", "", 3, 8, 2},
        SetupCase{"ad_of_seven_lines",
                  [](AppTest& t) { t.WriteFile("ads/standart.msg", "T\r\nD\r\nU\r\nE\r\nS\r\n6\r\n7\r\n"); },
                  {}, true, "T", "E", "S", "standart.msg", 3, 8, 2},
        SetupCase{"no_ads_folder",
                  [](AppTest& t) { QDir(t.dir->path() + "/ads").removeRecursively(); },
                  {"Cannot open file \"%dir/ads/standart.msg\". No such file or directory."},
                  false, "", "", "Business", "", 3, 8, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// What the user types into a field of the main window, replacing its text.
void Type(TEdit* field, const QString& text)
{
    QLineEdit* line = field->Line();
    // Focus, select all and Delete empty the field through key events, then each character is
    // typed as a key, so the field reacts as to user input rather than to a set text.
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// The exit write replaces the stored default ad with the fields only when the
// user set an ad: one the user never touched stays as it is, whatever the
// fields could hold of it.
struct ExitWriteCase {
    const char* name;
    const char* stored;  // "ads/standart.msg" at start; nullptr: none
    std::function<void(AppTest&)> act;
    const char* atExit;  // nullptr: the same as stored; "": no file
    const char* error;   // the exit write's error box, or nullptr
};

void PrintTo(const ExitWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExitWrite : public AppTest, public ::testing::WithParamInterface<ExitWriteCase> {};

TEST_P(ExitWrite, KeepsAnAdTheUserNeverSet)
{
    const ExitWriteCase& c = GetParam();
    WriteSampleData();
    Remove("ads/standart.msg");
    // "%long" expands to 40000 'L' bytes, longer than the fields can hold; a null stored gives
    // empty bytes and no file.
    const QByteArray stored = QByteArray(c.stored ? c.stored : "").replace("%long", QByteArray(40000, 'L'));
    if (c.stored)
        WriteFile("ads/standart.msg", stored);
    CreateForms();
    Advance(5000);
    if (c.act)
        c.act(*this);
    // Cleared so only the boxes raised by DestroyForms, the exit write, are compared.
    boxes.clear();
    DestroyForms();
    EXPECT_EQ(ErrorTexts(), c.error ? std::vector<QString>{c.error} : std::vector<QString>{});
    // No file is expected when there was none and nothing was written, or when atExit is the empty
    // text.
    if ((!c.atExit && !c.stored) || (c.atExit && !*c.atExit))
        EXPECT_FALSE(Exists("ads/standart.msg")) << "no empty ad made up, no folder made";
    else
        EXPECT_EQ(ReadFile("ads/standart.msg"), c.atExit ? QByteArray(c.atExit) : stored);
}

// Five CRLF lines: title, description, address, e-mail and section, the values the set-up puts
// into the main window's fields.
const char* const kSampleAd = "My title\r\nMy description\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n";

// Only typing or loading another ad writes: FiveLinesWithCrLf keeps the untouched fields and
// writes an empty description line; TypedWithoutADefaultAd fills the rest from empty fields and
// section Business; without the ads folder an untouched ad writes nothing, while a typed one gives
// "Invalid filename." and still no file.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitWrite,
    ::testing::Values(
        ExitWriteCase{"Untouched", kSampleAd, nullptr, nullptr, nullptr},
        ExitWriteCase{"UntouchedLinesPastTheFieldsLimits", "%long\r\nD\r\n%long\r\nE\r\nS\r\n", nullptr, nullptr,
                      nullptr},
        ExitWriteCase{"UntouchedShortAd", "T\r\nD\r\nU\r\n", nullptr, nullptr, nullptr},
        ExitWriteCase{"UntouchedSevenLines", "T\r\nD\r\nU\r\nE\r\nS\r\n6\r\n7\r\n", nullptr, nullptr, nullptr},
        ExitWriteCase{"NoDefaultAd", nullptr, nullptr, nullptr, nullptr},
        ExitWriteCase{"FiveLinesWithCrLf", kSampleAd,
                      [](AppTest&) {
                          Type(Form1->Edit1, "New title");
                          Type(Form1->Edit2, "");
                      },
                      "New title\r\n\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n", nullptr},
        ExitWriteCase{"TypedWithoutADefaultAd", nullptr, [](AppTest&) { Type(Form1->Edit1, "Typed"); },
                      "Typed\r\n\r\n\r\n\r\nBusiness\r\n", nullptr},
        ExitWriteCase{"AnotherAdLoaded", kSampleAd,
                      [](AppTest& t) {
                          // Writes a second ad, selects row 0 of Form12's list and runs its click
                          // handler; the expected result shows that row's ad becomes the written
                          // default.
                          t.WriteFile("ads/other", "O\r\nD\r\nU\r\nE\r\nS\r\n");
                          Form12->Show();
                          Form12->ListBox1->SetItemIndex(0);
                          Form12->ListBox1Click();
                      },
                      "O\r\nD\r\nU\r\nE\r\nS\r\n", nullptr},
        ExitWriteCase{"UntouchedWithoutAdsFolder", kSampleAd,
                      [](AppTest& t) { QDir(t.Path("ads")).removeRecursively(); }, "", nullptr},
        ExitWriteCase{"TypedWithoutAdsFolder", kSampleAd,
                      [](AppTest& t) {
                          Type(Form1->Edit1, "Typed");
                          QDir(t.Path("ads")).removeRecursively();
                      },
                      "", "Invalid filename."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, FailedExitWriteLeavesOldAdAndStopsTimersFirst)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    const QByteArray old = ReadFile("ads/standart.msg");
    // A 200-character title makes the exit write far longer than the 16-byte limit below.
    Type(Form1->Edit1, QString(200, 'x'));
    bool timersOff = false;
    // Checks, at the moment the error box is open, that the main window's timers 1, 2 and 6 are
    // off and Form4 is already destroyed.
    whileOpen = [&](const dialogs::Request&) {
        // The windows created after the main window are gone by now.
        timersOff = !Form1->Timer1->Enabled() && !Form1->Timer2->Enabled() && !Form1->Timer6->Enabled() &&
                    Form4 == nullptr;
    };
    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Active());
        DestroyForms();
    }
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0], QStringLiteral("I/O error %1.").arg(EFBIG));
    EXPECT_TRUE(timersOff);
    // The failed write leaves the earlier ad byte for byte.
    EXPECT_EQ(ReadFile("ads/standart.msg"), old);
}

TEST_F(StartupTest, CloseAndExitEndTheProgram)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    EXPECT_TRUE(Form1->TrayIcon.Present());
    // The tray icon's tip is the application title, cut to 63 characters if longer.
    EXPECT_EQ(Form1->TrayIcon.Tip(), Application->Title());
    // Closing by the user removes the tray icon, hides the main window and ends the application.
    Form1->userClosed();
    EXPECT_FALSE(Form1->TrayIcon.Present());
    EXPECT_FALSE(Form1->Visible());
    EXPECT_TRUE(Application->Terminated());
}

TEST(TrayTip, CutTo63Characters)
{
    // 70 characters are cut to 63; a shorter tip comes back unchanged.
    EXPECT_EQ(TNotifyIcon::CutTip(QString(70, 'a')).size(), 63);
    EXPECT_EQ(TNotifyIcon::CutTip("Tarnfly www.tarnfly.example"), "Tarnfly www.tarnfly.example");
}

TEST_F(StartupTest, NineWindowsInOrderOnlySplashVisible)
{
    WriteSampleData();
    CreateForms();
    QStringList names;
    // Forms are listed in creation order, and before the hand-over only the splash may be visible.
    for (TForm* f : Application->Forms()) {
        names << f->Name();
        EXPECT_EQ(f->Visible(), f == Form3) << f->Name().toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Form3", "Form1", "Form2", "Form4", "Form9", "Form10", "Form11", "Form12",
                                  "Autoupdate"}));
    EXPECT_EQ(Form1->ProgramVersion, 25);
    // The program folder is the bin folder under the test data folder, with its trailing slash.
    EXPECT_EQ(Form1->ProgramFolder, Path("bin/"));
    // Timers switched on in their window's definition count from creation.
    EXPECT_TRUE(Form1->Timer2->Enabled());
    EXPECT_TRUE(Form1->Timer6->Enabled());
    EXPECT_TRUE(Form4->Timer1->Enabled());
    // Timers 1 and 7 of the main window start off until something switches them on.
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Form1->Timer7->Enabled());
}

TEST_F(StartupTest, ExitMenuEndsTheProgramAndLeavesIconToDestruction)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    Form1->Exit1->Click();
    EXPECT_TRUE(Application->Terminated());
    // The Exit menu ends the program but leaves the tray icon in place until the windows are
    // destroyed.
    EXPECT_TRUE(Form1->TrayIcon.Present());
}

TEST_F(StartupTest, ShowingAVisibleWindowChangesNothing)
{
    WriteSampleData();
    WriteFile("tips.txt", "Checkbox1\r\n");
    CreateForms();
    Advance(5000);
    ASSERT_TRUE(Form9->Visible());
    Form9->Show();  // its show handler does not run again
    // Still three lines, so no second notice or tip was appended.
    EXPECT_EQ(Form9->Memo1->Lines().size(), 3);
}

TEST_F(StartupTest, SelectingByProgramRunsNoClickHandler)
{
    WriteSampleData();
    CreateForms();
    int clicks = 0;
    Form1->ListBox2->OnClick = [&] { ++clicks; };
    // Index 2 is the last of the three sites; setting it by program selects it without calling
    // OnClick.
    Form1->ListBox2->SetItemIndex(2);
    EXPECT_EQ(Form1->ListBox2->ItemIndex(), 2);
    // Index 3 is past the three sites and throws EListError, again without a click.
    EXPECT_THROW(Form1->ListBox2->SetItemIndex(3), EListError);
    EXPECT_EQ(clicks, 0);
}
