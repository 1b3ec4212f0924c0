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

// Injectable seam used by the program: by default calls ReadConnectedState;
// tests install a fake.
using Provider = std::function<bool(unsigned& flags)>;
void SetProvider(Provider p);  // empty function restores the real one
bool InternetGetConnectedState(unsigned& flags);  // calls the current provider

}  // namespace netstate
