// The connection-state reader against a small model: a made-up machine (its
// routes, interfaces and proxy settings, written out as the files the reader
// reads, with stray lines among them) is online, and through what, as the
// model of that machine says.
#include "platform/netstate.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One interface of the made-up machine. typeForm and flagsForm choose whether the type and flags
// files are missing (0), well formed (1) or malformed (2), and the model trusts type or flags only
// in form 1.
struct Interface {
    std::string name;
    int typeForm = 0;  // 0 none, 1 number, 2 not a number
    int type = 0;
    int flagsForm = 0;  // 0 none, 1 hex, 2 not hex
    unsigned flags = 0;
    std::string operstate;
    bool wwanDevtype = false;
    bool wireless = false;
};

const char* const kNames[] = {"eth0", "wlan0", "ppp0", "wwan0", "lo", "tun0", "enp3s0", "usb0"};
const int kTypes[] = {1, 512, 519, 772, 65534, 776};
const char* const kStates[] = {"up", "down", "unknown", "dormant", ""};
const char* const kProxyVars[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                  "no_proxy", "ftp_proxy"};

// Whether this interface, carrying a default route, makes the machine online,
// and the bit it adds.
bool ModelInterface(const Interface& i, unsigned& bits)
{
    // A malformed type or flags file must count as missing. For example, type 772 written as
    // "x772" does not rule the interface out, but loopback's name or flag bit 0x8 always does.
    const bool haveType = i.typeForm == 1, haveFlags = i.flagsForm == 1;
    if (i.name == "lo" || (haveType && i.type == 772) || (haveFlags && (i.flags & 0x8)))
        return false;
    // "up" counts on its own, while "unknown" counts only with bit 0x1 in a well-formed flags
    // file. So "unknown" with flagsForm 2 stays offline.
    if (!(i.operstate == "up" || (i.operstate == "unknown" && haveFlags && (i.flags & 0x1))))
        return false;
    // The modem test wins over the LAN test, so ppp0 with type 1 adds only ModemBit. An interface
    // that is neither, such as tun0 of type 65534 that is up, still makes the machine online, but
    // it adds no bit.
    const bool modem = (haveType && (i.type == 512 || i.type == 519)) || i.name.rfind("ppp", 0) == 0 ||
                       i.name.rfind("ww", 0) == 0 || i.wwanDevtype;
    if (modem)
        bits |= netstate::ModemBit;
    else if ((haveType && i.type == 1) || i.wireless)
        bits |= netstate::LanBit;
    return true;
}

void Write(const fs::path& p, const std::string& text)
{
    // Opened in binary mode so the "\r\n" endings reach the file unchanged.
    std::ofstream(p, std::ios::binary) << text;
}

// Uppercase hex, zero-padded to width: Hex(0x1A, 4) gives "001A".
std::string Hex(unsigned long long v, int width)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*llX", width, v);
    return buf;
}

// Aborts, so the fuzzer keeps this input as a crash.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "model mismatch: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The folder is computed once per process and emptied at every input, so no file from an
    // earlier input survives.
    static const fs::path root = fs::temp_directory_path() / ("tarnfly-fuzz-netstate-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "proc", ec);
    fs::create_directories(root / "sys", ec);

    // The interfaces the machine has.
    std::map<std::string, Interface> interfaces;
    const int count = in.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < count; ++k) {
        Interface i;
        i.name = kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
        i.typeForm = in.ConsumeIntegralInRange(0, 2);
        i.type = in.ConsumeBool() ? kTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)]
                                  : in.ConsumeIntegralInRange(0, 1000);
        i.flagsForm = in.ConsumeIntegralInRange(0, 2);
        i.flags = in.ConsumeIntegral<uint16_t>();
        i.operstate = kStates[in.ConsumeIntegralInRange<size_t>(0, std::size(kStates) - 1)];
        i.wwanDevtype = in.ConsumeBool();
        i.wireless = in.ConsumeBool();
        const fs::path dir = root / "sys" / i.name;
        fs::remove_all(dir, ec);  // a name drawn twice: the later one stands
        fs::create_directories(dir, ec);
        if (i.typeForm)
            Write(dir / "type", (i.typeForm == 1 ? std::to_string(i.type) : "x" + std::to_string(i.type)) + "\n");
        if (i.flagsForm)
            Write(dir / "flags", (i.flagsForm == 1 ? "0x" : "0xg") + Hex(i.flags, 4) + "\n");
        // Sometimes there is trailing space and a CRLF, yet the model compares the bare word, so
        // the reader must trim both.
        Write(dir / "operstate", i.operstate + (in.ConsumeBool() ? "\n" : " \r\n"));
        Write(dir / "uevent", std::string("INTERFACE=") + i.name + (i.wwanDevtype ? "\nDEVTYPE=wwan\n" : "\n"));
        if (i.wireless)
            fs::create_directories(dir / (in.ConsumeBool() ? "wireless" : "phy80211"), ec);
        // Keyed by name like the folders, so the later draw replaces the earlier one in both.
        interfaces[i.name] = i;
    }

    // Routes: IPv4 and IPv6, default or not, up or not; and stray lines that
    // name no interface the machine has.
    std::string route = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    std::string route6;
    std::vector<std::string> defaults;
    const int routes = in.ConsumeIntegralInRange(0, 6);
    for (int r = 0; r < routes; ++r) {
        const std::string iface = kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
        const bool zeroDest = in.ConsumeBool(), zeroMask = in.ConsumeBool();
        const unsigned flags = in.ConsumeIntegral<uint16_t>();
        // A route is a usable default only when its destination and mask are zero, bit 0x1 is set
        // and bit 0x200 is clear, for IPv4 and IPv6 alike.
        const bool usable = zeroDest && zeroMask && (flags & 0x1) && !(flags & 0x200);
        if (in.ConsumeBool()) {
            // Nonzero destinations and masks are drawn from 1 upward, so only the zero case writes
            // "00000000".
            route += iface + "\t" + (zeroDest ? "00000000" : Hex(in.ConsumeIntegralInRange<uint32_t>(1, 0xFFFFFFFF), 8)) +
                     "\t0101A8C0\t" + Hex(flags, 4) + "\t0\t0\t100\t" +
                     (zeroMask ? "00000000" : Hex(in.ConsumeIntegralInRange<uint32_t>(1, 0xFFFFFFFF), 8)) +
                     "\t0\t0\t0\n";
        } else {
            // The destination takes 32 hex digits and the prefix length is "00" or "40", with the
            // flags in 8 digits and the interface name last.
            route6 += (zeroDest ? std::string(32, '0') : std::string(31, '0') + "1") + " " +
                      (zeroMask ? "00" : "40") + " " + std::string(32, '0') + " 00 " + std::string(32, '0') +
                      " 00000400 00000001 00000000 " + Hex(flags, 8) + " " + iface + "\n";
        }
        // The name may have no interface folder; the model then skips it (see the find below).
        if (usable)
            defaults.push_back(iface);
    }
    // A stray line names "#", which has no interface folder: it can never count.
    std::string stray = in.ConsumeRandomLengthString(64);
    // Line breaks are removed so the stray text stays on one line.
    std::erase_if(stray, [](char c) { return c == '\n' || c == '\r'; });
    route += "#\t" + stray + "\n";
    route6 += "# " + stray + "\n";
    Write(root / "proc" / "route", route);
    Write(root / "proc" / "ipv6_route", route6);

    // Proxy settings.
    std::map<std::string, std::string> env;
    // A name drawn twice keeps its last value.
    const int vars = in.ConsumeIntegralInRange(0, 3);
    for (int v = 0; v < vars; ++v)
        env[kProxyVars[in.ConsumeIntegralInRange<size_t>(0, std::size(kProxyVars) - 1)]] =
            in.ConsumeBool() ? "" : "http://proxy:3128";

    // ---- the model
    bool online = false;
    unsigned bits = 0;
    for (const std::string& name : defaults) {
        const auto it = interfaces.find(name);
        if (it != interfaces.end())
            online |= ModelInterface(it->second, bits);
    }
    // no_proxy and ftp_proxy never set ProxyBit, nor does an empty value. The bit is set whether
    // or not the machine is online.
    for (const char* var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (env.count(var) && !env[var].empty())
            bits |= netstate::ProxyBit;

    // ---- the reader
    netstate::Sources src;
    src.procNet = (root / "proc").string();
    src.sysClassNet = (root / "sys").string();
    src.getenv = [&env](const char* var) -> const char* {
        const auto it = env.find(var);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    // Starting at 0xFFFF checks that the reader sets flags outright instead of adding bits to what
    // is there.
    unsigned flags = 0xFFFF;
    const bool result = netstate::ReadConnectedState(flags, src);
    // Both the answer and the bits must match the model.
    if (result != online)
        Fail("online");
    if (flags != bits)
        Fail("flags");
    return 0;
}
