// Submission runs: Start, the ten-second step and run end, Pause, Resume and
// Stop, all in virtual time.
#include "adtools/autopost.h"
#include "main/tarnmain.h"
#include "platform/netstate.h"
#include "platform/sysutils.h"
#include "platform/timers.h"
#include "platform/webbrowser.h"
#include "tests/support/harness.h"

#include <QLocale>
#include <functional>
#include <vector>

namespace {

// The end text of a run in which no site failed. Runs with failed sites end on "Submission
// completed: k of n sites failed." instead, so matching this text also shows that every site was
// posted.
const QString kCompleted = QStringLiteral("Submission completed successfully!");


// Fixture for every run test. Open writes the data files and creates the forms, and f then points
// at the main form. The helpers read the report list view: a row's caption is the time it was
// made, sub-item 0 the site name and sub-item 1 its status. Time only moves through Advance, so a
// ten-second step costs no real time.
class RunTest : public AppTest {
public:
    // A public forwarder to Advance, so the NoRunCase lambdas, which only hold a RunTest&, can let
    // time pass.
    void Wait(qint64 ms) { Advance(ms); }

protected:
    // n script addresses; m site names when given (default: as many as n).
    void Open(int n, int m = -1)
    {
        // The sample data is written first. With m given, data.txt is then overwritten, so the
        // window sees n addresses and m names. For example, Open(4, 2) gives four addresses and
        // the names "Site 0" and "Site 1", each ended by CR LF.
        WriteSampleData(n);
        if (m >= 0) {
            QByteArray names;
            for (int i = 0; i < m; ++i)
                names += "Site " + QByteArray::number(i) + "\r\n";
            WriteFile(QStringLiteral("data.txt"), names);
        }
        // The forms are created only after every file is written, so the window starts with these
        // lists, and f is read from Form1 after that.
        CreateForms();
        f = Form1;
        // Boxes raised while the forms were created are dropped, so each test counts only its own.
        boxes.clear();
    }

    int Rows() const { return f->ListView1->Count(); }
    // The statuses seen in these tests are "Submitting" for the current site, "Done" once its
    // period is over, and "Failed" when its page could not be built.
    QString Status(int row) const { return f->ListView1->Item(row)->SubItem(1); }
    QString Name(int row) const { return f->ListView1->Item(row)->SubItem(0); }
    bool Ticked(int row) const { return f->ListView1->Item(row)->Checked(); }
    // The page written for this process, read from the bin folder; the name from OwnPageFileName
    // carries the process id.
    QString Page() const { return QString::fromUtf8(ReadFile(QStringLiteral("bin/") + sitepage::OwnPageFileName())); }

    // The status line and all four bars carry the same text.
    void ExpectStatus(const QString& text) const
    {
        // Label7 is the status line; Pause and Stop change it alone, so those tests check the bars
        // separately.
        EXPECT_EQ(f->Label7->Caption(), text);
        for (TStatusBar* s : {f->StatusBar1, f->StatusBar2, f->StatusBar3, f->StatusBar4})
            EXPECT_EQ(s->SimpleText(), text) << s->Name().toStdString();
    }

    // The submitting flag, the two images (7 shown while submitting, 8 otherwise) and Timer5 move
    // together. Timer1, the ten-second step timer, is checked by the callers themselves.
    void ExpectSubmitting(bool on) const
    {
        EXPECT_EQ(f->Run.SubmittingFlag, on);
        EXPECT_EQ(f->Image7->Visible(), on);
        EXPECT_EQ(f->Image8->Visible(), !on);
        EXPECT_EQ(f->Timer5->Enabled(), on);
    }

    // Everything a later look at the run state can tell apart.
    struct Snapshot {
        int rows;
        QString label7, label12, bar1;
        // step is Timer1's enabled state, sweep is Timer5's, flag is the submitting flag and
        // greenLamp is Image7's visibility.
        bool step, sweep, flag, greenLamp;
        int index, progress;
        // The defaulted comparison checks every field, so a single EXPECT_TRUE(Snap() == before)
        // catches a change in any of them.
        bool operator==(const Snapshot&) const = default;
    };
    // The braced values follow Snapshot's field order; reordering one side alone would compare the
    // wrong fields.
    Snapshot Snap() const
    {
        return {Rows(),
                f->Label7->Caption(),
                f->Label12->Caption(),
                f->StatusBar1->SimpleText(),
                f->Timer1->Enabled(),
                f->Timer5->Enabled(),
                f->Run.SubmittingFlag,
                f->Image7->Visible(),
                f->Run.CurrentSiteIndex,
                f->ProgressBar1->Position()};
    }

    // Stays null until Open runs or a test assigns Form1; RunEndRearmsAutopostOnlyWithTasks relies
    // on this to open the window only on its first pass.
    TForm1* f = nullptr;
};

// ---- whole runs over N script addresses and M site names

struct RunCase {
    int n;
    int m;                      // site names; -1: as many as n
    std::vector<int> progress;  // after each step that goes on
};

// Each RunCase runs the whole-run test once with its own n, m and bar positions.
class RunLength : public RunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunLength, PostsEverySiteForTenSecondsAndEndsFull)
{
    const RunCase& c = GetParam();
    // The name count the run really sees; -1 stands for as many names as addresses.
    const int m = c.m < 0 ? c.n : c.m;
    Open(c.n, c.m);
    // A bar position no run sets, so the check after Start can show that Start leaves the bar
    // alone.
    f->ProgressBar1->SetPosition(7);
    // button2 is Start. It posts the first site at once, before any period has passed.
    f->button2->Click();

    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Name(0), QStringLiteral("Site 0"));
    EXPECT_EQ(Status(0), QStringLiteral("Submitting"));
    // The current site's row stays unticked while Submitting; rows are ticked when they turn Done.
    EXPECT_FALSE(Ticked(0));
    EXPECT_EQ(f->ProgressBar1->Position(), 7) << "Start leaves the bar";
    ExpectStatus(QStringLiteral("Now posting to Network 1 of %1").arg(c.n));
    ExpectSubmitting(true);
    EXPECT_TRUE(f->Timer1->Enabled());
    // Site 0's page is built during Start itself, with the sample title "My title" filled in.
    EXPECT_TRUE(Page().contains(QStringLiteral("site 0 My title")));

    // Each pass covers one ten-second period. At 9999 ms the newest site still has its row alone,
    // and one millisecond later the next row appears. For n = 3, there are 2 rows at 10000 ms and
    // 3 at 20000 ms, and the run ends at 30000 ms.
    for (int k = 1; k < c.n; ++k) {
        SCOPED_TRACE(k);
        Advance(9999);
        EXPECT_EQ(Rows(), k) << "a site gets its full ten seconds";
        Advance(1);
        ASSERT_EQ(Rows(), k + 1);
        EXPECT_EQ(Status(k - 1), QStringLiteral("Done"));
        EXPECT_TRUE(Ticked(k - 1));
        // A site without a name line is posted all the same, under an empty name.
        EXPECT_EQ(Name(k), k < m ? QStringLiteral("Site %1").arg(k) : QString());
        EXPECT_EQ(Status(k), QStringLiteral("Submitting"));
        EXPECT_EQ(f->Run.CurrentSiteIndex, k);
        // The name list's selection follows the site index while a name exists and is -1 past the
        // last name, e.g. N4M2 at k = 2 and 3.
        EXPECT_EQ(f->ListBox2->ItemIndex(), k < m ? k : -1);
        ExpectStatus(QStringLiteral("Now posting to Network %1 of %2").arg(k + 1).arg(c.n));
        // The bar after step k is 100·k/m rounded, with halves going to the even neighbour: for n
        // = 8 and k = 3, 37.5 gives 38.
        EXPECT_EQ(f->ProgressBar1->Position(), c.progress.at(static_cast<size_t>(k - 1)));
        EXPECT_TRUE(Page().contains(QStringLiteral("site %1 My title").arg(k)));
        // One navigation per posted site, Start's included, so there are k + 1 after step k.
        EXPECT_EQ(f->WebBrowser2->NavigationCount(), k + 1);
    }

    // The period after the last site ends the run instead of adding a row n + 1.
    Advance(10000);
    ASSERT_EQ(Rows(), c.n) << "the last site is posted too; more names do not lengthen the run";
    for (int r = 0; r < c.n; ++r) {
        EXPECT_EQ(Status(r), QStringLiteral("Done")) << r;
        EXPECT_TRUE(Ticked(r)) << r;
    }
    ExpectStatus(kCompleted);
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently not submitting"));
    ExpectSubmitting(false);
    EXPECT_FALSE(f->Timer1->Enabled());
    // The end puts the site index and the name selection back to 0, ready for the next Start.
    EXPECT_EQ(f->Run.CurrentSiteIndex, 0);
    EXPECT_EQ(f->ListBox2->ItemIndex(), 0);
    // Here only a full bar is required; RunWithFailedSitesDoesNotEndAsASuccess checks the exact
    // end position.
    EXPECT_GE(f->ProgressBar1->Position(), f->ProgressBar1->Max()) << "full bar at the end";
    EXPECT_TRUE(ErrorTexts().empty());

    // The end itself navigates nowhere, so the count stays at one per site.
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), c.n);

    // A minute more after the end: with the step timer off, no row may be added and no page
    // posted.
    Advance(60000);
    EXPECT_EQ(Rows(), c.n) << "nothing steps after the end";
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), c.n);
    EXPECT_TRUE(boxes.empty());
}

// Each progress list holds the bar after each step except the last, so n = 1 has none. N4M2 shows
// the bar held at its top: at step 3, 100·3/2 is 150, yet the bar reads 100.
INSTANTIATE_TEST_SUITE_P(Sites, RunLength,
                         ::testing::Values(RunCase{1, -1, {}}, RunCase{2, -1, {50}}, RunCase{3, -1, {33, 67}},
                                           RunCase{4, -1, {25, 50, 75}},
                                           // 12.5 -> 12, 37.5 -> 38, 62.5 -> 62, 87.5 -> 88
                                           RunCase{8, -1, {12, 25, 38, 50, 62, 75, 88}},
                                           // The bar measures against the names, the run against the addresses.
                                           RunCase{4, 8, {12, 25, 38}}, RunCase{4, 2, {50, 100, 100}}),
                         [](const auto& info) {
                             const RunCase& c = info.param;
                             // Names read N<n> or N<n>M<m>, e.g. "N3" or "N4M8".
                             return "N" + std::to_string(c.n) + (c.m < 0 ? "" : "M" + std::to_string(c.m));
                         });

// ---- Start refuses an empty database

struct EmptyListCase {
    const char* name;
    const char* file;  // emptied before the window is created
    // The exact text of the single error box.
    const char* error;
};

class StartEmpty : public RunTest, public ::testing::WithParamInterface<EmptyListCase> {};

// Start checks both lists before anything else. The error box comes first and alone, nothing in
// the report, bars, timers or index changes, and a second click behind the box opens no further
// box.
TEST_P(StartEmpty, ShowsErrorAndChangesNothing)
{
    const EmptyListCase& c = GetParam();
    WriteSampleData(3);
    // Emptied after the sample data is written and before CreateForms, so the window loads an
    // empty list.
    WriteFile(QString::fromLatin1(c.file), "");
    CreateForms();
    f = Form1;
    // A report from an earlier run must survive the refused Start.
    TListItem* row = f->ListView1->Add();
    row->SetCaption(QStringLiteral("9:00:00 AM"));
    row->AddSubItem(QStringLiteral("Old"));
    row->AddSubItem(QStringLiteral("Done"));
    // Offline with no connection bit, so a Start that got past the list check would ask the
    // offline question. A single box therefore shows that the list check comes first.
    SetOnline(false, 0);
    boxes.clear();
    const Snapshot before = Snap();
    whileOpen = [this](const dialogs::Request&) { f->button2->Click(); };  // clicked again behind the box

    f->button2->Click();

    ASSERT_EQ(boxes.size(), 1u) << "no offline question either";
    EXPECT_EQ(boxes[0].kind, dialogs::Kind::Error);
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.error));
    EXPECT_TRUE(Snap() == before);
    // Start's guard must be down again once the refusal returns.
    EXPECT_FALSE(f->Run.Starting);
    // Thirty seconds later the snapshot is still unchanged, so no step timer was left running.
    Advance(30000);
    EXPECT_TRUE(Snap() == before);
    EXPECT_EQ(boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, StartEmpty,
    ::testing::Values(
        EmptyListCase{"NoAddresses", "urls.txt",
                      "Cannot start the submission: the list of script addresses (urls.txt) is empty."},
        EmptyListCase{"NoNames", "data.txt",
                      "Cannot start the submission: the list of site names (data.txt) is empty."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the offline question

TEST_F(RunTest, OfflineCancelLeavesRunningRunAsItWas)
{
    Open(4);
    f->button2->Click();
    // Ten seconds in, site 1 is posting and the report has two rows.
    Advance(10000);
    ASSERT_EQ(Rows(), 2);
    // Not online, yet the LAN bit is set: the text follows the bit, the question is still asked.
    SetOnline(false, netstate::LanBit);
    // The queued answer for the next box; Cancel refuses to start a new run.
    answers = {dialogs::Cancel};
    QString textAtQuestion;
    // Runs while a box is open. Only the Warning is handled, and ten seconds pass inside it, so a
    // step falls while the question waits.
    whileOpen = [&](const dialogs::Request& r) {
        if (r.kind != dialogs::Kind::Warning)
            return;
        textAtQuestion = f->StaticText6->Caption();
        Advance(10000);  // the run steps on behind the open question
    };

    f->button2->Click();

    // Two boxes, in order: the offline warning, then the cancel message.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, dialogs::Kind::Warning);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Your are NOT online, continue ?"));
    EXPECT_EQ(boxes[1].kind, dialogs::Kind::Message);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Submission has been canceled"));
    EXPECT_EQ(textAtQuestion, QStringLiteral("You are online via LAN"));
    EXPECT_EQ(Rows(), 3) << "the step behind the question went on; Cancel kept its rows";
    // Network 3 of 4: the step inside the question moved the run on, and Cancel did not restart
    // it.
    ExpectStatus(QStringLiteral("Now posting to Network 3 of 4"));
    ExpectSubmitting(true);
    EXPECT_TRUE(f->Timer1->Enabled());
    // The guard is down once the cancelled Start has returned.
    EXPECT_FALSE(f->Run.Starting);
}

TEST_F(RunTest, OfflineCancelBeforeAnyRunChangesNothing)
{
    Open(3);
    // With no connection bit at all, the connection text keeps its checking text.
    SetOnline(false, 0);
    answers = {dialogs::Cancel};
    const Snapshot before = Snap();
    f->button2->Click();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{QStringLiteral("Your are NOT online, continue ?"),
                                                QStringLiteral("Submission has been canceled")}));
    // With no run, a cancelled Start leaves every snapshot field as it was.
    EXPECT_TRUE(Snap() == before);
    EXPECT_EQ(f->StaticText6->Caption(), QStringLiteral("Checking your Connection...please wait"));
}

TEST_F(RunTest, OfflineOkStartsAsWhenOnline)
{
    Open(3);
    f->button2->Click();
    // A run already ten seconds in when the offline Start comes.
    Advance(10000);
    SetOnline(false, 0);
    // Ok goes on offline: the running run is replaced by a new one from site 0.
    answers = {dialogs::Ok};
    f->button2->Click();
    // Only the question appears; there is no cancel message.
    ASSERT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Your are NOT online, continue ?")});
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Name(0), QStringLiteral("Site 0"));
    ExpectStatus(QStringLiteral("Now posting to Network 1 of 3"));
    ExpectSubmitting(true);
    // Three periods later, the new three-site run has ended.
    Advance(30000);
    ExpectStatus(kCompleted);
    EXPECT_EQ(Rows(), 3);
}

TEST_F(RunTest, StartDoesNotRunInsideItsOwnQuestion)
{
    Open(3);
    SetOnline(false, 0);
    // Counts Warning boxes; the post-increment lets only the first question run the body, so a
    // nested question shows up as a count above 1.
    int nested = 0;
    whileOpen = [&](const dialogs::Request& r) {
        if (r.kind != dialogs::Kind::Warning || nested++)
            return;
        f->button2->Click();    // a second click
        f->Button1Click();      // a due Autopost task
        // Five seconds pass inside the question.
        Advance(5000);
    };
    f->button2->Click();
    EXPECT_EQ(nested, 1) << "only one question was asked";
    ASSERT_EQ(Rows(), 1);
    EXPECT_FALSE(f->Run.Starting);
    Advance(10000);
    // Fifteen seconds after the click there are two rows, as one run stepping at ten seconds
    // gives.
    EXPECT_EQ(Rows(), 2) << "one run, stepping once per period";
    EXPECT_EQ(boxes.size(), 1u);
    // Once the first Start is over, Start works again.
    f->button2->Click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(RunTest, StartDuringRunBeginsAgainWithFullFirstPeriod)
{
    Open(4);
    f->button2->Click();
    // At fifteen seconds, site 1 has been posting for five seconds.
    Advance(15000);
    ASSERT_EQ(Rows(), 2);
    // A Start in the middle of a run drops the report and begins again at site 0.
    f->button2->Click();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Name(0), QStringLiteral("Site 0"));
    EXPECT_EQ(f->Run.CurrentSiteIndex, 0);
    ExpectStatus(QStringLiteral("Now posting to Network 1 of 4"));
    // The first period after the restart is a full 10000 ms, not the 5000 ms left of the old one.
    Advance(9999);
    EXPECT_EQ(Rows(), 1);
    Advance(1);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Status(0), QStringLiteral("Done"));
}

// ---- Pause and Resume

TEST_F(RunTest, PauseHoldsAndResumeGivesFullPeriod)
{
    Open(4);
    f->button2->Click();
    // Pause comes four seconds into site 0's period.
    Advance(4000);
    f->Button9->Click();
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Status: -Pause-"));
    EXPECT_EQ(f->StatusBar3->SimpleText(), QStringLiteral("Now posting to Network 1 of 4")) << "bars keep their text";
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently not submitting"));
    ExpectSubmitting(false);
    EXPECT_FALSE(f->Timer1->Enabled());

    // Two paused seconds add nothing.
    Advance(2000);
    EXPECT_EQ(Rows(), 1);
    f->Button10->Click();
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Status: -Resumed-"));
    // Resume brings back the description line from the ad field, "My description" in the sample
    // data.
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently submitting Ad: My description"));
    ExpectSubmitting(true);
    // 9999 ms after Resume is 15999 ms after Start, and there is still one row. Resume starts a
    // new full period rather than keeping the six seconds that were left.
    Advance(9999);
    EXPECT_EQ(Rows(), 1) << "no step before a full period after Resume";
    Advance(1);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Status(0), QStringLiteral("Done"));
    Advance(30000);
    ExpectStatus(kCompleted);
    EXPECT_EQ(Rows(), 4);
}

TEST_F(RunTest, ResumeWhileRunningKeepsThePeriod)
{
    Open(3);
    f->button2->Click();
    Advance(3000);
    // Resume while not paused changes only the status line.
    f->Button10->Click();
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Status: -Resumed-"));
    // 3000 + 7000 ms reach the first step on time, so Resume did not restart the running period.
    Advance(7000);
    EXPECT_EQ(Rows(), 2);
    ExpectStatus(QStringLiteral("Now posting to Network 2 of 3"));
}

struct NoRunCase {
    const char* name;
    // Brings the window into a state with no run to resume; it gets the fixture so it can let time
    // pass.
    std::function<void(RunTest&, TForm1*)> reach;
};

class ResumeWithoutRun : public RunTest, public ::testing::WithParamInterface<NoRunCase> {};

TEST_P(ResumeWithoutRun, DoesNothing)
{
    Open(4);
    GetParam().reach(*this, f);
    // Boxes raised while reaching the state are dropped, so the check covers Resume alone.
    boxes.clear();
    const Snapshot before = Snap();
    f->Button10->Click();
    EXPECT_TRUE(Snap() == before);
    // A minute more shows that Resume armed no timer.
    Advance(60000);
    EXPECT_TRUE(Snap() == before) << "no steps and no posting";
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ResumeWithoutRun,
    ::testing::Values(
        NoRunCase{"BeforeAnyRun", [](RunTest&, TForm1*) {}},
        NoRunCase{"AfterPauseBeforeAnyRun", [](RunTest&, TForm1* f) { f->Button9->Click(); }},
        NoRunCase{"AfterStop",
                  [](RunTest& t, TForm1* f) {
                      f->button2->Click();
                      // 25 s into a four-site run: site 2 is posting and there are three rows.
                      t.Wait(25000);
                      // button3 is Stop.
                      f->button3->Click();
                  }},
        NoRunCase{"AfterPauseThenStop",
                  [](RunTest& t, TForm1* f) {
                      f->button2->Click();
                      // Paused fifteen seconds in, then stopped.
                      t.Wait(15000);
                      f->Button9->Click();
                      f->button3->Click();
                  }},
        NoRunCase{"AfterRunEnd",
                  [](RunTest& t, TForm1* f) {
                      f->button2->Click();
                      // Forty seconds end a four-site run, one period per site.
                      t.Wait(40000);
                  }},
        NoRunCase{"AfterPauseOfEndedRun",
                  [](RunTest& t, TForm1* f) {
                      f->button2->Click();
                      t.Wait(40000);
                      // A Pause after the end must not let Resume restart the run.
                      f->Button9->Click();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Stop

TEST_F(RunTest, StopDuringRunReturnsToIdle)
{
    Open(4);
    f->button2->Click();
    Advance(15000);
    // A name other than the first is selected, so Stop's reset to 0 can be seen.
    f->ListBox2->SetItemIndex(2);
    // The Autopost check is turned off, so Stop has to turn it back on.
    Form4->Timer1->SetEnabled(false);

    f->button3->Click();

    // Stop clears the report and the bar and sets Label7 to Inactive; the bars and Label12 keep
    // their last texts.
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(f->ProgressBar1->Position(), 0);
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Status: -Inactive-"));
    EXPECT_EQ(f->StatusBar1->SimpleText(), QStringLiteral("Now posting to Network 2 of 4"));
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently submitting Ad: My description"));
    ExpectSubmitting(false);
    EXPECT_FALSE(f->Timer1->Enabled());
    EXPECT_EQ(f->ListBox2->ItemIndex(), 0);
    EXPECT_TRUE(Form4->Timer1->Enabled()) << "Stop re-arms the Autopost check";
    // Stop leaves the site index where the run was; the next Start still begins from site 0, as
    // the lines below show.
    EXPECT_EQ(f->Run.CurrentSiteIndex, 1);

    // Thirty stopped seconds add no rows.
    Advance(30000);
    EXPECT_EQ(Rows(), 0);

    f->button2->Click();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Name(0), QStringLiteral("Site 0"));
    Advance(10000);
    EXPECT_EQ(Name(1), QStringLiteral("Site 1"));
}

TEST_F(RunTest, StopAfterRunEnd)
{
    Open(2);
    f->button2->Click();
    Advance(20000);
    ExpectStatus(kCompleted);
    // Stop after a run has ended still clears the report and the bar and turns the Autopost check
    // on.
    f->button3->Click();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(f->ProgressBar1->Position(), 0);
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Status: -Inactive-"));
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently not submitting"));
    EXPECT_TRUE(Form4->Timer1->Enabled());
}

// ---- run end and the Autopost check

TEST_F(RunTest, RunEndRearmsAutopostOnlyWithTasks)
{
    // Two passes on one window, first with no Autopost task and then with one. Form4's list holds
    // the tasks and its Timer1 is the check; the end of a run turns the check on only when that
    // list is not empty.
    for (int tasks : {0, 1}) {
        SCOPED_TRACE(tasks);
        // Only the first pass creates the window; the second reuses it, so its run starts after an
        // ended one.
        if (!f)
            Open(2);
        Form4->ListView1->Clear();
        for (int t = 0; t < tasks; ++t)
            Form4->ListView1->Add();
        // Turned off before each run, so the value read after the end is the run's doing.
        Form4->Timer1->SetEnabled(false);
        f->button2->Click();
        Advance(20000);
        ExpectStatus(kCompleted);
        EXPECT_EQ(Form4->Timer1->Enabled(), tasks > 0);
    }
}

// ---- texts that follow the ad during a run

TEST_F(RunTest, DescriptionFollowsTheAdFieldAtEachStep)
{
    Open(3);
    f->Edit1->SetText(QStringLiteral("Title text"));
    f->Edit2->SetText(QStringLiteral("First description"));
    f->button2->Click();
    // Start shows the description at once.
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently submitting Ad: First description"));
    // Both fields change between Start and the first step.
    f->Edit2->SetText(QStringLiteral("Second description"));
    f->Edit1->SetText(QStringLiteral("Changed title"));
    Advance(10000);
    // The step reads both fields anew: Label12 shows the new description and the page the new
    // title.
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently submitting Ad: Second description"));
    EXPECT_TRUE(Page().contains(QStringLiteral("site 1 Changed title")));
}

// ---- a run that loses track ends instead of raising

TEST_F(RunTest, StepWithoutRowEndsRun)
{
    Open(4);
    // One Autopost task, so the end of the run turns the check back on.
    Form4->ListView1->Add();
    Form4->Timer1->SetEnabled(false);
    f->button2->Click();
    Advance(10000);
    f->ListView1->Clear();  // the report lost the current site's row
    // The step at twenty seconds finds no row for the current site and ends the run, naming the
    // site by its 1-based network number.
    Advance(10000);
    EXPECT_FALSE(f->Timer1->Enabled());
    ExpectSubmitting(false);
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently not submitting"));
    ExpectStatus(QStringLiteral("Submission stopped: no status row for Network 2"));
    // The site index is reset as after a normal end.
    EXPECT_EQ(f->Run.CurrentSiteIndex, 0);
    EXPECT_TRUE(Form4->Timer1->Enabled());
    // A minute more: the step timer is off, and no error box ever opened.
    Advance(60000);
    EXPECT_TRUE(boxes.empty()) << "no error at every tick";
    EXPECT_EQ(Rows(), 0);
}

// ---- a page that could not be built

TEST_F(RunTest, FailedPageBuildMarksItsRowFailed)
{
    Open(3);
    // Kept so the folder can be put back later.
    const QString folder = f->ProgramFolder;
    f->button2->Click();
    // Changed after Start, so site 0's page is written and site 1's page, at the next step, fails.
    f->ProgramFolder = Path(QStringLiteral("missing/folder/"));  // the page cannot be written
    Advance(10000);
    // One error text for the failed build; the step still adds the row and marks it Failed.
    ASSERT_EQ(ErrorTexts().size(), 1u);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Status(1), QStringLiteral("Failed"));
    ExpectStatus(QStringLiteral("Now posting to Network 2 of 3"));
    EXPECT_TRUE(f->Timer1->Enabled()) << "the run goes on";

    // A paused run whose current site failed still resumes.
    f->Button9->Click();
    f->Button10->Click();
    EXPECT_TRUE(f->Timer1->Enabled());

    f->ProgramFolder = folder;
    // With the folder back, site 2 builds normally at twenty seconds.
    Advance(10000);
    // A Failed row stays Failed and unticked when its period ends.
    EXPECT_EQ(Status(1), QStringLiteral("Failed"));
    EXPECT_FALSE(Ticked(1));
    EXPECT_EQ(Status(2), QStringLiteral("Submitting"));
    Advance(10000);
    // The end text counts the failed rows instead of reporting success.
    ExpectStatus(QStringLiteral("Submission completed: 1 of 3 sites failed."));
    EXPECT_EQ(Status(0), QStringLiteral("Done"));
    EXPECT_EQ(Status(1), QStringLiteral("Failed"));
    EXPECT_EQ(Status(2), QStringLiteral("Done"));
    EXPECT_EQ(ErrorTexts().size(), 1u);
}

TEST_F(RunTest, FailedFirstPageAtStart)
{
    Open(2);
    // Set before Start, so site 0's page already fails inside Start and site 1's page fails at its
    // step.
    f->ProgramFolder = Path(QStringLiteral("missing/folder/"));
    f->button2->Click();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(Status(0), QStringLiteral("Failed"));
    // The failed first page does not stop the run: the step timer is on and Start's guard is down.
    EXPECT_TRUE(f->Timer1->Enabled());
    EXPECT_FALSE(f->Run.Starting);
    // Two periods end the two-site run with both sites failed.
    Advance(20000);
    ExpectStatus(QStringLiteral("Submission completed: 2 of 2 sites failed."));
    EXPECT_EQ(Status(0), QStringLiteral("Failed"));
    EXPECT_EQ(Status(1), QStringLiteral("Failed"));
    EXPECT_FALSE(Ticked(0));
    // The ended run is not resumable through its failed first row.
    const Snapshot before = Snap();
    f->Button10->Click();
    EXPECT_TRUE(Snap() == before);
}

TEST_F(RunTest, SiteWithoutBlockIsReportedFailedAndTheRunGoesOn)
{
    // No start marker for site 0: nothing could be posted to it.
    WriteSampleData(3);
    // Markers 1 to 3, with site 2's block closed by <!--3-->; site 0 has no start marker.
    WriteFile(QStringLiteral("values.txt"), "<!--1-->\r\n<p>site 1 AAAA</p>\r\n<!--2-->\r\n<p>site 2 AAAA</p>\r\n<!--3-->\r\n");
    CreateForms();
    f = Form1;
    boxes.clear();
    f->button2->Click();
    // The message counts networks from 1 and names the missing marker by the 0-based site number.
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{QStringLiteral(
                                "The script database (values.txt) has no block for Network 1: no line reads \"<!--0-->\".")});
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Status(0), QStringLiteral("Failed"));
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), 0) << "no page for a site without a block";
    // After twenty seconds, sites 1 and 2 are posted and site 1 is already Done.
    Advance(20000);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Status(0), QStringLiteral("Failed"));
    EXPECT_FALSE(Ticked(0));
    EXPECT_EQ(Status(1), QStringLiteral("Done"));
    EXPECT_TRUE(Ticked(1));
    // The page now holds site 2's block with the sample title.
    EXPECT_TRUE(Page().contains(QStringLiteral("site 2 My title")));
    Advance(10000);
    ExpectStatus(QStringLiteral("Submission completed: 1 of 3 sites failed."));
    EXPECT_EQ(Status(2), QStringLiteral("Done"));
    // Navigations happen only for the two sites that had blocks.
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), 2);
    EXPECT_EQ(ErrorTexts().size(), 1u);
}

// A run with failed sites says so at its end; the bar and the Autopost check
// end as after any completed run.
TEST_F(RunTest, RunWithFailedSitesDoesNotEndAsASuccess)
{
    // Site 0 has no block, site 3 an unclosed one.
    WriteSampleData(4);
    // Site 3's block runs to the end of the file, since no <!--4--> follows it.
    WriteFile(QStringLiteral("values.txt"),
              "<!--1-->\r\n<p>site 1 AAAA</p>\r\n<!--2-->\r\n<p>site 2 AAAA</p>\r\n<!--3-->\r\n<p>site 3 AAAA</p>\r\n");
    CreateForms();
    f = Form1;
    boxes.clear();
    // An Autopost task and a disabled check, to see the check come back on after a run with
    // failures.
    Form4->ListView1->Add();
    Form4->Timer1->SetEnabled(false);
    f->button2->Click();
    // Four periods end a four-site run.
    Advance(40000);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Status(0), QStringLiteral("Failed"));
    EXPECT_EQ(Status(1), QStringLiteral("Done"));
    EXPECT_EQ(Status(2), QStringLiteral("Done"));
    EXPECT_EQ(Status(3), QStringLiteral("Failed"));
    // One error text for each failed site.
    EXPECT_EQ(ErrorTexts().size(), 2u);
    ExpectStatus(QStringLiteral("Submission completed: 2 of 4 sites failed."));
    // The bar ends full even though half the sites failed.
    EXPECT_EQ(f->ProgressBar1->Position(), 100);
    EXPECT_TRUE(Form4->Timer1->Enabled());
    ExpectSubmitting(false);
}

// A step's error box must not hold the run: it opens once the step's handler
// has returned, and the step timer keeps firing behind it.
TEST_F(RunTest, FailedStepBoxLeavesTheRunGoingOn)
{
    Open(4);
    const QString folder = f->ProgramFolder;
    f->button2->Click();
    f->ProgramFolder = Path(QStringLiteral("missing/folder/"));
    // Stays -1 unless the error box opens, so a box that never opens shows in the check.
    int rowsAtBox = -1;
    whileOpen = [&](const dialogs::Request& r) {
        // Only the step's error box is handled.
        if (r.kind != dialogs::Kind::Error)
            return;
        rowsAtBox = Rows();
        // Restored inside the box, so the later steps build their pages.
        f->ProgramFolder = folder;
        Advance(30000);  // nobody presses OK for thirty seconds
    };
    // The step at ten seconds fails for site 1; its box opens once the step's handler has
    // returned.
    Advance(10000);

    ASSERT_EQ(ErrorTexts().size(), 1u);
    // At the box, the failed row already exists, so the box opened after the step had added it.
    EXPECT_EQ(rowsAtBox, 2);
    ASSERT_EQ(Rows(), 4) << "the following sites were stepped behind the box";
    EXPECT_EQ(Status(0), QStringLiteral("Done"));
    EXPECT_EQ(Status(1), QStringLiteral("Failed"));
    EXPECT_EQ(Status(2), QStringLiteral("Done"));
    EXPECT_EQ(Status(3), QStringLiteral("Done"));
    ExpectStatus(QStringLiteral("Submission completed: 1 of 4 sites failed."));
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), 3) << "sites 1, 3 and 4 were posted";
    EXPECT_TRUE(Page().contains(QStringLiteral("site 3 My title")));
}

// A second Start while Start's own error box is open returns at once, from a
// click, from the program and from another timer's handler.
TEST_F(RunTest, StartBehindItsOwnErrorBoxReturnsAtOnce)
{
    Open(3);
    const QString folder = f->ProgramFolder;
    // Start's own first page fails, so Start raises an error box while it is still running.
    f->ProgramFolder = Path(QStringLiteral("missing/folder/"));
    int opened = 0;
    bool startingAtBox = false;
    // A one-second timer, created disabled, whose handler calls Button1Click, the entry a due
    // Autopost task uses.
    TTimer other(1000, false);
    int otherTicks = 0;
    other.OnTimer = [&] {
        ++otherTicks;
        f->Button1Click();
    };
    whileOpen = [&](const dialogs::Request& r) {
        // Only the first error box is handled; any later one is just counted.
        if (r.kind != dialogs::Kind::Error || opened++)
            return;
        // Recorded to show that Start's guard is up while its box is open.
        startingAtBox = f->Run.Starting;
        f->ProgramFolder = folder;  // later pages build
        // A second click and a direct call, both while the box is open; both must return at once.
        f->button2->Click();
        f->Button1Click();
        other.SetEnabled(true);
        // Ten seconds in the box give ten ticks of the other timer, each calling Button1Click, and
        // one step of the first run.
        Advance(10000);
        other.SetEnabled(false);
    };

    f->button2->Click();

    EXPECT_EQ(opened, 1) << "one Start, one box";
    EXPECT_TRUE(startingAtBox);
    EXPECT_EQ(otherTicks, 10);
    ASSERT_EQ(Rows(), 2) << "the first run stepped on behind the box, not started again";
    EXPECT_EQ(Status(0), QStringLiteral("Failed"));
    EXPECT_FALSE(f->Run.Starting) << "closing the box ends the Start";
    // The folder is missing again, so the new Start raises a second box, showing that Start is
    // open again.
    f->ProgramFolder = Path(QStringLiteral("missing/folder/"));
    f->button2->Click();
    EXPECT_EQ(opened, 2) << "Start works again";
    EXPECT_EQ(Rows(), 1);
}

// Started from a timer's handler (a due Autopost task), a failing Start's box
// opens after that handler returned and Start stays closed until it is shut.
TEST_F(RunTest, StartFromTimerHoldsItsGuardUntilItsDeferredBoxCloses)
{
    Open(3);
    const QString folder = f->ProgramFolder;
    f->ProgramFolder = Path(QStringLiteral("missing/folder/"));
    // Enabled with a one-second period; its first tick starts the run through Button1Click, as a
    // due Autopost task would.
    TTimer due(1000, true);
    int dueTicks = 0;
    due.OnTimer = [&] {
        ++dueTicks;
        f->Button1Click();
    };
    int opened = 0;
    // dueFiringAtBox starts true, so the check fails if the box never opens.
    bool dueFiringAtBox = true, startingAtBox = false;
    int ticksAtBox = 0;
    whileOpen = [&](const dialogs::Request& r) {
        if (r.kind != dialogs::Kind::Error || opened++)
            return;
        // Firing tells whether the timer's handler is still running.
        dueFiringAtBox = due.Firing();
        startingAtBox = f->Run.Starting;
        ticksAtBox = dueTicks;
        f->ProgramFolder = folder;
        // Ten seconds in the box: ten more ticks of the due timer, each calling Button1Click while
        // Start's guard is up.
        Advance(10000);
        due.SetEnabled(false);
    };

    // One second brings the first tick.
    Advance(1000);

    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(dueFiringAtBox) << "the box waited for the handler to return";
    EXPECT_TRUE(startingAtBox);
    EXPECT_EQ(ticksAtBox, 1);
    EXPECT_EQ(dueTicks, 11) << "the calling timer fired on behind the box";
    // Start comes at 1000 ms and its one step at 11000 ms, which is reached inside the box.
    EXPECT_EQ(Rows(), 2) << "one run, stepped once";
    EXPECT_FALSE(f->Run.Starting);
}

// ---- the row time

struct RowTimeCase {
    const char* name;
    QLocale locale;
    QTime at;  // time of the Start
    // The expected caption of the first row.
    const char* text;
};

class RowTime : public RunTest, public ::testing::WithParamInterface<RowTimeCase> {
protected:
    void TearDown() override
    {
        // The default locale is process-wide; it is put back to US English so that later tests,
        // which expect AM and PM times, are not affected.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        RunTest::TearDown();
    }
};

TEST_P(RowTime, IsTheTimeOfDayInTheLocaleFormat)
{
    const RowTimeCase& c = GetParam();
    QLocale::setDefault(c.locale);
    // Virtual time starts at the case's time of day, so Start happens at exactly that time.
    virtualtime::Enable(QDateTime(QDate(2026, 12, 17), c.at));
    Open(2);
    f->button2->Click();
    // US times use a 12-hour clock without a leading zero and show midnight as 12:00:00 AM; German
    // times use a 24-hour clock with leading zeros.
    EXPECT_EQ(f->ListView1->Item(0)->Caption(), QString::fromUtf8(c.text));
    // The run keeps the Start time it wrote into the first row.
    EXPECT_EQ(f->Run.RowTime, c.at);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, RowTime,
    ::testing::Values(
        RowTimeCase{"UsMorning", QLocale(QLocale::English, QLocale::UnitedStates), QTime(9, 5, 7), "9:05:07 AM"},
        RowTimeCase{"UsMidnight", QLocale(QLocale::English, QLocale::UnitedStates), QTime(0, 0, 0), "12:00:00 AM"},
        RowTimeCase{"GermanEvening", QLocale(QLocale::German, QLocale::Germany), QTime(21, 30, 0), "21:30:00"},
        RowTimeCase{"GermanMidnight", QLocale(QLocale::German, QLocale::Germany), QTime(0, 0, 0), "00:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, StepRowCarriesItsOwnTime)
{
    // Start comes ten seconds before midnight, so the first step falls at midnight.
    virtualtime::Enable(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 50)));
    Open(3);
    f->button2->Click();
    Advance(10000);
    EXPECT_EQ(f->ListView1->Item(0)->Caption(), QStringLiteral("11:59:50 PM"));
    // Each row gets the time it was made, not Start's time, so the step row reads midnight.
    EXPECT_EQ(f->ListView1->Item(1)->Caption(), QStringLiteral("12:00:00 AM"));
}

}  // namespace
