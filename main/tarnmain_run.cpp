// Submission run control (Start, Pause, Resume, Stop), the connection check
// and the ten-second step that moves a run from site to site.
#include "adtools/autopost.h"
#include "main/tarnmain.h"
#include "platform/dialogs.h"
#include "platform/netstate.h"
#include "platform/sysutils.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kSubmitting = QStringLiteral("Submitting");
const QString kDone = QStringLiteral("Done");
const QString kFailed = QStringLiteral("Failed");
const QString kSubmittingAd = QStringLiteral("Currently submitting Ad: ");
const QString kNotSubmitting = QStringLiteral("Currently not submitting");

// Status column of a report row (the first sub-item is the site name).
constexpr int kStatusColumn = 1;

// Start is not re-entered while one of its boxes is open. A raising Start
// hands the flag to its error box, which drops it once closed; that box may
// open only after a timer's handler that called Start has returned.
class StartingGuard {
public:
    explicit StartingGuard(SubmissionRun& run) : run_(&run) { run.Starting = true; }
    ~StartingGuard()
    {
        if (run_)
            run_->Starting = false;
    }
    StartingGuard(const StartingGuard&) = delete;
    StartingGuard& operator=(const StartingGuard&) = delete;

    // Shows the exception being handled; the flag stays up until its box closes.
    void ReportAndReleaseWhenClosed(QWidget* window)
    {
        SubmissionRun* run = std::exchange(run_, nullptr);
        ReportCurrentException([run, alive = QPointer<QWidget>(window)] {
            if (alive)
                run->Starting = false;
        });
    }

private:
    SubmissionRun* run_;
};

void setStatus(TForm1& f, const QString& text)
{
    f.Label7->SetCaption(text);
    for (TStatusBar* s : {f.StatusBar1, f.StatusBar2, f.StatusBar3, f.StatusBar4})
        s->SetSimpleText(text);
}

void showSubmitting(TForm1& f, bool on)
{
    f.Image7->SetVisible(on);
    f.Image8->SetVisible(!on);
}

// Row for the current site. Sites without a name line get an empty name
// rather than an error at every step.
void addRow(TForm1& f)
{
    f.Run.RowTime = sysclock::Now().time();
    const int i = f.Run.CurrentSiteIndex;
    const TStringList& names = f.ListBox2->Items();
    TListItem* row = f.ListView1->Add();
    row->SetCaption(TimeToStr(f.Run.RowTime));
    row->AddSubItem(i < names.Count() ? names.Strings(i) : QString());
    row->AddSubItem(kSubmitting);
    row->SetChecked(false);
}

// Builds and loads the page of site i; a builder failure is kept on the row so
// the next step does not report it as done.
void buildPage(TForm1& f, int i)
{
    try {
        f.BuildSitePage(i);
    } catch (...) {
        f.Run.FailedSite = i;
        if (i < f.ListView1->Count())
            f.ListView1->Item(i)->SetSubItem(kStatusColumn, kFailed);
        throw;
    }
}

// A run is under way (running or paused) while the row of its current site
// is still open. Before any run, after Stop and after the run end it is not.
bool runUnderWay(const TForm1& f)
{
    const int i = f.Run.CurrentSiteIndex;
    if (i < 0 || i >= f.ListView1->Count())
        return false;
    const TListItem* row = f.ListView1->Item(i);
    if (row->SubItemCount() <= kStatusColumn)
        return false;
    const QString status = row->SubItem(kStatusColumn);
    return status == kSubmitting || (status == kFailed && f.Run.FailedSite == i);
}

// Position of the bar for site index i of m site names, rounded half to even.
int progressOf(int i, int m)
{
    if (m <= 0)
        return 100;
    const double p = std::nearbyint(static_cast<double>(i) / m * 100.0);
    return static_cast<int>(std::min(p, 100.0));
}

// The end text of a run that reached its last site. A run with failed sites
// must not read as a success.
QString completedText(const TForm1& f, int sites)
{
    int failed = 0;
    for (int r = 0; r < f.ListView1->Count(); ++r) {
        const TListItem* row = f.ListView1->Item(r);
        if (row->SubItemCount() > kStatusColumn && row->SubItem(kStatusColumn) == kFailed)
            ++failed;
    }
    if (failed == 0)
        return QStringLiteral("Submission completed successfully!");
    return QStringLiteral("Submission completed: %1 of %2 sites failed.").arg(failed).arg(sites);
}

// Ends the run, after its last site or because the step lost track of it.
void endRun(TForm1& f, const QString& statusText, bool completed)
{
    f.Timer1->SetEnabled(false);
    setStatus(f, statusText);
    f.Label12->SetCaption(kNotSubmitting);
    showSubmitting(f, false);
    f.Run.SubmittingFlag = false;
    f.Timer5->SetEnabled(false);
    if (!completed)
        f.ClearSweep();
    // A due Autopost task switched its check off before starting this run.
    if (Form4 && Form4->ListView1->Count() > 0)
        Form4->Timer1->SetEnabled(true);
    if (completed)
        f.ProgressBar1->SetPosition(100);
    f.Run.CurrentSiteIndex = 0;
    f.Run.FailedSite = -1;
    if (f.ListBox2->Items().Count() > 0)
        f.ListBox2->SetItemIndex(0);
}

void startSubmission(TForm1& f)
{
    // A run counts its sites by the script addresses and names them from the
    // site list; without either there is nothing to post.
    if (f.ListBox1->Items().Count() == 0) {
        ShowErrorBox(QStringLiteral("Cannot start the submission: the list of script addresses (urls.txt) is empty."));
        return;
    }
    if (f.ListBox2->Items().Count() == 0) {
        ShowErrorBox(QStringLiteral("Cannot start the submission: the list of site names (data.txt) is empty."));
        return;
    }

    if (!f.CheckConnection() && !WarningOkCancel(QStringLiteral("Your are NOT online, continue ?"), QStringLiteral("Warning"))) {
        ShowMessage(QStringLiteral("Submission has been canceled"));
        return;
    }

    f.ListView1->Clear();
    f.RestartSweep();
    showSubmitting(f, true);
    f.Run.SubmittingFlag = true;
    f.Label12->SetCaption(kSubmittingAd + f.Edit2->Text());
    f.Run.CurrentSiteIndex = 0;
    f.Run.FailedSite = -1;
    addRow(f);
    setStatus(f, QStringLiteral("Now posting to Network 1 of ") + QString::number(f.ListBox1->Items().Count()));
    // A fresh period, so a Start during a run also gives site 0 its full ten seconds.
    f.Timer1->SetEnabled(false);
    f.Timer1->SetEnabled(true);
    buildPage(f, 0);
}

}  // namespace

bool TForm1::CheckConnection()
{
    unsigned flags = 0;
    const bool online = netstate::InternetGetConnectedState(flags);
    // Later kinds overwrite earlier ones: busy over proxy over LAN over modem.
    static const struct {
        unsigned bit;
        const char* text;
    } kinds[] = {
        {netstate::ModemBit, "You are online via Modem"},
        {netstate::LanBit, "You are online via LAN"},
        {netstate::ProxyBit, "You are online via Proxy"},
        {netstate::ModemBusyBit, "You Modem is Busy"},
    };
    for (const auto& k : kinds)
        if (flags & k.bit)
            StaticText6->SetCaption(QString::fromLatin1(k.text));
    return online;
}

void TForm1::Button1Click()
{
    if (Run.Starting)
        return;
    StartingGuard guard(Run);
    try {
        startSubmission(*this);
    } catch (...) {
        guard.ReportAndReleaseWhenClosed(Handle());
    }
}

void TForm1::Button9Click()
{
    Run.SubmittingFlag = false;
    Timer5->SetEnabled(false);
    Label12->SetCaption(kNotSubmitting);
    Timer1->SetEnabled(false);
    Label7->SetCaption(QStringLiteral("Status: -Pause-"));
    showSubmitting(*this, false);
}

void TForm1::Button10Click()
{
    // Nothing to resume before a run, after Stop or after the run end.
    if (!runUnderWay(*this))
        return;
    Run.SubmittingFlag = true;
    Timer5->SetEnabled(true);
    Label12->SetCaption(kSubmittingAd + Edit2->Text());
    showSubmitting(*this, true);
    Timer1->SetEnabled(true);
    Label7->SetCaption(QStringLiteral("Status: -Resumed-"));
}

void TForm1::Button2Click()
{
    if (Form4)
        Form4->Timer1->SetEnabled(true);
    Run.SubmittingFlag = false;
    ClearSweep();
    ListView1->Clear();
    Timer5->SetEnabled(false);
    Timer1->SetEnabled(false);
    Label7->SetCaption(QStringLiteral("Status: -Inactive-"));
    showSubmitting(*this, false);
    ProgressBar1->SetPosition(0);
    Run.FailedSite = -1;
    ListBox2->SetItemIndex(0);
}

void TForm1::Timer1Timer()
{
    int& i = Run.CurrentSiteIndex;
    if (i < 0 || i >= ListView1->Count()) {
        endRun(*this, QStringLiteral("Submission stopped: no status row for Network ") + QString::number(i + 1), false);
        return;
    }
    TListItem* row = ListView1->Item(i);
    const bool failed = Run.FailedSite == i;
    row->SetSubItem(kStatusColumn, failed ? kFailed : kDone);
    row->SetChecked(!failed);

    RestartSweep();
    Label12->SetCaption(kSubmittingAd + Edit2->Text());
    showSubmitting(*this, true);
    ++i;

    const int n = ListBox1->Items().Count();
    if (i >= n) {
        endRun(*this, completedText(*this, n), true);
        return;
    }
    const int m = ListBox2->Items().Count();
    ListBox2->SetItemIndex(i < m ? i : -1);
    addRow(*this);
    setStatus(*this, QStringLiteral("Now posting to Network ") + QString::number(i + 1) + QStringLiteral(" of ") +
                         QString::number(n));
    ProgressBar1->SetPosition(progressOf(i, m));
    buildPage(*this, i);
}
