// Cookies that replies set, kept in memory for the program's life and sent
// back to the site that set them (the Domain, Path, Secure, Max-Age and
// Expires rules of cookie-setting replies).
#pragma once

#include <QByteArray>
#include <vector>

class CookieStore {
public:
    // Takes one Set-Cookie value from a reply to `host` (lower case) for
    // `requestPath`; `now` in seconds since the epoch.
    void Store(const QByteArray& setCookie, const QByteArray& host, const QByteArray& requestPath, qint64 now);
    // The Cookie header's value for a request, empty when nothing is due.
    QByteArray HeaderFor(const QByteArray& host, const QByteArray& path, bool secure, qint64 now);

private:
    struct Cookie {
        QByteArray name, value, domain, path;
        bool hostOnly = true;
        bool secure = false;
        qint64 expires = -1;  // seconds since the epoch; -1 lives as long as the program
        quint64 serial = 0;
    };
    std::vector<Cookie> cookies_;
    quint64 serial_ = 0;
};
