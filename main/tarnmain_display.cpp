// Activity sweep, blinking lamps, clock and connection poll.
#include "main/tarnmain.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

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

constexpr qint64 kBlinkMs = 800;

// Pauses the lamp timer while none of its lamps can be seen (another page in
// front, the window hidden or minimised): an idle window then wakes for the
// clock alone. When the lamps can be seen again they get the phase the
// missed ticks would have left. Until the window is first shown the timer
// runs as defined.
class LampWatch : public QObject {
public:
    LampWatch(TForm1* form, QWidget* lampPage) : QObject(lampPage), form_(form), page_(lampPage)
    {
        lastTick_ = sysclock::Now();
        page_->installEventFilter(this);
        page_->window()->installEventFilter(this);
    }

    void Ticked() { lastTick_ = sysclock::Now(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // Looked at from the event loop: the window also hides while it
            // is destroyed, after the timer has gone, and the watch with it.
            if (!pending_) {
                pending_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        pending_ = false;
                        Dispatch([this] { update(); });
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool seen() const { return page_->isVisible() && !page_->window()->isMinimized(); }

    void update()
    {
        if (page_->window()->isVisible())
            shown_ = true;
        if (!shown_)
            return;
        TTimer* t = form_->Timer6.get();
        if (!seen()) {
            t->SetEnabled(false);
            return;
        }
        if (t->Enabled())
            return;
        // An odd number of missed ticks flips the phase once; an even number
        // leaves it, with the submitting lamp as the flag is now.
        const qint64 missed = lastTick_.msecsTo(sysclock::Now()) / kBlinkMs;
        for (qint64 i = 0; i < (missed == 0 ? 0 : missed % 2 ? 1 : 2); ++i)
            form_->Timer6Timer();
        t->SetEnabled(true);
    }

    TForm1* form_;
    QWidget* page_;
    QDateTime lastTick_;
    bool shown_ = false;
    bool pending_ = false;
};

}  // namespace

std::function<void()> WatchLampVisibility(TForm1* form)
{
    // Owned by the page; gone with it.
    QPointer<LampWatch> watch = new LampWatch(form, form->TabSheet2->Page());
    return [watch] {
        if (watch)
            watch->Ticked();
    };
}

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
    if (lampTicked_)
        lampTicked_();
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
