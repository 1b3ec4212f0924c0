// A loopback HTTPS server on threads of its own, for the update tests and
// benchmark: a throw-away authority and certificate made at start, replies
// from a table of paths, and peers that misbehave on request.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

struct TlsReply {
    QByteArray statusLine = "HTTP/1.1 200 OK";
    QList<QByteArray> headers;  // further "Name: value" lines
    QByteArray body;
    qint64 generatedSize = -1;   // >= 0: Pattern(generatedSize) instead of `body`
    bool announceLength = true;  // false: the body ends when the connection closes
    enum class Peer {
        Normal,
        NoReply,       // reads the request and never answers
        StallMidBody,  // sends the head and half the body, then nothing
        CloseMidBody,  // sends the head and half the body, then hangs up
    } peer = Peer::Normal;
    bool held = false;  // waits for Release() before answering
};

class LoopbackHttpsServer {
public:
    enum class Certificate {
        Good,       // for localhost, from the authority in CaFile()
        OtherHost,  // from that authority, for another host name
        Untrusted,  // for localhost, from an authority nobody trusts
    };
    explicit LoopbackHttpsServer(Certificate certificate = Certificate::Good);
    ~LoopbackHttpsServer();

    quint16 Port() const;
    QString BaseUrl() const;  // "https://localhost:<port>"
    QString CaFile() const;   // the authority a client should trust
    void SetReply(const QByteArray& path, const TlsReply& reply);  // others get 404
    // Accepts connections and never starts the secure handshake.
    void SetSilent(bool silent);
    // Runs on a server thread as each request's head arrives, before any
    // answer (a held one included).
    void OnRequest(std::function<void(const QByteArray& path)> f);
    // Lets one held reply (the next to wait, or the next to come) be sent.
    void Release();
    // Each request's head as sent: the request line, then the header lines.
    QList<QList<QByteArray>> Requests() const;

    // The generated body of `size` bytes.
    static QByteArray Pattern(qint64 size);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
