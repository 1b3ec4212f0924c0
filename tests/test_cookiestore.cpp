/*
 * Tests the cookie store by feeding it Set-Cookie values and then checking the Cookie header it
 * builds for later requests. Store takes the value together with the host and path of the reply
 * that carried it. HeaderFor takes a request's host, path and secure flag and returns the header
 * text, empty when no cookie applies. Both calls take the current time in seconds as an argument,
 * so expiry here is decided by the numbers passed in, not by a real clock.
 */
#include "platform/cookiestore.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Every call in this file is given this fixed time as now, so expiry depends only on the offsets
// added to it.
constexpr qint64 kNow = 1'900'000'000;  // 2030-03-17

// One reply: the host and path it answered, and its Set-Cookie value.
struct SetBy {
    const char* host;
    const char* path;
    const char* setCookie;
};
// One request, with the header expected for it. An empty header means no cookie may be sent.
struct Asked {
    const char* host;
    const char* path;
    bool secure;
    const char* header;  // what goes back
};
}  // namespace

// Each row: the cookies replies set, in order, then requests and what each carries.
TEST(CookieStore, DomainSecureAndAddressRules)
{
    struct Row {
        const char* what;
        std::vector<SetBy> set;
        std::vector<Asked> asked;
    };
    // In the paths row, sub=4 has the longest path, "/protect/", so it comes first. deep=1 was set
    // without Path at "/protect/setup.exe", so it takes "/protect". It goes to "/protect" but not
    // to "/protected", which is not a match at a segment boundary. bad=5, with a relative Path,
    // ends up under "/" after the two cookies already set there. In the lifetimes row, both=3 has
    // Max-Age=-1, which beats its future Expires and drops it. past=4 has a past Expires, but
    // Max-Age=60 keeps it.
    const std::vector<Row> rows = {
        {"no Domain: that host alone",
         {{"www.site.test", "/", "a=1"}},
         {{"www.site.test", "/", true, "a=1"},
          {"site.test", "/", true, ""},
          {"sub.www.site.test", "/", true, ""},
          {"xwww.site.test", "/", true, ""}}},
        {"Domain above the host: the domain and every name below it",
         {{"www.site.test", "/", "a=1; Domain=site.test"}},
         {{"site.test", "/", true, "a=1"},
          {"other.site.test", "/", true, "a=1"},
          {"deep.other.site.test", "/", true, "a=1"},
          {"badsite.test", "/", true, ""},
          {"test", "/", true, ""}}},
        {"Domain with a leading dot, in capitals",
         {{"www.site.test", "/", "a=1; domain=.SITE.test"}},
         {{"other.site.test", "/", true, "a=1"}}},
        {"Domain of another site, or below the host, is refused",
         {{"www.site.test", "/", "a=1; Domain=other.test"},
          {"www.site.test", "/", "b=2; Domain=deeper.www.site.test"},
          {"www.site.test", "/", "c=3; Domain=ite.test"}},
         {{"other.test", "/", true, ""},
          {"deeper.www.site.test", "/", true, ""},
          {"ite.test", "/", true, ""},
          {"www.site.test", "/", true, ""}}},
        {"empty Domain is ignored: the host alone",
         {{"www.site.test", "/", "a=1; Domain=; Domain=."}},
         {{"www.site.test", "/", true, "a=1"}, {"other.site.test", "/", true, ""}}},
        {"address host: no Domain above it",
         {{"10.1.2.3", "/", "a=1; Domain=1.2.3"}, {"10.1.2.3", "/", "b=2; Domain=2.3"}},
         {{"10.1.2.3", "/", true, ""}, {"1.2.3", "/", true, ""}}},
        {"address host with Domain of itself: that address alone",
         {{"2.3.4", "/", "a=1; Domain=2.3.4"}, {"::1", "/", "b=2; Domain=::1"}},
         {{"2.3.4", "/", true, "a=1"},
          {"1.2.3.4", "/", true, ""},
          {"::1", "/", true, "b=2"}}},
        {"address host without Domain",
         {{"127.0.0.1", "/", "a=1"}},
         {{"127.0.0.1", "/", true, "a=1"}, {"27.0.0.1", "/", true, ""}, {"localhost", "/", true, ""}}},
        {"Secure goes back over secure connections only",
         {{"site.test", "/", "s=1; Secure"}, {"site.test", "/", "p=2"}, {"site.test", "/", "t=3; secure=no"}},
         {{"site.test", "/", true, "s=1; p=2; t=3"}, {"site.test", "/", false, "p=2"}}},
        {"Secure with Domain",
         {{"www.site.test", "/", "s=1; Domain=site.test; Secure"}},
         {{"other.site.test", "/", false, ""}, {"other.site.test", "/", true, "s=1"}}},
        {"paths: longer first, then the order set",
         {{"site.test", "/protect/setup.exe", "deep=1"},
          {"site.test", "/", "root=2; Path=/"},
          {"site.test", "/", "also=3"},
          {"site.test", "/", "sub=4; Path=/protect/"},
          {"site.test", "/", "bad=5; Path=relative"}},
         {{"site.test", "/protect/setup.exe", true, "sub=4; deep=1; root=2; also=3; bad=5"},
          {"site.test", "/protect", true, "deep=1; root=2; also=3; bad=5"},
          {"site.test", "/protected", true, "root=2; also=3; bad=5"},
          {"site.test", "/version.txt", true, "root=2; also=3; bad=5"}}},
        {"a later reply replaces a cookie in its place, or deletes it",
         {{"site.test", "/", "a=1"},
          {"site.test", "/", "b=2"},
          {"site.test", "/", "c=3"},
          {"site.test", "/", "a=9"},
          {"site.test", "/", "b=x; Max-Age=0"},
          {"site.test", "/", "c=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}},
         {{"site.test", "/", true, "a=9"}}},
        {"lifetimes: Max-Age wins over Expires",
         {{"site.test", "/", "soon=1; Max-Age=60"},
          {"site.test", "/", "later=2; Expires=Fri, 01 Jan 2100 00:00:00 GMT"},
          {"site.test", "/", "both=3; Max-Age=-1; Expires=Fri, 01 Jan 2100 00:00:00 GMT"},
          {"site.test", "/", "past=4; Expires=Mon, 01 Jan 2001 00:00:00 GMT; Max-Age=60"},
          {"site.test", "/", "junk=5; Max-Age=soon; Expires=never"}},
         {{"site.test", "/", true, "soon=1; later=2; past=4; junk=5"}}},
        {"no name, or no '=': nothing is stored",
         {{"site.test", "/", "=1"}, {"site.test", "/", "plain"}, {"site.test", "/", " ; a=1"}},
         {{"site.test", "/", true, ""}}},
    };
    // Each row starts from a new, empty store, so no row sees another row's cookies.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CookieStore store;
        for (const SetBy& s : row.set)
            store.Store(s.setCookie, s.host, s.path, kNow);
        for (const Asked& a : row.asked) {
            // The trace names the request's host and path, so a failure points at the exact
            // request.
            SCOPED_TRACE(std::string(a.host) + a.path);
            // The header is compared as bytes. An empty expectation requires an empty QByteArray.
            EXPECT_EQ(store.HeaderFor(a.host, a.path, a.secure, kNow), QByteArray(a.header));
        }
    }
}

TEST(CookieStore, CookiesExpireWithTime)
{
    CookieStore store;
    store.Store("short=1; Max-Age=60", "site.test", "/", kNow);
    store.Store("session=2", "site.test", "/", kNow);
    // With Max-Age=60 stored at kNow, the cookie is still sent 59 seconds later.
    EXPECT_EQ(store.HeaderFor("site.test", "/", true, kNow + 59), "short=1; session=2");
    // Exactly 60 seconds later it is no longer sent, so the expiry moment itself counts as
    // expired.
    EXPECT_EQ(store.HeaderFor("site.test", "/", true, kNow + 60), "session=2");
    // A cookie with neither Max-Age nor Expires is still sent at any later time passed in.
    EXPECT_EQ(store.HeaderFor("site.test", "/", true, kNow + 10'000'000), "session=2");
}
