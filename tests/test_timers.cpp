// Timers as the system's own: precise, never fired inside their own handler,
// and a raising handler's box opened once the handler has returned.
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/timers.h"
#include "tests/support/harness.h"

#include <QCoreApplication>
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

TEST(TimerAccuracy, SystemTimersArePrecise)
{
    ASSERT_FALSE(virtualtime::Active());
    for (int interval : {10, 1000, 10000}) {
        TTimer t(interval, true);
        EXPECT_TRUE(t.Precise()) << interval;
        // Switching off and on again keeps it precise.
        t.SetEnabled(false);
        t.SetEnabled(true);
        EXPECT_TRUE(t.Precise()) << interval;
    }
    TTimer off(10000, false);
    off.SetEnabled(true);
    EXPECT_TRUE(off.Precise());
}

}  // namespace
