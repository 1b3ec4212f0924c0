// Activity sweep, blinking lamps, clock and connection poll.
#include "main/tarnmain.h"
#include "platform/sysutils.h"

namespace {

constexpr TColor kSweepStartColour = 4194304;  // blue 64
constexpr TColor kSweepColourStep = 131072;    // blue + 2
constexpr TColor kBlueMax = 0xFF0000;

// Blue grows by 2 per strip and stops at 255: past it the value would leave
// the colour range and paint a wrapped colour (black at the 97th strip).
TColor nextSweepColour(TColor c)
{
    const TColor next = c + kSweepColourStep;
    return next > 0xFFFFFF ? (c | kBlueMax) : next;
}

}  // namespace

void TForm1::Timer2Timer()
{
    Label10->SetCaption(DateTimeToStr(sysclock::Now()));
}

void TForm1::Timer5Timer()
{
    const int k = ++Run.SweepStep;
    TCanvas& c = Image4->Canvas();
    c.SetBrushColor(Run.SweepColour);
    c.SetPenColor(Run.SweepColour);
    // Strips past the right edge change nothing visible; their colour is
    // still the brush the next clearing uses.
    if (2 * k - 2 < c.Bitmap().width())
        c.Rectangle(2 * k - 2, 1, 2 * k, 24);
    Run.SweepColour = nextSweepColour(Run.SweepColour);
}

void TForm1::Timer6Timer()
{
    if (Run.BlinkPhase == 0) {
        Image12->SetVisible(Run.SubmittingFlag);
        Image13->Show();
        Run.BlinkPhase = 1;
    } else {
        Image12->Hide();
        Image13->Hide();
        Run.BlinkPhase = 0;
    }
}

void TForm1::Timer7Timer()
{
    if (!CheckConnection())
        StaticText6->SetCaption(QStringLiteral("Your are offline"));
}

void TForm1::TabSheet1Show()
{
    Timer7->SetEnabled(true);
}

void TForm1::RestartSweep()
{
    ClearSweep();
    Run.SweepStep = 0;
    Timer5->SetEnabled(true);
    Run.SweepColour = kSweepStartColour;
}

void TForm1::ClearSweep()
{
    // The whole bitmap in the brush colour, which is then also the
    // bottom-left (transparent) colour: the strip area shows empty whatever
    // colours the strips had.
    TCanvas& c = Image4->Canvas();
    c.SetPenColor(c.BrushColor());
    c.Rectangle(0, 0, c.Bitmap().width(), c.Bitmap().height());
}
