// The activity sweep, the blinking lamps, the clock and the connection text,
// driven through the virtual clock.
#include "main/tarnmain.h"
#include "platform/netstate.h"
#include "platform/timers.h"
#include "platform/webbrowser.h"
#include "tests/support/harness.h"

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QWidget>
#include <vector>

namespace {

const QString kChecking = QStringLiteral("Checking your Connection...please wait");


// Colour of sweep strip k: blue 64 + 2 (k - 1).
TColor stripColour(int k)
{
    return static_cast<TColor>(64 + 2 * (k - 1)) << 16;
}

class DisplayTest : public AppTest {
protected:
    void Open()
    {
        WriteSampleData(3);
        CreateForms();
        f = Form1;
        boxes.clear();
    }

    // Lets the window's queued reactions (to being shown, hidden, minimised) run.
    static void Settle() { QCoreApplication::processEvents(); }

    TColor Px(int x, int y) { return f->Image4->Canvas().Pixel(x, y); }

    // Pixels the strip area lets show (not transparent).
    int Shown() const
    {
        const QImage img = f->Image4->Rendered();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) != 0)
                    ++n;
        return n;
    }

    TForm1* f = nullptr;
};

// ---- sweep

TEST_F(DisplayTest, SweepDrawsFirstStripAndNoMore)
{
    Open();
    f->button2->Click();
    EXPECT_EQ(f->Run.SweepColour, 4194304u);
    EXPECT_EQ(Shown(), 0) << "cleared at Start";
    Advance(99);
    EXPECT_EQ(Shown(), 0);
    Advance(1);
    EXPECT_EQ(f->Run.SweepStep, 1);
    for (int y : {1, 12, 23}) {
        EXPECT_EQ(Px(0, y), stripColour(1)) << y;
        EXPECT_EQ(Px(1, y), stripColour(1)) << y;
    }
    EXPECT_EQ(Px(2, 5), clWhite);
    EXPECT_EQ(Px(0, 0), clWhite) << "row 0 is never drawn";
    EXPECT_EQ(Px(0, 24), clWhite) << "row 24 is never drawn";
    EXPECT_EQ(Shown(), 2 * 23) << "only the strip shows";
}

TEST_F(DisplayTest, SweepPausedAtFortyGoesOnWithStripFortyOne)
{
    Open();
    f->button2->Click();
    Advance(4000);
    f->Button9->Click();
    EXPECT_EQ(f->Run.SweepStep, 40);
    EXPECT_EQ(Px(78, 5), stripColour(40));
    EXPECT_EQ(Px(79, 5), stripColour(40));
    const QImage held = f->Image4->Canvas().Bitmap().copy();

    Advance(5000);
    EXPECT_EQ(f->Image4->Canvas().Bitmap(), held) << "the bar stays as drawn while paused";

    f->Button10->Click();
    Advance(99);
    EXPECT_EQ(Px(80, 5), clWhite);
    Advance(1);
    EXPECT_EQ(Px(80, 5), stripColour(41));
    EXPECT_EQ(Px(81, 5), stripColour(41));
    EXPECT_EQ(stripColour(41), 144u << 16);
    EXPECT_EQ(Px(82, 5), clWhite);
    EXPECT_EQ(Px(78, 5), stripColour(40)) << "earlier strips stay";
}

TEST_F(DisplayTest, StripNinetySixFillsLastColumnAndLaterStripsChangeNothing)
{
    Open();
    f->button2->Click();
    Advance(9600);
    EXPECT_EQ(Px(190, 1), stripColour(96));
    EXPECT_EQ(Px(190, 23), 254u << 16);
    EXPECT_EQ(Px(189, 1), stripColour(95));
    EXPECT_EQ(Px(188, 1), stripColour(95));
    const QImage full = f->Image4->Canvas().Bitmap().copy();
    Advance(300);  // strips 97 to 99, before the step at 10 s
    EXPECT_EQ(f->Run.SweepStep, 99);
    EXPECT_EQ(f->Image4->Canvas().Bitmap(), full);
    EXPECT_LE(f->Run.SweepColour, 0xFFFFFFu) << "the colour stays a colour";
    EXPECT_LE(f->Image4->Canvas().BrushColor(), 0xFFFFFFu);
}

// Strips past the image once left an invalid (wrapped, black) brush, and the
// next clearings then stopped at it and left part of the bar visible.
TEST_F(DisplayTest, ClearingAfterAnySweepLengthLeavesNothingShown)
{
    Open();
    for (int strips : {1, 40, 95, 96, 97, 99, 100}) {
        SCOPED_TRACE(strips);
        f->button2->Click();
        Advance(100LL * strips);
        EXPECT_LE(f->Image4->Canvas().BrushColor(), 0xFFFFFFu);
        f->button3->Click();
        EXPECT_EQ(Shown(), 0);
        const QImage& bmp = f->Image4->Canvas().Bitmap();
        EXPECT_EQ(bmp.pixel(5, 5), bmp.pixel(0, 24)) << "one colour, the transparent one";

        // A short sweep after it clears just as well. A strip drawn in the
        // colour the area was cleared with does not show.
        f->button2->Click();
        Advance(2000);
        EXPECT_GE(Shown(), 19 * 2 * 23);
        EXPECT_LE(Shown(), 20 * 2 * 23);
        f->button3->Click();
        EXPECT_EQ(Shown(), 0);
        Advance(1000);
        EXPECT_EQ(Shown(), 0) << "no strip after Stop";
    }
}

TEST_F(DisplayTest, EachStepRestartsTheSweep)
{
    Open();
    f->button2->Click();
    for (int step = 1; step <= 2; ++step) {
        SCOPED_TRACE(step);
        Advance(10000);
        // The step cleared the bar; the sweep tick due at the same moment drew strip 1.
        EXPECT_EQ(f->Run.SweepStep, 1);
        EXPECT_EQ(Px(0, 5), stripColour(1));
        EXPECT_EQ(Shown(), 2 * 23);
    }
    Advance(10000);  // run end: cleared, no more strips
    EXPECT_FALSE(f->Timer5->Enabled());
    EXPECT_EQ(Shown(), 0);
}

// ---- lamps

TEST_F(DisplayTest, LampsBlinkInTwoPhases)
{
    Open();
    // The lamps' page in front, so they stay in sight once the window shows.
    f->PageControl1->SetActivePage(f->TabSheet2);
    EXPECT_FALSE(f->Image12->Visible());
    EXPECT_FALSE(f->Image13->Visible());
    struct Tick {
        int setFlag;  // -1 leaves SubmittingFlag alone
        bool submittingLamp, systemsLamp;
        int phaseAfter;
    };
    const Tick ticks[] = {
        {-1, false, true, 1},  // the systems lamp blinks with no run at all
        {-1, false, false, 0},
        {1, true, true, 1},    // flag set while dark: lit at the next phase-0 tick
        {0, false, false, 0},  // cleared while lit: dark at the next tick
        {-1, false, true, 1},  // and stays dark
        {1, false, false, 0},  // set during a lit phase: phase 1 darkens both
        {-1, true, true, 1},
    };
    int n = 0;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(++n);
        if (t.setFlag >= 0)
            f->Run.SubmittingFlag = t.setFlag != 0;
        Advance(799);
        Advance(1);
        EXPECT_EQ(f->Image12->Visible(), t.submittingLamp);
        EXPECT_EQ(f->Image13->Visible(), t.systemsLamp);
        EXPECT_EQ(f->Run.BlinkPhase, t.phaseAfter);
    }
}

// The lamp timer rests while its lamps can't be seen; in sight again, they
// show the phase the missed ticks would have left.
TEST_F(DisplayTest, LampsRestUnseenAndComeBackInPhase)
{
    Open();
    Advance(5000);  // the hand-over shows the main window with page 1: ticks 1 to 6 ran
    ASSERT_TRUE(f->Visible());
    Settle();
    EXPECT_FALSE(f->Timer6->Enabled());
    EXPECT_EQ(f->Run.BlinkPhase, 0);

    struct Step {
        qint64 away;       // ms passed while unseen
        bool flag;         // SubmittingFlag meanwhile
        bool minimise;     // unseen by a minimised window instead of another page
        int phase;         // phase when seen again
    };
    // After the first, each step starts resting right after a tick.
    const Step steps[] = {
        {2500, false, false, 1},  // last tick at 4800 ms, 3 missed by 7500 ms: lit
        {700, true, false, 0},    // none missed: still dark, flag or not
        {1700, true, false, 1},   // from lit, 2 missed: dark, then lit with the flag as it is now
        {800, false, true, 1},    // from dark, 1 missed: lit
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        f->Run.SubmittingFlag = s.flag;
        Advance(s.away);
        EXPECT_FALSE(f->Timer6->Enabled());
        if (s.minimise) {
            f->PageControl1->SetActivePage(f->TabSheet2);
            f->Handle()->showMinimized();
            Settle();
            EXPECT_FALSE(f->Timer6->Enabled());
            f->Handle()->showNormal();
        } else {
            f->PageControl1->SetActivePage(f->TabSheet2);
        }
        Settle();
        EXPECT_TRUE(f->Timer6->Enabled());
        EXPECT_EQ(f->Run.BlinkPhase, s.phase);
        EXPECT_EQ(f->Image13->Visible(), s.phase == 1);
        EXPECT_EQ(f->Image12->Visible(), s.phase == 1 && s.flag);
        // In sight it blinks on, a full period from now.
        Advance(799);
        EXPECT_EQ(f->Run.BlinkPhase, s.phase);
        Advance(1);
        EXPECT_EQ(f->Run.BlinkPhase, 1 - s.phase);
        f->PageControl1->SetActivePage(f->TabSheet1);
        Settle();
        EXPECT_FALSE(f->Timer6->Enabled());
    }
}

// ---- clock

TEST_F(DisplayTest, ClockTicksEverySecond)
{
    Open();
    Advance(999);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("Label10"));
    Advance(1);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/17/26 10:00:01 AM"));
    Advance(1000);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/17/26 10:00:02 AM"));
}

// The clock keeps its formats between ticks; a change of locale still shows
// at the next tick, date and time alike.
TEST_F(DisplayTest, ClockFollowsAChangeOfLocale)
{
    Open();
    Advance(1000);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/17/26 10:00:01 AM"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Advance(1000);
    const QString german = f->Label10->Caption();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(german, QStringLiteral("17.12.26 10:00:02"));
    Advance(1000);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/17/26 10:00:03 AM"));
}

// The clock paints its own background; on the screen it must look as a
// label that lets the page and the caption box above show through.
TEST_F(DisplayTest, OpaqueClockLooksAsTheTransparentOne)
{
    Open();
    f->Show();
    Advance(1000);
    Settle();
    QWidget* clock = f->Label10->Widget();
    ASSERT_TRUE(clock->autoFillBackground());
    const QRect around = clock->geometry().adjusted(-8, -20, 8, 8);
    QWidget* page = clock->parentWidget();
    const QImage opaque = page->grab(around).toImage();

    clock->setAutoFillBackground(false);
    clock->clearMask();
    const QImage transparent = page->grab(around).toImage();
    ASSERT_EQ(opaque.size(), transparent.size());
    EXPECT_TRUE(opaque == transparent);
}

TEST_F(DisplayTest, ClockShowsDateAloneAtMidnight)
{
    virtualtime::Enable(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 58)));
    Open();
    Advance(1000);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/17/26 11:59:59 PM"));
    Advance(1000);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/18/26"));
    Advance(1000);
    EXPECT_EQ(f->Label10->Caption(), QStringLiteral("12/18/26 12:00:01 AM"));
}

// ---- connection text

struct ConnCase {
    bool online;
    unsigned flags;
    const char* checkText;  // after CheckConnection; nullptr: unchanged
    const char* pollText;   // after a poll; nullptr: unchanged
};

const ConnCase kConnCases[] = {
    {true, netstate::ModemBit, "You are online via Modem", "You are online via Modem"},
    {true, netstate::LanBit, "You are online via LAN", "You are online via LAN"},
    {true, netstate::ProxyBit, "You are online via Proxy", "You are online via Proxy"},
    {true, netstate::ModemBusyBit, "You Modem is Busy", "You Modem is Busy"},
    {true, netstate::ModemBit | netstate::LanBit, "You are online via LAN", "You are online via LAN"},
    {true, netstate::ModemBit | netstate::LanBit | netstate::ModemBusyBit, "You Modem is Busy", "You Modem is Busy"},
    {true, netstate::LanBit | netstate::ProxyBit, "You are online via Proxy", "You are online via Proxy"},
    {true, 0, nullptr, nullptr},
    {true, 16, nullptr, nullptr},  // a bit of no kind the text names
    {false, 0, nullptr, "Your are offline"},
    {false, netstate::LanBit, "You are online via LAN", "Your are offline"},
};

TEST_F(DisplayTest, CheckConnectionTable)
{
    Open();
    const QString previous = QStringLiteral("previous text");
    for (const ConnCase& c : kConnCases) {
        SCOPED_TRACE(testing::Message() << c.online << " flags " << c.flags);
        f->StaticText6->SetCaption(previous);
        SetOnline(c.online, c.flags);
        EXPECT_EQ(f->CheckConnection(), c.online);
        EXPECT_EQ(f->StaticText6->Caption(), c.checkText ? QString::fromLatin1(c.checkText) : previous);
    }
}

TEST_F(DisplayTest, ConnectionPollTable)
{
    Open();
    f->TabSheet1Show();
    const QString previous = QStringLiteral("previous text");
    for (const ConnCase& c : kConnCases) {
        SCOPED_TRACE(testing::Message() << c.online << " flags " << c.flags);
        f->StaticText6->SetCaption(previous);
        SetOnline(c.online, c.flags);
        Advance(4000);
        EXPECT_EQ(f->StaticText6->Caption(), c.pollText ? QString::fromLatin1(c.pollText) : previous);
    }
}

TEST_F(DisplayTest, PollStartsWhenPageShownAndKeepsItsPeriod)
{
    Open();
    SetOnline(true, netstate::ProxyBit);
    Advance(3000);
    EXPECT_FALSE(f->Timer7->Enabled());
    f->TabSheet1Show();
    Advance(2000);
    f->TabSheet1Show();  // shown again: the period runs on
    Advance(1999);
    EXPECT_EQ(f->StaticText6->Caption(), kChecking);
    Advance(1);
    EXPECT_EQ(f->StaticText6->Caption(), QStringLiteral("You are online via Proxy"));
}

}  // namespace
