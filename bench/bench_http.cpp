/*
 * Runs a loopback HTTP server on a thread of its own. The constructor binds a kernel-chosen
 * loopback port, opens a wake pipe and starts serve(). serve() polls the pipe, the listener and
 * each client, buffers a client's bytes until a whole request is in, stamps it if it is a POST,
 * sends the one reply and closes the socket. Posts, PostArrival and WaitForPosts read the stamps
 * under the mutex that serve() writes them under. The destructor writes to the pipe to end
 * serve(), then joins the thread.
 */
#include "bench/bench_http.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// The request's length once its head (and the body its Content-Length names)
// is all in `buf`, else 0.
size_t CompleteRequest(const std::string& buf)
{
    const size_t head = buf.find("\r\n\r\n");
    if (head == std::string::npos)
        return 0;
    // Stays 0 when no Content-Length header is present, so a request without one is whole once its
    // head is.
    size_t length = 0;
    // The scan starts at the end of the request line, so only header lines are checked; the +17
    // skips "\r\n" and the 15 letters of "content-length:".
    for (size_t line = buf.find("\r\n"); line < head; line = buf.find("\r\n", line + 2))
        if (::strncasecmp(buf.c_str() + line + 2, "content-length:", 15) == 0)
            length = size_t(std::strtoull(buf.c_str() + line + 17, nullptr, 10));
    // With the blank line at offset 50 and "Content-Length: 10", the request is whole once the
    // buffer holds 50 + 4 + 10 = 64 bytes, and 64 is returned.
    return buf.size() >= head + 4 + length ? head + 4 + length : 0;
}

}  // namespace

double Ms(ArrivalServer::Clock::time_point from, ArrivalServer::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

ArrivalServer::ArrivalServer(const QByteArray& reply)
    : reply_("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(reply.size()) +
             "\r\nConnection: close\r\n\r\n" + reply)
{
    // Non-blocking, so the accept loop in serve() stops at EAGAIN instead of blocking the thread.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port is still 0, so the kernel picks a free port, which getsockname reads back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        // On any failure Listening() is false, no thread runs and port_ stays 0.
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ArrivalServer::~ArrivalServer()
{
    if (thread_.joinable()) {
        const char stop = 1;
        // The byte makes the pipe's read end readable, which ends serve()'s loop so the join can
        // return.
        while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

QString ArrivalServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

int ArrivalServer::Posts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(posts_.size());
}

ArrivalServer::Clock::time_point ArrivalServer::PostArrival(int i) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_.at(size_t(i));
}

bool ArrivalServer::WaitForPosts(int count, int ms) const
{
    // The arrival is stamped by the server thread: how soon this loop sees it
    // does not count.
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (Posts() >= count || t.elapsed() >= ms)
            loop.quit();
    });
    check.start(5);
    // No event loop runs when the POSTs have already arrived.
    if (Posts() < count)
        loop.exec();
    return Posts() >= count;
}

void ArrivalServer::serve()
{
    std::map<int, std::string> clients;  // socket -> what it sent so far
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& c : clients)
            fds.push_back({c.first, POLLIN, 0});
        // No timeout: only the wake pipe, a connection or client data ends the wait.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        // Accepts until the listener has no more pending connections.
        if (fds[1].revents & POLLIN)
            for (int s; (s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
                clients[s];
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const int s = fds[i].fd;
            std::string& buf = clients[s];
            char chunk[8192];
            const ssize_t got = ::recv(s, chunk, sizeof chunk, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // A read of 0 means the peer closed and a hard error also ends the client, so either
            // one closes the socket.
            bool done = got <= 0;
            if (got > 0) {
                buf.append(chunk, size_t(got));
                if (const size_t whole = CompleteRequest(buf)) {
                    // The stamp is taken when the last byte of the request has arrived, not when
                    // the waiting thread notices it.
                    const auto now = Clock::now();
                    if (buf.compare(0, 5, "POST ") == 0) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        posts_.push_back(now);
                    }
                    // A few hundred bytes fit a fresh socket's send buffer.
                    (void)::send(s, reply_.constData(), size_t(reply_.size()), MSG_NOSIGNAL);
                    buf.erase(0, whole);
                    // One request per connection: the reply says Connection: close, so the socket
                    // closes after it.
                    done = true;
                }
            }
            if (done) {
                ::close(s);
                clients.erase(s);
            }
        }
    }
    for (const auto& c : clients)
        ::close(c.first);
}

}  // namespace bench
