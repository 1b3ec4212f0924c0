// Timers as the system's own: precise, never fired inside their own handler,
// and a raising handler's box opened once the handler has returned.
#include "platform/dispatch.h"
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/timers.h"
#include "tests/support/harness.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class TimerSemantics : public AppTest {};

// The same scenario on both clocks. A clock's tolerances say how far its
// ticks may stray from the exact times: none in virtual time; on the system's
// a loaded machine may deliver late, and a stall between the nested loop's
// last pass and the handler's return may make the next tick look early.
struct VirtualClock {
    static constexpr qint64 kEarly = 0, kLate = 0;
    VirtualClock() { virtualtime::Enable(QDateTime(QDate(2026, 12, 17), QTime(10, 0))); }
    ~VirtualClock() { virtualtime::Disable(); }
    qint64 Now() const { return virtualtime::Elapsed(); }
    void WaitInNestedLoop(qint64 ms) { virtualtime::Advance(ms); }
    bool RunUntil(const std::function<bool()>& done, qint64 limitMs)
    {
        while (!done() && virtualtime::Elapsed() < limitMs)
            virtualtime::Advance(1);
        return done();
    }
};

struct SystemClock {
    static constexpr qint64 kEarly = 75, kLate = 1000;
    SystemClock() { clock.start(); }
    qint64 Now() const { return clock.elapsed(); }
    void WaitInNestedLoop(qint64 ms)
    {
        QEventLoop loop;
        QTimer quit;
        quit.setSingleShot(true);
        quit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&quit, &QTimer::timeout, &loop, &QEventLoop::quit);
        quit.start(static_cast<int>(ms));
        loop.exec();
    }
    bool RunUntil(const std::function<bool()>& done, qint64 limitMs)
    {
        return QTest::qWaitFor(done, static_cast<int>(limitMs));
    }
    QElapsedTimer clock;
};

template <class Clock>
class TimerOnEachClock : public ::testing::Test {
protected:
    Clock clock;
};

struct ClockNames {
    template <class Clock>
    static std::string GetName(int)
    {
        return std::is_same_v<Clock, VirtualClock> ? "Virtual" : "System";
    }
};
using Clocks = ::testing::Types<VirtualClock, SystemClock>;
TYPED_TEST_SUITE(TimerOnEachClock, Clocks, ClockNames);

// A handler that waits in a nested loop gets no tick inside it; the ticks
// that came due meanwhile are dropped, not made up by a late tick as it
// returns: the next comes a full period after the loop's last pass, here the
// end of the wait.
TYPED_TEST(TimerOnEachClock, HandlerWaitingInANestedLoopGetsNoLateTick)
{
    auto& clock = this->clock;
    using Clock = std::decay_t<decltype(clock)>;
    const qint64 period = 100, wait = 550;
    const std::size_t wanted = 4;
    std::vector<qint64> ticks;
    qint64 returned = -1;
    std::size_t ticksWhileWaiting = 0;
    TTimer t(period, true);
    t.OnTimer = [&] {
        ticks.push_back(clock.Now());
        if (ticks.size() == 1) {
            clock.WaitInNestedLoop(wait);
            returned = clock.Now();
            ticksWhileWaiting = ticks.size() - 1;
        }
        if (ticks.size() == wanted)
            t.SetEnabled(false);
    };
    ASSERT_TRUE(clock.RunUntil([&] { return ticks.size() == wanted; }, 5000)) << ticks.size() << " ticks";
    EXPECT_EQ(ticksWhileWaiting, 0u) << "no tick inside its own handler";
    // Since the clock started: the first tick, then one period after another
    // from the return.
    EXPECT_GE(ticks[0], period - Clock::kEarly);
    EXPECT_LE(ticks[0], period + Clock::kLate);
    for (std::size_t k = 1; k < wanted; ++k) {
        SCOPED_TRACE(k);
        const qint64 sinceReturn = ticks[k] - returned;
        EXPECT_GE(sinceReturn, qint64(k) * period - Clock::kEarly) << "a late tick";
        EXPECT_LE(sinceReturn, qint64(k) * period + Clock::kLate);
    }
}

// Each pass of the nested loop that finds the waiting timer due (woken for
// another timer) drops its tick and counts a period on, from the pass when
// that has come already; the pass that ends the wait does too. As measured
// with Qt's timers at a tenth of these times.
TEST_F(TimerSemantics, TicksMissedInItsOwnHandlerAreDroppedAtEachPass)
{
    struct Case {
        int other;  // another timer's period, 0 for none
        std::vector<qint64> ticks;
    };
    const Case cases[] = {
        {0, {1000, 7500, 8500}},            // only the end of the wait
        {500, {1000, 7000, 8000, 9000}},    // a pass at every due tick
        {1500, {1000, 7000, 8000, 9000}},   // passes at 3000 and 6000 find it a period overdue
        {2700, {1000, 7400, 8400}},         // the pass at 5400 finds it two periods overdue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        std::vector<qint64> ticks, others;
        TTimer other(c.other, c.other > 0);
        other.OnTimer = [&] { others.push_back(virtualtime::Elapsed()); };
        TTimer t(1000, true);
        const qint64 begin = virtualtime::Elapsed();
        t.OnTimer = [&] {
            ticks.push_back(virtualtime::Elapsed() - begin);
            if (ticks.size() == 1)
                Advance(5500);  // a handler that waits in a nested loop
        };
        Advance(9000);
        t.SetEnabled(false);
        other.SetEnabled(false);
        EXPECT_EQ(ticks, c.ticks);
        // Other timers keep firing behind the waiting handler.
        if (c.other > 0) {
            EXPECT_EQ(others.size(), std::size_t(9000 / c.other));
        }
    }
}

TEST_F(TimerSemantics, RaisingHandlersBoxOpensAfterTheHandlerReturned)
{
    int ticks = 0;
    bool raised = false;
    TTimer t(1000, true);
    t.OnTimer = [&] {
        ++ticks;
        if (!raised) {
            raised = true;
            throw Exception(QStringLiteral("Step failed"));
        }
    };
    bool firingAtBox = true, inHandlerAtBox = true;
    int ticksAtBox = -1;
    whileOpen = [&](const dialogs::Request&) {
        firingAtBox = t.Firing();
        inHandlerAtBox = InTimerHandler();
        ticksAtBox = ticks;
        Advance(3000);  // the box stays open three periods
    };
    Advance(1000);
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{QStringLiteral("Step failed.")});
    EXPECT_FALSE(firingAtBox);
    EXPECT_FALSE(inHandlerAtBox);
    EXPECT_EQ(ticksAtBox, 1);
    EXPECT_EQ(ticks, 4) << "the timer kept firing behind the box";
    EXPECT_EQ(virtualtime::Elapsed(), 4000);
}

// A box asked for by a handler that is itself inside a timer's handler (a
// click behind that timer's question) waits for that timer too.
TEST_F(TimerSemantics, ReportedWithCloseActionRunsItAfterTheBox)
{
    std::vector<QString> order;
    whileOpen = [&](const dialogs::Request& r) { order.push_back(QStringLiteral("box ") + r.text); };
    auto raiseAndReport = [&] {
        try {
            throw Exception(QStringLiteral("Bad"));
        } catch (...) {
            ReportCurrentException([&] { order.push_back(QStringLiteral("closed")); });
        }
        order.push_back(QStringLiteral("returned"));
    };

    raiseAndReport();  // outside any timer: at once
    EXPECT_EQ(order, (std::vector<QString>{"box Bad.", "closed", "returned"}));

    order.clear();
    TTimer t(1000, true);
    t.OnTimer = [&] {
        t.SetEnabled(false);
        raiseAndReport();
    };
    Advance(1000);
    EXPECT_EQ(order, (std::vector<QString>{"returned", "box Bad.", "closed"}));
}

TEST(PostedCall, OutsideVirtualTimeRunsInTheMessageLoop)
{
    ASSERT_FALSE(virtualtime::Active());
    std::vector<int> order;
    PostCall([&] { order.push_back(1); });
    PostCall([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "not at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Catches the system timer that delivers a tick: the QTimer whose timer event
// is being delivered while a timer's handler runs.
class TickSource : public QObject {
public:
    TickSource() { QCoreApplication::instance()->installEventFilter(this); }
    ~TickSource() override { QCoreApplication::instance()->removeEventFilter(this); }
    QTimer* delivering = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Timer)
            if (auto* t = qobject_cast<QTimer*>(o))
                delivering = t;
        return false;
    }
};

// Outside virtual time each timer runs on a precise system timer (a step is
// ten seconds, not 9.5 to 10.5), also after it was switched off and on again
// and when it starts switched off. Read from Qt: the timer's own type and the
// one the event dispatcher holds for it.
TEST(TimerAccuracy, SystemTimersArePrecise)
{
    ASSERT_FALSE(virtualtime::Active());
    const int interval = 5;
    enum class Start { On, OffAndOnAgain, SwitchedOnLater };
    for (Start start : {Start::On, Start::OffAndOnAgain, Start::SwitchedOnLater}) {
        SCOPED_TRACE(static_cast<int>(start));
        TickSource source;
        TTimer t(interval, start != Start::SwitchedOnLater);
        QTimer* system = nullptr;
        t.OnTimer = [&] {
            system = source.delivering;
            t.SetEnabled(false);
        };
        if (start == Start::OffAndOnAgain)
            t.SetEnabled(false);
        t.SetEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return system != nullptr; }, 5000));
        EXPECT_EQ(system->timerType(), Qt::PreciseTimer);
        EXPECT_EQ(system->interval(), interval);

        // Running again: the dispatcher's own record of it.
        t.SetEnabled(true);
        const auto registered = QAbstractEventDispatcher::instance()->registeredTimers(system);
        ASSERT_EQ(registered.size(), 1);
        EXPECT_EQ(registered[0].timerType, Qt::PreciseTimer);
        EXPECT_EQ(registered[0].interval, interval);
    }
}

}  // namespace
