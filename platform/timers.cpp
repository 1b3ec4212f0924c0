#include "platform/timers.h"

#include "platform/dispatch.h"
#include "platform/sysutils.h"

#include <QTimer>
#include <algorithm>
#include <vector>

namespace {
struct VirtualClock {
    bool active = false;
    QDateTime start;
    qint64 now = 0;
    qint64 serial = 0;
    std::vector<TTimer*> timers;
};

VirtualClock& vclock()
{
    static VirtualClock c;
    return c;
}
}  // namespace

struct TimerAccess {
    static qint64 serial(const TTimer* t) { return t->serial_; }
    // As Qt reckons it when the loop handles a timer that is due, whether it
    // fires or is still in its handler: the next tick is one period after
    // the one due; when that has come already, one period from now.
    static void rearm(TTimer* t)
    {
        const qint64 period = std::max(1, t->interval_);
        t->due_ += period;
        if (t->due_ <= vclock().now)
            t->due_ = vclock().now + period;
        t->serial_ = ++vclock().serial;
    }
};

TTimer::TTimer(int intervalMs, bool enabled, QString name) : interval_(intervalMs), name_(std::move(name))
{
    vclock().timers.push_back(this);
    SetEnabled(enabled);
}

TTimer::~TTimer()
{
    auto& t = vclock().timers;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

void TTimer::arm()
{
    auto& vc = vclock();
    if (vc.active) {
        if (real_)
            real_->stop();
        due_ = vc.now + std::max(1, interval_);
        serial_ = ++vc.serial;
        return;
    }
    if (!real_) {
        real_ = std::make_unique<QTimer>();
        real_->setTimerType(Qt::PreciseTimer);
        QObject::connect(real_.get(), &QTimer::timeout, [this] { fire(); });
    }
    real_->start(interval_);
}

void TTimer::SetEnabled(bool on)
{
    if (on == enabled_)
        return;  // a running timer keeps its period
    enabled_ = on;
    if (on && interval_ > 0)
        arm();
    else if (real_)
        real_->stop();
}

void TTimer::fire()
{
    if (!enabled_ || firing_)
        return;
    firing_ = true;
    RunTimerHandler(OnTimer);
    firing_ = false;
}

void StopAllTimers()
{
    const auto timers = vclock().timers;
    for (TTimer* t : timers)
        t->SetEnabled(false);
}

namespace virtualtime {
namespace {
// Running timers start a full period on the clock now in use.
void restartRunningTimers()
{
    for (TTimer* t : vclock().timers)
        if (t->Enabled()) {
            t->SetEnabled(false);
            t->SetEnabled(true);
        }
}
// A pass of the loop drops the tick of a timer that is due while its handler
// still runs. The loop does not wake for such a timer, only passes at the
// moments it wakes for anything else.
void dropTicksInHandlers()
{
    for (TTimer* t : vclock().timers)
        if (t->Enabled() && t->Firing() && t->Interval() > 0 && t->dueAt() <= vclock().now)
            TimerAccess::rearm(t);
}
}  // namespace

void Enable(const QDateTime& start)
{
    auto& vc = vclock();
    vc.active = true;
    vc.start = start;
    vc.now = 0;
    HoldPostedCalls(true);
    sysclock::SetSource([] { return vclock().start.addMSecs(vclock().now); });
    restartRunningTimers();
}

void Disable()
{
    auto& vc = vclock();
    vc.active = false;
    HoldPostedCalls(false);
    sysclock::SetSource({});
    restartRunningTimers();
}

bool Active()
{
    return vclock().active;
}

qint64 Elapsed()
{
    return vclock().now;
}

void Advance(qint64 ms)
{
    auto& vc = vclock();
    const qint64 target = vc.now + ms;
    for (;;) {
        RunPostedCalls();  // the virtual message loop's turn between two ticks
        TTimer* next = nullptr;
        for (TTimer* t : vc.timers) {
            if (!t->Enabled() || t->Firing() || t->Interval() <= 0 || t->dueAt() > target)
                continue;
            if (!next || t->dueAt() < next->dueAt() ||
                (t->dueAt() == next->dueAt() && TimerAccess::serial(t) < TimerAccess::serial(next)))
                next = t;
        }
        if (!next)
            break;
        vc.now = std::max(vc.now, next->dueAt());
        dropTicksInHandlers();
        TimerAccess::rearm(next);
        next->fire();
    }
    vc.now = std::max(vc.now, target);
    dropTicksInHandlers();  // the pass that ends a handler's wait
}
}  // namespace virtualtime
