/*
 * Serves HTTP on a loopback port through the Qt event loop of the calling thread. Each
 * connection's bytes collect in a per-socket buffer until a whole head and its Content-Length body
 * have arrived. The request is then recorded and answered from the path table, with a default 200
 * HTML page for unknown paths, and the socket is closed. Nothing is served unless the event loop
 * runs, as it does in WaitForRequests. The page builders make the browser engine send requests
 * back to this server.
 */
#include "tests/support/loopback_http.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

struct LoopbackHttpServer::Impl {
    QTcpServer server;
    QMap<QByteArray, HttpReply> replies;
    QList<HttpRequest> requests;
    QMap<QTcpSocket*, QByteArray> buffers;

    // Called at each readyRead. It returns early, keeping the buffer, until a blank line and the
    // announced body length have both arrived.
    void onData(QTcpSocket* s)
    {
        QByteArray& buf = buffers[s];
        buf += s->readAll();
        const qsizetype headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        HttpRequest r;
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray l = lines[i].trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon > 0)
                r.headers.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
        }
        // A missing or non-numeric Content-Length counts as 0, so the request is taken as soon as
        // its head is complete.
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        if (buf.size() < headEnd + 4 + length)
            return;
        r.body = buf.mid(headEnd + 4, length);
        buf.remove(0, headEnd + 4 + length);
        requests.append(r);

        // The table is looked up without the query: "/post/1?a=b" finds "/post/1".
        const QByteArray pathOnly = r.path.split('?').value(0);
        const HttpReply reply = replies.value(pathOnly, HttpReply{200, "text/html", "<html><body>ok</body></html>", {}});
        // Only 200 gets the reason "OK". For example, status 404 is sent as "HTTP/1.1 404 Status".
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Status") +
                         "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
                         QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n";
        for (auto it = reply.headers.begin(); it != reply.headers.end(); ++it)
            out += it.key() + ": " + it.value() + "\r\n";
        out += "\r\n" + reply.body;
        s->write(out);
        s->disconnectFromHost();
    }
};

LoopbackHttpServer::LoopbackHttpServer() : d(std::make_unique<Impl>())
{
    // Port 0 lets the system pick a free loopback port, which Port() reads back.
    d->server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&d->server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = d->server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] { d->onData(s); });
            // On disconnect the socket's buffer is dropped and the socket is deleted once control
            // returns to the event loop.
            QObject::connect(s, &QTcpSocket::disconnected, [this, s] {
                d->buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

quint16 LoopbackHttpServer::Port() const
{
    return d->server.serverPort();
}

QString LoopbackHttpServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(Port());
}

void LoopbackHttpServer::SetReply(const QByteArray& path, const HttpReply& reply)
{
    d->replies.insert(path, reply);
}

const QList<HttpRequest>& LoopbackHttpServer::Requests() const
{
    return d->requests;
}

// Real time: runs events in slices of up to 20 ms with 2 ms sleeps until enough requests are
// recorded or `ms` has passed.
bool LoopbackHttpServer::WaitForRequests(int count, int ms)
{
    QElapsedTimer t;
    t.start();
    while (d->requests.size() < count && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return d->requests.size() >= count;
}

QByteArray LoopbackHttpServer::LastRequestPage(const QByteArray& path) const
{
    // The data: icon keeps the engine from asking this server for one, so `path` is the page's
    // only request.
    return "<html><head><link rel=\"icon\" href=\"data:,\"></head><body><script>location.href = '" +
           BaseUrl().toUtf8() + path + "';</script></body></html>";
}

QByteArray LoopbackHttpServer::AnswerPage(const QByteArray& body)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"></head><body>" + body + "</body></html>";
}

QByteArray LoopbackHttpServer::PostingSites(int n, const QList<QPair<QByteArray, QByteArray>>& fields,
                                            const QByteArray& answer)
{
    // Each site's block follows a marker comment with its index, and marker n closes the list. For
    // example, n = 2 gives markers 0, 1 and 2 around forms that post to /post/0 and /post/1.
    const QByteArray base = BaseUrl().toUtf8();
    QByteArray values;
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        values += "<!--" + k + "-->\r\n";
        values += "<html><body><form id=\"f\" method=\"post\" action=\"" + base + "/post/" + k + "\">\r\n";
        for (const auto& [name, value] : fields)
            values += "<input type=\"hidden\" name=\"" + name + "\" value=\"" + value + "\">\r\n";
        values += "</form><script>document.getElementById('f').submit();</script></body></html>\r\n";
        SetReply("/post/" + k, HttpReply{200, "text/html", answer, {}});
    }
    return values + "<!--" + QByteArray::number(n) + "-->\r\n";
}
