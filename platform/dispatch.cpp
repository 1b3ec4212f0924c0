/*
 * Turns exceptions caught by event handlers into error boxes. It also counts running timer
 * handlers so that a report raised inside one is deferred until control returns to the loop.
 * Deferred calls use Qt's queued invocation, or a local queue while held, which RunPostedCalls
 * drains in order.
 */
#include "platform/dispatch.h"

#include "platform/dialogs.h"
#include "platform/sysutils.h"

#include <QCoreApplication>
#include <deque>
#include <exception>

namespace {
int timerHandlerDepth = 0;

struct Posted {
    bool held = false;
    std::deque<std::function<void()>> calls;
};

Posted& posted()
{
    static Posted p;
    return p;
}
}  // namespace

void HandleCurrentException() noexcept
{
    ReportCurrentException({});
}

void ReportCurrentException(std::function<void()> closed) noexcept
{
    try {
        QString message;
        try {
            // Rethrows the active exception to classify it, so this must run inside a catch
            // handler.
            throw;
        } catch (const Exception& e) {
            message = e.Message();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("Unknown exception");
        }
        // Message and callback are captured by value so the lambda outlives the catch block when
        // posted.
        auto show = [message, closed = std::move(closed)] {
            try {
                ShowErrorBox(ExceptionText(message));
                if (closed)
                    closed();
            } catch (...) {
                // Nothing may escape into Qt.
            }
        };
        if (InTimerHandler())
            PostCall(std::move(show));
        else
            show();
    } catch (...) {
        // Nothing may escape into Qt.
    }
}

QString ExceptionText(const QString& message)
{
    QString text = message;
    // "Disk full" gives "Disk full.", "Done." stays, "Done?" gives "Done?." since '?' sorts after
    // '.', and a trailing ')' stays.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void RunTimerHandler(const std::function<void()>& handler) noexcept
{
    // A depth, not a flag, so nested timer handlers keep it positive until the outermost returns;
    // RunHandler is noexcept, so the decrement always runs.
    ++timerHandlerDepth;
    RunHandler(handler);
    --timerHandlerDepth;
}

bool InTimerHandler()
{
    return timerHandlerDepth > 0;
}

void PostCall(std::function<void()> call)
{
    if (posted().held) {
        posted().calls.push_back(std::move(call));
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

void HoldPostedCalls(bool hold)
{
    posted().held = hold;
    // Releasing discards queued calls rather than running them.
    if (!hold)
        posted().calls.clear();
}

void RunPostedCalls()
{
    auto& q = posted().calls;
    while (!q.empty()) {
        // Each call is popped before it runs, so a call that posts another gets it appended and
        // run in the same drain.
        auto call = std::move(q.front());
        q.pop_front();
        call();
    }
}
