// Timers as the system's own: precise, never fired inside their own handler,
// and a raising handler's box opened once the handler has returned.
#include "platform/dispatch.h"
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/timers.h"
#include "tests/support/harness.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <vector>

namespace {

class TimerSemantics : public AppTest {};

TEST_F(TimerSemantics, NoTickInsideItsOwnHandlerAndOneLateTickAfter)
{
    std::vector<qint64> ticks, others;
    TTimer other(500, true);
    other.OnTimer = [&] { others.push_back(virtualtime::Elapsed()); };
    TTimer t(1000, true);
    t.OnTimer = [&] {
        ticks.push_back(virtualtime::Elapsed());
        if (ticks.size() == 1)
            Advance(5500);  // a handler that waits in a nested loop
    };
    Advance(9000);
    // Ticks due at 2000..6000 were missed while the handler waited: one late
    // tick when it returns, then a full period from there.
    EXPECT_EQ(ticks, (std::vector<qint64>{1000, 6500, 7500, 8500}));
    // Other timers keep firing behind the waiting handler.
    EXPECT_EQ(others.size(), 18u);
    EXPECT_EQ(others.at(2), 1500);
    EXPECT_EQ(others.at(12), 6500);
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
