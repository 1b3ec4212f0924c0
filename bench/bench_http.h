// A loopback HTTP server on a thread of its own, for timing a page's POST:
// each request is stamped on the steady clock as it arrives, whatever the
// thread that waits for it is busy with.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class ArrivalServer {
public:
    using Clock = std::chrono::steady_clock;

    // Answers every request with `reply` (an HTML page).
    explicit ArrivalServer(const QByteArray& reply);
    ~ArrivalServer();
    ArrivalServer(const ArrivalServer&) = delete;
    ArrivalServer& operator=(const ArrivalServer&) = delete;

    bool Listening() const { return listener_ >= 0; }
    QString BaseUrl() const;  // "http://127.0.0.1:<port>"
    int Posts() const;
    // When the POST numbered `i` (from 0) had arrived whole.
    Clock::time_point PostArrival(int i) const;
    // Runs the calling thread's events until `count` POSTs arrived or `ms` passed.
    bool WaitForPosts(int count, int ms) const;

private:
    void serve();

    QByteArray reply_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written to end the server thread
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> posts_;
    std::thread thread_;
};

// Milliseconds from `from` to `to`.
double Ms(ArrivalServer::Clock::time_point from, ArrivalServer::Clock::time_point to);

}  // namespace bench
