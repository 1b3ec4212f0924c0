/*
 * Parses Set-Cookie values into records kept in one vector, and builds the Cookie header for later
 * requests from those records. Store splits the value on semicolons and takes the leading
 * name=value pair. It then applies the Domain, Path, Max-Age, Expires and Secure attributes and
 * replaces any record with the same name, domain and path. HeaderFor drops expired records, then
 * picks those whose domain, path and secure flag fit the request, longest path first. Both methods
 * take the current time from the caller, so the store keeps no clock of its own.
 */
#include "platform/cookiestore.h"

#include <QList>
#include <algorithm>
#include <curl/curl.h>

namespace {
// An IP address, never a name: a cookie for it belongs to that address alone.
bool IsAddress(const QByteArray& host)
{
    return host.contains(':') ||
           std::all_of(host.begin(), host.end(), [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.'; });
}

// The host is the domain or a name below it.
bool DomainMatches(const QByteArray& host, const QByteArray& domain)
{
    return host == domain || (!IsAddress(host) && host.endsWith("." + domain));
}

// Takes the directory of the request path: "/a/b/c" gives "/a/b", "/a" gives "/" (slash at index
// 0), and a path not starting with '/' gives "/".
QByteArray DefaultPath(const QByteArray& requestPath)
{
    if (!requestPath.startsWith('/'))
        return "/";
    const qsizetype slash = requestPath.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : requestPath.left(slash);
}

// Cookie path "/a" matches "/a", "/a/" and "/a/b" but not "/ab"; at(cookiePath.size()) is in range
// because the prefix check passed and the strings differ.
bool PathMatches(const QByteArray& requestPath, const QByteArray& cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    return requestPath.startsWith(cookiePath) &&
           (cookiePath.endsWith('/') || requestPath.at(cookiePath.size()) == '/');
}
}  // namespace

void CookieStore::Store(const QByteArray& setCookie, const QByteArray& host, const QByteArray& requestPath,
                        qint64 now)
{
    const QList<QByteArray> parts = setCookie.split(';');
    const QByteArray pair = parts.value(0);
    const qsizetype eq = pair.indexOf('=');
    // A pair without '=', or with an empty name (eq 0), drops the whole header.
    if (eq <= 0)
        return;
    Cookie c;
    c.name = pair.left(eq).trimmed();
    c.value = pair.mid(eq + 1).trimmed();
    c.domain = host;
    c.path = DefaultPath(requestPath);
    bool haveMaxAge = false;
    qint64 maxAge = 0, expires = -1;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray attr = parts[i].trimmed();
        const qsizetype at = attr.indexOf('=');
        // Attribute names compare case-insensitively; valueless ones such as Secure get an empty
        // val.
        const QByteArray key = (at < 0 ? attr : attr.left(at)).trimmed().toLower();
        const QByteArray val = at < 0 ? QByteArray() : attr.mid(at + 1).trimmed();
        if (key == "domain") {
            QByteArray d = val.toLower();
            if (d.startsWith('.'))
                d.remove(0, 1);
            // A leading dot is dropped, so ".example.com" equals "example.com"; an empty Domain
            // leaves the cookie host-only.
            if (d.isEmpty())
                continue;
            // A site may only set cookies for itself or a domain above it.
            if (!DomainMatches(host, d))
                return;
            c.domain = d;
            c.hostOnly = false;
        } else if (key == "path") {
            if (val.startsWith('/'))
                c.path = val;
        } else if (key == "max-age") {
            bool ok = false;
            const qint64 n = val.toLongLong(&ok);
            if (ok) {
                haveMaxAge = true;
                maxAge = n;
            }
        } else if (key == "expires") {
            // curl_getdate returns -1 for an unparseable date, which leaves expires as it was.
            const time_t t = curl_getdate(val.constData(), nullptr);
            if (t != -1)
                expires = t;
        } else if (key == "secure") {
            c.secure = true;
        }
    }
    // Max-Age beats Expires whatever their order; zero or negative gives 0, a past time, so the
    // cookie is deleted.
    if (haveMaxAge)
        expires = maxAge <= 0 ? 0 : now + maxAge;
    c.expires = expires;

    auto same = std::find_if(cookies_.begin(), cookies_.end(), [&c](const Cookie& o) {
        return o.name == c.name && o.domain == c.domain && o.path == c.path;
    });
    // A replacement keeps the old serial, so the cookie's place in the send order survives
    // updates.
    if (same != cookies_.end()) {
        c.serial = same->serial;
        cookies_.erase(same);
    } else {
        c.serial = ++serial_;
    }
    // The old record was erased above, so an expired Set-Cookie removes it without storing
    // anything.
    if (c.expires >= 0 && c.expires <= now)
        return;  // a past date deletes the cookie
    cookies_.push_back(c);
}

QByteArray CookieStore::HeaderFor(const QByteArray& host, const QByteArray& path, bool secure, qint64 now)
{
    // Expired records are pruned only here, so they stay in memory until the next header is built.
    std::erase_if(cookies_, [now](const Cookie& c) { return c.expires >= 0 && c.expires <= now; });
    std::vector<const Cookie*> sent;
    for (const Cookie& c : cookies_) {
        // A host-only cookie needs the exact host; a domain cookie also goes to names below it;
        // secure cookies go only on secure requests.
        const bool domainOk = c.hostOnly ? host == c.domain : DomainMatches(host, c.domain);
        if (domainOk && PathMatches(path, c.path) && (secure || !c.secure))
            sent.push_back(&c);
    }
    // Longer paths first, then the order they were set in.
    std::stable_sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
        // A "/a/b" cookie precedes a "/" cookie; equal lengths keep set order by serial. The
        // pointers stay valid because cookies_ is not changed after the erase.
        return a->path.size() != b->path.size() ? a->path.size() > b->path.size() : a->serial < b->serial;
    });
    QByteArray out;
    for (const Cookie* c : sent) {
        // Two cookies give "a=1; b=2"; none gives an empty value.
        if (!out.isEmpty())
            out += "; ";
        out += c->name + '=' + c->value;
    }
    return out;
}
