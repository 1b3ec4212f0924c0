// Internet connection state: "is the machine online, and through what".
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

namespace netstate {

enum : unsigned { ModemBit = 1, LanBit = 2, ProxyBit = 4, ModemBusyBit = 8 };

// Where the state is read from; tests point these at a fixture.
struct Sources {
    std::string procNet = "/proc/net";  // route, ipv6_route
    std::string sysClassNet = "/sys/class/net";
    std::function<const char*(const char*)> getenv = ::getenv;
};

// Reads the machine state. Returns online; fills flags (always overwritten).
// Online means a usable default route (IPv4 or IPv6) on a non-loopback
// interface that is up. LAN/modem bits describe those interfaces; the proxy
// bit comes from the environment and is set whether online or not. Linux has
// no "modem busy" state, so that bit is never set.
bool ReadConnectedState(unsigned& flags, const Sources& src = Sources{});

// Says whether the machine's links, addresses or routes may have changed
// since the last call, from the kernel's route notifications. Without them
// (no netlink socket, or notifications lost) it says yes.
class ChangeWatch {
public:
    ChangeWatch();
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;
    bool Changed();

private:
    int fd_ = -1;
};

// Keeps the last reading of routes and interfaces until `changed` says they
// may differ; the proxy bit is read every time.
class CachedReader {
public:
    explicit CachedReader(std::function<bool()> changed, Sources src = Sources{});
    bool Read(unsigned& flags);

private:
    std::function<bool()> changed_;
    Sources src_;
    bool valid_ = false;
    bool online_ = false;
    unsigned linkFlags_ = 0;
};

// Injectable seam used by the program: by default calls ReadConnectedState;
// tests install a fake.
using Provider = std::function<bool(unsigned& flags)>;
void SetProvider(Provider p);  // empty function restores the real one
bool InternetGetConnectedState(unsigned& flags);  // calls the current provider

}  // namespace netstate
