// The one dispatch point for event handlers and the application's default
// exception report: a handler that raises ends there, its message is shown in
// an error box and the program goes on. Qt never sees an exception.
#pragma once

#include <QString>
#include <functional>

// Shows the exception being handled the way the application's default handler
// does.
void HandleCurrentException() noexcept;
// The same, then runs `closed` once the box is closed. Inside a timer's
// handler the box opens only after that handler has returned, so the timer
// keeps firing behind it.
void ReportCurrentException(std::function<void()> closed) noexcept;
// The text the default handler shows: the message, with a full stop added
// when its last character comes after '.'.
QString ExceptionText(const QString& message);

// Runs an event handler; Qt never sees an exception.
template <class F>
void Dispatch(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
        HandleCurrentException();
    }
}

// Runs an event's handler, when one is bound, through Dispatch.
inline void RunHandler(const std::function<void()>& handler) noexcept
{
    if (handler)
        Dispatch(handler);
}

// Runs a timer's handler through Dispatch; InTimerHandler is true meanwhile.
void RunTimerHandler(const std::function<void()>& handler) noexcept;
// True while any timer's handler is on the stack (also behind a box it opened).
bool InTimerHandler();

// Runs `call` once control is back in the message loop. While posted calls
// are held (the virtual clock of platform/timers), they wait for
// RunPostedCalls instead.
void PostCall(std::function<void()> call);
void HoldPostedCalls(bool hold);  // releasing drops the calls still waiting
void RunPostedCalls();
