// HTTP GET into a file over libcurl. The transfer runs on a worker thread
// while the calling (GUI) thread waits in a nested message loop, so windows
// repaint and timers fire for the whole transfer, connecting included, and
// progress reaches the caller on its own thread.
#pragma once

#include "platform/sysutils.h"

#include <QString>
#include <functional>
#include <memory>

// A reply other than a plain success (a redirect included): the message is
// the reply's status line exactly as the server sent it.
class EHttpProtocolError : public Exception {
public:
    EHttpProtocolError(const QString& statusLine, int code) : Exception(statusLine), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};
// A network failure, a time-out or a certificate that does not verify.
class EHttpError : public Exception {
    using Exception::Exception;
};
// The transfer was cut short because the program is ending; nobody is told.
class EHttpAborted : public Exception {
    using Exception::Exception;
};

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Request headers, sent in this order: Content-Type, Host, Accept,
    // User-Agent, then Cookie when the store holds cookies for the site.
    QString ContentType = QStringLiteral("text/html");
    QString Accept = QStringLiteral("text/html, */*");
    QString UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");

    // Peers are verified against the system's CA store, or against this file
    // when one is given (tests with their own authority).
    QString CaFile;
    int ConnectTimeoutMs = 30000;
    int StallTimeoutMs = 60000;  // a transfer that receives no byte for this long fails

    // Fetches the address into the file (named relative to the data folder).
    // The file is replaced only when the transfer succeeds; a failure (or a
    // killed program) leaves the earlier file whole and nothing else behind.
    // Raises on failure. A body longer than `maxBytes` (announced or as it
    // arrives) fails the transfer at once; -1: no limit.
    void Get(const QString& url, const QString& fileName, qint64 maxBytes = -1);

    // Body bytes read so far; runs on the calling thread while Get waits.
    std::function<void(qint64 count)> OnWork;
    // The announced length of the body being read, -1 when it has none.
    qint64 ContentLength() const;

    bool Busy() const;
    // Ends a running transfer at once; its Get raises EHttpAborted.
    void Abort();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
