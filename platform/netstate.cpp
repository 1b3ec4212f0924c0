#include "platform/netstate.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netstate {
namespace {

// Values from <linux/route.h>, <linux/if.h> and <linux/if_arp.h>; spelled out
// so this file builds without kernel headers.
constexpr unsigned kRtfUp = 0x0001;
constexpr unsigned kRtfReject = 0x0200;
constexpr unsigned kIffUp = 0x1;
constexpr unsigned kIffLoopback = 0x8;
constexpr int kArphrdEther = 1;      // wired Ethernet and Wi-Fi alike
constexpr int kArphrdPpp = 512;
constexpr int kArphrdRawIp = 519;    // cellular modems in raw-IP mode
constexpr int kArphrdLoopback = 772;

// Whole-string hex parse; anything left over (e.g. a header word) fails.
bool ParseHex(std::string_view s, unsigned long long& out) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool AllZeroHex(std::string_view s) {
    return !s.empty() && s.find_first_not_of('0') == std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Interface names come from a file; keep them from walking out of sysfs.
bool SafeIfaceName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos;
}

// Adds interfaces carrying a usable IPv4 default route.
void CollectIpv4Defaults(const std::filesystem::path& file, std::set<std::string>& out) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flagsHex, refcnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flagsHex >> refcnt >> use >> metric >> mask))
            continue;
        unsigned long long d = 0, m = 0, f = 0;
        if (!ParseHex(dest, d) || !ParseHex(mask, m) || !ParseHex(flagsHex, f)) continue;
        if (d != 0 || m != 0) continue;
        if (!(f & kRtfUp) || (f & kRtfReject)) continue;
        out.insert(iface);
    }
}

// Adds interfaces carrying a usable IPv6 default route (::/0).
// Line: dest plen src splen nexthop metric refcnt use flags iface
void CollectIpv6Defaults(const std::filesystem::path& file, std::set<std::string>& out) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string dest, plen, src, splen, nexthop, metric, refcnt, use, flagsHex, iface;
        if (!(fields >> dest >> plen >> src >> splen >> nexthop >> metric >> refcnt >> use >>
              flagsHex >> iface))
            continue;
        unsigned long long p = 0, f = 0;
        if (dest.size() != 32 || !AllZeroHex(dest)) continue;
        if (!ParseHex(plen, p) || p != 0 || !ParseHex(flagsHex, f)) continue;
        if (!(f & kRtfUp) || (f & kRtfReject)) continue;
        out.insert(iface);
    }
}

std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool ReadNumber(const std::filesystem::path& file, int base, unsigned long long& out) {
    std::string text = ReadFirstLine(file);
    if (base == 16) return ParseHex(text, out);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 10);
    return ec == std::errc{} && end == text.data() + text.size();
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

// Reports online for this interface; adds its LAN/modem bit.
bool InspectInterface(const std::filesystem::path& sysClassNet, const std::string& name,
                      unsigned& flags) {
    if (!SafeIfaceName(name)) return false;
    const std::filesystem::path dir = sysClassNet / name;

    unsigned long long ifFlags = 0;
    const bool haveIfFlags = ReadNumber(dir / "flags", 16, ifFlags);
    unsigned long long type = 0;
    const bool haveType = ReadNumber(dir / "type", 10, type);

    if (name == "lo" || (haveType && type == kArphrdLoopback) ||
        (haveIfFlags && (ifFlags & kIffLoopback)))
        return false;

    // tun and ppp report "unknown" operstate even when usable.
    const std::string oper = ReadFirstLine(dir / "operstate");
    const bool up = oper == "up" || (oper == "unknown" && haveIfFlags && (ifFlags & kIffUp));
    if (!up) return false;

    // Cellular devices often present as Ethernet, so their names and
    // DEVTYPE are checked before the type. tun/wireguard (ARPHRD_NONE)
    // is deliberately neither modem nor LAN.
    const std::string uevent = [&] {
        std::ifstream in(dir / "uevent");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    const bool wwanDevtype = uevent.find("DEVTYPE=wwan") != std::string::npos;
    const bool modem = (haveType && (type == kArphrdPpp || type == kArphrdRawIp)) ||
                       StartsWith(name, "ppp") || StartsWith(name, "ww") || wwanDevtype;
    const bool wireless = Exists(dir / "wireless") || Exists(dir / "phy80211");

    if (modem)
        flags |= ModemBit;
    else if ((haveType && type == kArphrdEther) || wireless)
        flags |= LanBit;
    return true;
}

bool ProxyConfigured(const Sources& src) {
    if (!src.getenv) return false;
    static constexpr const char* kVars[] = {"http_proxy", "https_proxy", "HTTP_PROXY",
                                            "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    for (const char* var : kVars) {
        const char* value = src.getenv(var);
        if (value && *value) return true;
    }
    return false;
}

std::mutex g_providerMutex;
Provider g_provider;  // empty means the real reader

// Routes and the interfaces that carry a default; the proxy bit is left out.
bool ReadLinks(unsigned& flags, const Sources& src) {
    flags = 0;
    std::set<std::string> defaults;
    const std::filesystem::path procNet(src.procNet);
    CollectIpv4Defaults(procNet / "route", defaults);
    CollectIpv6Defaults(procNet / "ipv6_route", defaults);

    bool online = false;
    for (const std::string& iface : defaults)
        online |= InspectInterface(src.sysClassNet, iface, flags);
    return online;
}

}  // namespace

bool ReadConnectedState(unsigned& flags, const Sources& src) {
    const bool online = ReadLinks(flags, src);
    if (ProxyConfigured(src)) flags |= ProxyBit;
    return online;
}

ChangeWatch::ChangeWatch() {
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd_ < 0) return;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR |
                     RTMGRP_IPV6_ROUTE;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ChangeWatch::~ChangeWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool ChangeWatch::Changed() {
    if (fd_ < 0) return true;
    // Only whether something came matters: the files say what.
    bool any = false;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return any;
        return true;  // ENOBUFS: notifications were dropped
    }
}

CachedReader::CachedReader(std::function<bool()> changed, Sources src)
    : changed_(std::move(changed)), src_(std::move(src)) {}

bool CachedReader::Read(unsigned& flags) {
    // Asked before reading, so a change made while the files are read is
    // still pending at the next call.
    const bool changed = changed_();
    if (changed || !valid_) {
        online_ = ReadLinks(linkFlags_, src_);
        valid_ = true;
    }
    flags = linkFlags_;
    if (ProxyConfigured(src_)) flags |= ProxyBit;
    return online_;
}

void SetProvider(Provider p) {
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(p);
}

bool InternetGetConnectedState(unsigned& flags) {
    Provider p;
    {
        std::lock_guard lock(g_providerMutex);
        p = g_provider;
    }
    // Called outside the lock so a provider may itself call SetProvider.
    if (p) return p(flags);
    // The check runs every few seconds for the program's whole life; between
    // the kernel's notices of a change it costs one empty receive instead of
    // reading the route tables and each interface's files again.
    static std::mutex realMutex;
    static ChangeWatch watch;
    static CachedReader real([] { return watch.Changed(); });
    std::lock_guard lock(realMutex);
    return real.Read(flags);
}

}  // namespace netstate
