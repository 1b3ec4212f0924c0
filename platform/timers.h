// Timers with the switching rules the program relies on: switching on a timer
// that is off starts a full period, switching on a running timer changes
// nothing, switching off drops the period in progress. Timers are precise (a
// step is ten seconds, not 9.5 to 10.5). A timer does not fire while its own
// handler still runs, as Qt delivers no tick there: each pass of a nested
// loop that finds it due drops that tick, and the next is due a period after
// the dropped one (a period after the pass, when that has come too). So a
// handler that waited in a nested loop gets no late tick when it returns; its
// next tick comes within a period of the end of the wait. (A handler that
// blocks without a loop gets one tick as it returns.) Handlers run through
// the dispatch point (platform/dispatch.h); the box for a raising handler
// opens once the handler has returned, so the timer keeps running behind it.
//
// Tests run every timer in virtual time: virtualtime::Enable() and Advance().
// Its loop passes at each tick and at the end of each Advance().
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

class TTimer {
public:
    TTimer(int intervalMs, bool enabled, QString name = {});
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    int Interval() const { return interval_; }
    const QString& Name() const { return name_; }

    std::function<void()> OnTimer;

    // Used by the virtual clock.
    qint64 dueAt() const { return due_; }
    bool Firing() const { return firing_; }
    void fire();

private:
    friend struct TimerAccess;
    void arm();
    bool enabled_ = false;
    bool firing_ = false;  // its handler is on the stack
    int interval_ = 1000;
    QString name_;
    qint64 due_ = 0;     // virtual time of the next tick
    qint64 serial_ = 0;  // orders timers due at the same moment
    std::unique_ptr<QTimer> real_;
};

// Switches every timer off.
void StopAllTimers();

namespace virtualtime {
// From now on all timers run in virtual time and the clock reads `start`
// plus the virtual time passed. Posted calls (PostCall) run between ticks,
// so a call posted by a timer's handler runs once that handler has returned.
void Enable(const QDateTime& start);
void Disable();
bool Active();
// Fires every tick due within the next `ms` milliseconds, in order.
void Advance(qint64 ms);
qint64 Elapsed();
}  // namespace virtualtime
