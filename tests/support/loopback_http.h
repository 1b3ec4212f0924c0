// A small HTTP server on loopback for tests: records every request and
// answers from a table of paths.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/html";
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    quint16 Port() const;
    QString BaseUrl() const;  // "http://127.0.0.1:<port>"
    void SetReply(const QByteArray& path, const HttpReply& reply);
    const QList<HttpRequest>& Requests() const;
    // Runs the event loop until `count` requests arrived or `ms` passed (real time).
    bool WaitForRequests(int count, int ms);
    // A page whose one request is GET `path` here. Loaded after the pages
    // under test, it ends their requests: a stray one arrives before it.
    QByteArray LastRequestPage(const QByteArray& path) const;

    // A site's answer: a page around `body` that asks for nothing more (an
    // icon of its own keeps the engine from asking the server for one).
    static QByteArray AnswerPage(const QByteArray& body = "ok");
    // A script database of n sites, each block a form that posts its hidden
    // fields (name, value with placeholders) to /post/<site> here as the page
    // loads; each /post/<site> is answered with `answer`.
    QByteArray PostingSites(int n, const QList<QPair<QByteArray, QByteArray>>& fields,
                            const QByteArray& answer = AnswerPage());

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
