// The main window's commands: the openers of the other windows, the About
// message, the maker's pages and the site browser.
#include "adtools/admanager.h"
#include "adtools/adwizard.h"
#include "adtools/autopost.h"
#include "extras/howtostart.h"
#include "extras/questions.h"
#include "extras/tips.h"
#include "extras/updatecheck.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"
#include "platform/shell.h"
#include "tests/support/harness.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

namespace {
// A click as the user makes it: through the button's or the action's signal.
void press(TButton* b)
{
    // click() emits the button's pressed, released and clicked signals, so whatever handler is
    // connected to clicked runs just as it would after a mouse click.
    static_cast<QPushButton*>(b->Widget())->click();
}
void choose(TMenuItem* m)
{
    // trigger() emits the action's triggered signal, the same signal a menu choice emits, so the
    // menu item's handler runs without opening the menu.
    m->Action()->trigger();
}
}  // namespace

// The fixture for the main window's commands: three sample sites, all forms created, the splash
// passed, and the list of message boxes emptied, so a test sees only the boxes its own steps
// raise.
class CommandsTest : public AppTest {
public:
    void SetUp() override
    {
        AppTest::SetUp();
        // Three sites give the site browser "Site 0" to "Site 2", which
        // SiteListAndSiteBrowserAreIndependent relies on.
        WriteSampleData(3);
        CreateForms();
        Advance(5000);  // the splash hands over to the main window
        ASSERT_TRUE(Form1->Visible());
        // Emptied after set-up, so that AboutIsOneLineInOnePlainBox can require exactly one box.
        boxes.clear();
    }
};

// The window is fetched through a function because the cases are built before SetUp runs
// CreateForms, and Form12 and the other form pointers are only set then.
struct OpenerCase {
    const char* name;
    std::function<void()> click;
    std::function<TForm*()> target;
};

// Lets gtest print the case by its name in failure messages instead of its raw bytes.
void PrintTo(const OpenerCase& c, std::ostream* os)
{
    *os << c.name;
}

class Openers : public CommandsTest, public ::testing::WithParamInterface<OpenerCase> {};

// Each opener shows its window, which stays non-modal, with the main window visible and enabled
// beside it. A second click finds the window open and leaves it alone. Once the window is hidden,
// the next click shows it again.
TEST_P(Openers, ShowOnceWithoutTouchingTheMainWindow)
{
    const OpenerCase& c = GetParam();
    TForm* target = c.target();
    ASSERT_NE(target, nullptr);
    ASSERT_FALSE(target->Visible());
    int shows = 0;
    // Counts the runs of the window's show handling; a second show of an already visible window
    // must not run it.
    target->AddShowListener([&] { ++shows; });

    c.click();
    EXPECT_TRUE(target->Visible());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form1->Handle()->isEnabled());
    EXPECT_FALSE(target->Handle()->isModal());

    // Opening an open window changes nothing.
    c.click();
    EXPECT_TRUE(target->Visible());
    EXPECT_EQ(shows, 1);

    // Hidden again, the next opening runs the show handling again.
    target->Hide();
    c.click();
    EXPECT_TRUE(target->Visible());
    EXPECT_EQ(shows, 2);
    EXPECT_TRUE(ErrorTexts().empty());
}

// Twelve openers; each case's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(
    EveryOpener, Openers,
    ::testing::Values(
        OpenerCase{"AdManagerPage1", [] { press(Form1->button8); }, [] { return static_cast<TForm*>(Form12); }},
        OpenerCase{"AdManagerPage4", [] { press(Form1->BitBtn2); }, [] { return static_cast<TForm*>(Form12); }},
        OpenerCase{"AdManagerMenu", [] { choose(Form1->AdManager1); }, [] { return static_cast<TForm*>(Form12); }},
        OpenerCase{"AdWizardPage1", [] { press(Form1->BitBtn6); }, [] { return static_cast<TForm*>(Form10); }},
        OpenerCase{"AdWizardPage4", [] { press(Form1->BitBtn1); }, [] { return static_cast<TForm*>(Form10); }},
        OpenerCase{"AdWizardMenu", [] { choose(Form1->Wizard1); }, [] { return static_cast<TForm*>(Form10); }},
        OpenerCase{"AutopostPage1", [] { press(Form1->BitBtn3); }, [] { return static_cast<TForm*>(Form4); }},
        OpenerCase{"AutopostPage4", [] { press(Form1->SetupAutopost); }, [] { return static_cast<TForm*>(Form4); }},
        OpenerCase{"AutopostMenu", [] { choose(Form1->SetupAutopost1); }, [] { return static_cast<TForm*>(Form4); }},
        OpenerCase{"HowDoIStart", [] { choose(Form1->HowdoIstart1); }, [] { return static_cast<TForm*>(Form2); }},
        OpenerCase{"Questions", [] { choose(Form1->QuestionsTipsandHints1); },
                   [] { return static_cast<TForm*>(Form11); }},
        OpenerCase{"UpdateCheck", [] { choose(Form1->Checknow1); }, [] { return static_cast<TForm*>(Autoupdate); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Three different openers of the Ad Manager in a row give one show, because the second and the
// third find the window already visible.
TEST_F(CommandsTest, OpenersOfOneWindowShareItsState)
{
    int shows = 0;
    Form12->AddShowListener([&] { ++shows; });
    press(Form1->button8);
    choose(Form1->AdManager1);
    press(Form1->BitBtn2);
    EXPECT_EQ(shows, 1);
    // Other windows open beside it; none of them closes another.
    choose(Form1->HowdoIstart1);
    choose(Form1->QuestionsTipsandHints1);
    for (TForm* f : std::initializer_list<TForm*>{Form1, Form12, Form2, Form11})
        EXPECT_TRUE(f->Visible()) << f->Name().toStdString();
}

TEST_F(CommandsTest, OpenersWorkDuringARun)
{
    // A run must be under way, so that the openers are checked while it goes on.
    press(Form1->button2);  // Start Submission
    ASSERT_TRUE(Form1->Run.SubmittingFlag);
    choose(Form1->HowdoIstart1);
    press(Form1->BitBtn6);
    EXPECT_TRUE(Form2->Visible());
    EXPECT_TRUE(Form10->Visible());
    EXPECT_TRUE(Form1->Run.SubmittingFlag);
    // The run's timer is still enabled, so opening two windows neither stops nor pauses the run.
    EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(CommandsTest, AboutIsOneLineInOnePlainBox)
{
    choose(Form1->About1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, dialogs::Kind::Message);  // one OK button
    EXPECT_EQ(boxes[0].caption, Application->Title());
    const QString text = boxes[0].text;
    EXPECT_FALSE(text.contains('\n'));
    // Product, maker's site, the company behind it, then the contact address.
    const qsizetype product = text.indexOf("Tarnfly");
    const qsizetype site = text.indexOf(appinfo::MakerHost());
    const qsizetype company = text.indexOf("Ltd.");
    const qsizetype mail = text.indexOf(QString::fromLatin1(appinfo::kContactMail));
    EXPECT_EQ(product, 0);
    EXPECT_GT(site, product);
    EXPECT_GT(company, site);
    EXPECT_GT(mail, company);
    // Beyond the order, the whole text must be exactly the one the main window defines.
    EXPECT_EQ(text, TForm1::AboutText());
}

// The path is appended to MakerUrl(), so "" opens the home page itself.
struct PageCase {
    const char* name;
    std::function<TMenuItem*()> item;
    const char* path;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MakerPages : public CommandsTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MakerPages, OneAddressOnTheMakersSite)
{
    const PageCase& c = GetParam();
    std::vector<QString> opened;
    // The opener only records each address, so no browser starts and the test can count the calls.
    shell::SetUrlOpener([&](const QString& url) { opened.push_back(url); });
    choose(c.item());
    ASSERT_EQ(opened.size(), 1u);
    // For Contact, the one address opened is MakerUrl() followed by "/contact.php".
    EXPECT_EQ(opened[0], appinfo::MakerUrl() + QString::fromLatin1(c.path));
    const QUrl url(opened[0]);
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.scheme() == "http" || url.scheme() == "https") << url.scheme().toStdString();
    EXPECT_EQ(url.host(), appinfo::MakerHost());
    EXPECT_EQ(url.path(), QString::fromLatin1(c.path));  // the home page has no closing "/"
    EXPECT_TRUE(boxes.empty());
    // Opening a page leaves the main window showing.
    EXPECT_FALSE(Form1->Handle()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    ThreePages, MakerPages,
    ::testing::Values(PageCase{"Homepage", [] { return Form1->VisitourHomepage1; }, ""},
                      PageCase{"Contact", [] { return Form1->Contact1; }, "/contact.php"},
                      PageCase{"RelatedProducts", [] { return Form1->RelatedProducts1; }, "/others.php"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the site browser

struct BrowserCase {
    const char* name;
    // Runs before CreateForms, so it can change data.txt before the main window reads it.
    std::function<void(AppTest&)> prepare;
    int max;                 // the scroll bar's range is 0 to max
    const char* first;       // Edit5 after set-up
    QStringList afterSteps;  // Edit5 after each single step to the right
    const char* last;        // Edit5 at the far right end
};

void PrintTo(const BrowserCase& c, std::ostream* os)
{
    *os << c.name;
}

// Derived from AppTest and not from CommandsTest, so each case can change the data files before
// the forms are created.
class SiteBrowser : public AppTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(SiteBrowser, EveryPositionShowsItsSite)
{
    const BrowserCase& c = GetParam();
    WriteSampleData(3);
    c.prepare(*this);
    CreateForms();
    Advance(5000);
    boxes.clear();
    // triggerAction moves the value as the arrow or the keyboard would and emits valueChanged,
    // which updates Edit5.
    auto* bar = static_cast<QScrollBar*>(Form1->ScrollBar1->Widget());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), c.max);
    EXPECT_EQ(Form1->Edit5->Text(), c.first);
    // Kept so the end of the test can check that the bar changed no selection in the site list.
    const int selected = Form1->ListBox2->ItemIndex();

    // With three sites the third step is already at the maximum of 2, so Edit5 stays "Site 2".
    for (const QString& expected : c.afterSteps) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(Form1->Edit5->Text(), expected);
    }
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Form1->Edit5->Text(), c.last);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // past the end: nowhere to go
    EXPECT_EQ(Form1->Edit5->Text(), c.last);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Form1->Edit5->Text(), c.first);

    // Moving the bar never fails and selects nothing in the site list.
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(Form1->ListBox2->ItemIndex(), selected);
}

// max is the number of site names minus one, but never below 0: three names give 2, and one name,
// an empty file or a missing file give 0, with Edit5 empty when there are no names. Two names, "A"
// and "B", give 1.
INSTANTIATE_TEST_SUITE_P(
    Table, SiteBrowser,
    ::testing::Values(
        BrowserCase{"ThreeSites", [](AppTest&) {}, 2, "Site 0", {"Site 1", "Site 2", "Site 2"}, "Site 2"},
        BrowserCase{"OneSite", [](AppTest& t) { t.WriteFile("data.txt", "Only site\r\n"); }, 0, "Only site",
                    {"Only site"}, "Only site"},
        BrowserCase{"NoSites", [](AppTest& t) { t.WriteFile("data.txt", ""); }, 0, "", {""}, ""},
        BrowserCase{"NoSiteFile", [](AppTest& t) { t.Remove("data.txt"); }, 0, "", {""}, ""},
        // More script addresses than site names: the browser follows the names.
        BrowserCase{"FewerNamesThanAddresses", [](AppTest& t) { t.WriteFile("data.txt", "A\r\nB"); }, 1, "A",
                    {"B"}, "B"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bar and the list are set apart on purpose. The bar is left at 1, the run selects index 1 in
// the list, and the list is then moved to 2 while the bar and Edit5 stay at 1.
TEST_F(CommandsTest, SiteListAndSiteBrowserAreIndependent)
{
    auto* bar = static_cast<QScrollBar*>(Form1->ScrollBar1->Widget());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(Form1->Edit5->Text(), "Site 1");
    // A run selects the sites it posts; the browser stays where it is.
    press(Form1->button2);
    // Gives the run time to select a site in the list. The index it reaches, 1, matches the bar's
    // value only by chance, which is why the list is moved to 2 below.
    Advance(10000);
    EXPECT_EQ(Form1->ListBox2->ItemIndex(), 1);
    Form1->ListBox2->SetItemIndex(2);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(Form1->Edit5->Text(), "Site 1");
}
