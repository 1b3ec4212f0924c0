/*
 * Tests the netstate reader, which decides from a fake /proc/net and /sys/class/net tree built in
 * a temporary folder whether the machine is online and which kinds of link and proxy it has.
 * FixtureTree writes the route tables and the per-interface files, then hands back a Sources
 * pointing at them, with a getenv that sees only the variables a test passes in. The parameterized
 * route cases fix which default routes count and which flag bits each one sets. Further tests
 * cover missing files, proxy variables, a cached reader that reads the routes again only after a
 * change notice, the kernel's change watch in a private network namespace, and the replaceable
 * provider behind InternetGetConnectedState.
 */
#include "platform/netstate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <cstdlib>
#include <cstring>
#include <utility>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One interface as /sys/class/net shows it. type and flags are written as sysfs prints them,
// wireless and phy80211 create those subfolders, and the uevent text is appended after the
// INTERFACE and IFINDEX lines.
struct Iface {
    std::string name;
    int type;
    std::string operstate;
    std::string flags;  // as sysfs prints it, e.g. "0x1003"
    bool wireless = false;
    bool phy80211 = false;
    std::string uevent = {};
};

// Real /proc/net/route layout: header, tab-separated hex, trailing padding.
const char* const kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT"
    "                                                       ";

// Builds an IPv4 route line from the interface, destination, flags and mask. The gateway,
// counters, metric, MTU, window and IRTT are fixed. A destination of 00000000 with a mask of
// 00000000 makes a default route.
std::string Route(const std::string& iface, const std::string& dest, const std::string& flags,
                  const std::string& mask) {
    return iface + "\t" + dest + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask +
           "\t0\t0\t0                                                                      ";
}

// Builds an ipv6_route line: destination and prefix length, a zero source with prefix 00, then a
// fixed next hop, metric, reference count and use count, followed by the flags and the interface
// name.
std::string Route6(const std::string& dest, const std::string& plen, const std::string& flags,
                   const std::string& iface) {
    return dest + " " + plen + " 00000000000000000000000000000000 00 "
           "fd000000000000000000000000000001 00000400 00000002 00000000 " +
           flags + "     " + iface;
}

const std::string kZero6 = "00000000000000000000000000000000";
const std::string kDefault4Eth0 = Route("eth0", "00000000", "0003", "00000000");
// A subnet route on eth0 with a non-zero destination and a non-zero mask, so it is not a default
// route.
const std::string kSubnet4Eth0 = Route("eth0", "000200C0", "0001", "00FFFFFF");

// kEth0 and kEth0Down differ in operstate and in the flags' lowest bit, IFF_UP: 0x1003 has it set,
// 0x1002 has it clear.
const Iface kEth0{"eth0", 1, "up", "0x1003"};
const Iface kEth0Down{"eth0", 1, "down", "0x1002"};
const Iface kLo{"lo", 772, "unknown", "0x9"};

class FixtureTree {
public:
    // mkdtemp fills in the XXXXXX in place, which is why the template is a writable std::string.
    // proc and sys stand in for /proc/net and /sys/class/net.
    FixtureTree() {
        std::string tmpl = (fs::temp_directory_path() / "netstate-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ / "proc");
        fs::create_directories(root_ / "sys");
    }
    // Removes the whole tree. The error_code overload keeps a failed removal from throwing out of
    // the destructor.
    ~FixtureTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Not copyable, because each copy's destructor would remove the same folder.
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // Rewrites proc/route from scratch on each call, so a test can swap the table between two
    // reads. Passing header = false leaves out the column-title line.
    void WriteRoute(const std::vector<std::string>& lines, bool header = true) {
        std::ofstream out(root_ / "proc" / "route");
        if (header) out << kRouteHeader << "\n";
        for (const auto& l : lines) out << l << "\n";
    }
    void WriteIpv6Route(const std::vector<std::string>& lines) {
        std::ofstream out(root_ / "proc" / "ipv6_route");
        for (const auto& l : lines) out << l << "\n";
    }
    // Each value ends in a newline, as sysfs files do. IFINDEX is always 3.
    void AddIface(const Iface& i) {
        fs::path dir = root_ / "sys" / i.name;
        fs::create_directories(dir);
        std::ofstream(dir / "type") << i.type << "\n";
        std::ofstream(dir / "operstate") << i.operstate << "\n";
        std::ofstream(dir / "flags") << i.flags << "\n";
        std::ofstream(dir / "uevent") << "INTERFACE=" << i.name << "\nIFINDEX=3\n" << i.uevent;
        if (i.wireless) fs::create_directories(dir / "wireless");
        if (i.phy80211) fs::create_directories(dir / "phy80211");
    }

    // env is moved into the lambda, so the fake environment lives as long as the returned Sources.
    netstate::Sources Sources(std::map<std::string, std::string> env = {}) const {
        netstate::Sources s;
        s.procNet = (root_ / "proc").string();
        s.sysClassNet = (root_ / "sys").string();
        // Keeps the developer's own proxy settings out of the result.
        s.getenv = [env = std::move(env)](const char* name) -> const char* {
            // The thread_local string keeps the returned pointer valid after the lambda returns.
            // Every Sources this function makes shares that string, and the next lookup that finds
            // a name on the same thread overwrites it.
            static thread_local std::string value;
            auto it = env.find(name);
            if (it == env.end()) return nullptr;
            value = it->second;
            return value.c_str();
        };
        return s;
    }

private:
    fs::path root_;
};

struct RouteCase {
    const char* name;
    std::vector<std::string> route;   // IPv4 lines after the header
    std::vector<std::string> route6;  // empty: no ipv6_route file
    std::vector<Iface> ifaces;
    bool online;
    unsigned flags;
};

class RouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, OnlineAndFlags) {
    const RouteCase& c = GetParam();
    FixtureTree tree;
    tree.WriteRoute(c.route);
    if (!c.route6.empty()) tree.WriteIpv6Route(c.route6);
    for (const auto& i : c.ifaces) tree.AddIface(i);

    unsigned flags = 0xFFFFFFFF;  // must be overwritten, not OR-ed into
    // The result and the flags are checked together: a case with no default route that counts must
    // still clear every bit.
    EXPECT_EQ(netstate::ReadConnectedState(flags, tree.Sources()), c.online);
    EXPECT_EQ(flags, c.flags);
}

using namespace netstate;

// The cases read as rules. A default route, meaning zero destination with zero mask or ::/0 with
// prefix 00, counts only if the route has its up bit and no reject bit. Its interface must also
// exist in sys and be up, or be unknown with IFF_UP set (0x10d1 has it, 0x1090 does not), and IPv6
// routes on lo never count. Ethernet and wireless interfaces give LanBit; ppp, raw-IP and
// DEVTYPE=wwan give ModemBit; tun gives neither. For example, DownLanUpModem drops eth0's route
// but keeps ppp0's, so it is online with ModemBit alone.
INSTANTIATE_TEST_SUITE_P(
    Netstate, RouteTable,
    ::testing::Values(
        RouteCase{"NoDefaultRoute", {kSubnet4Eth0}, {}, {kEth0, kLo}, false, 0},
        RouteCase{"EmptyTable", {}, {}, {kEth0}, false, 0},
        RouteCase{"EthernetDefault", {kDefault4Eth0, kSubnet4Eth0}, {}, {kEth0, kLo}, true,
                  LanBit},
        RouteCase{"WirelessDir",
                  {Route("wlan0", "00000000", "0003", "00000000")},
                  {},
                  {{"wlan0", 1, "up", "0x1003", true, false}},
                  true,
                  LanBit},
        RouteCase{"WirelessPhyOnly",
                  {Route("wlp2s0", "00000000", "0003", "00000000")},
                  {},
                  {{"wlp2s0", 1, "up", "0x1003", false, true}},
                  true,
                  LanBit},
        RouteCase{"PppUnknownOperstate",
                  {Route("ppp0", "00000000", "0001", "00000000")},
                  {},
                  {{"ppp0", 512, "unknown", "0x10d1"}},
                  true,
                  ModemBit},
        // qmi_wwan in 802.3 mode: type 1 but a modem, not a LAN.
        RouteCase{"WwanEthernetFraming",
                  {Route("wwan0", "00000000", "0003", "00000000")},
                  {},
                  {{"wwan0", 1, "up", "0x1003", false, false, "DEVTYPE=wwan\n"}},
                  true,
                  ModemBit},
        RouteCase{"WwanByDevtypeOnly",
                  {Route("usb0", "00000000", "0003", "00000000")},
                  {},
                  {{"usb0", 1, "up", "0x1003", false, false, "DEVTYPE=wwan\n"}},
                  true,
                  ModemBit},
        RouteCase{"RawIpCellular",
                  {Route("rmnet0", "00000000", "0001", "00000000")},
                  {},
                  {{"rmnet0", 519, "unknown", "0x10d1"}},
                  true,
                  ModemBit},
        RouteCase{"TunIsNeitherModemNorLan",
                  {Route("tun0", "00000000", "0001", "00000000")},
                  {},
                  {{"tun0", 65534, "unknown", "0x10d1"}},
                  true,
                  0},
        RouteCase{"UnknownOperstateWithoutIffUp",
                  {Route("tun0", "00000000", "0001", "00000000")},
                  {},
                  {{"tun0", 65534, "unknown", "0x1090"}},
                  false,
                  0},
        RouteCase{"DefaultViaDownInterface", {kDefault4Eth0}, {}, {kEth0Down}, false, 0},
        RouteCase{"DormantIsNotUp",
                  {Route("wlan0", "00000000", "0003", "00000000")},
                  {},
                  {{"wlan0", 1, "dormant", "0x1003", true}},
                  false,
                  0},
        RouteCase{"DefaultWithoutRtfUp",
                  {Route("eth0", "00000000", "0002", "00000000")},
                  {},
                  {kEth0},
                  false,
                  0},
        RouteCase{"RejectDefault",
                  {Route("eth0", "00000000", "0201", "00000000")},
                  {},
                  {kEth0},
                  false,
                  0},
        // Zero destination alone is not a default route.
        RouteCase{"ZeroDestNonZeroMask",
                  {Route("eth0", "00000000", "0001", "000000FF")},
                  {},
                  {kEth0},
                  false,
                  0},
        RouteCase{"InterfaceMissingFromSys", {kDefault4Eth0}, {}, {}, false, 0},
        RouteCase{"DownLanUpModem",
                  {kDefault4Eth0, Route("ppp0", "00000000", "0001", "00000000")},
                  {},
                  {kEth0Down, {"ppp0", 512, "unknown", "0x10d1"}},
                  true,
                  ModemBit},
        RouteCase{"LanAndModemBoth",
                  {kDefault4Eth0, Route("ppp0", "00000000", "0001", "00000000")},
                  {},
                  {kEth0, {"ppp0", 512, "unknown", "0x10d1"}},
                  true,
                  ModemBit | LanBit},
        RouteCase{"GarbageLinesIgnored",
                  {"", "eth0", "eth0\tzzzzzzzz\t0\t0003\t0\t0\t0\t00000000", kDefault4Eth0},
                  {"short line", kZero6},
                  {kEth0},
                  true,
                  LanBit},
        RouteCase{"Ipv6OnlyDefault",
                  {},
                  {Route6(kZero6, "00", "00000003", "eth0")},
                  {kEth0, kLo},
                  true,
                  LanBit},
        // The kernel's unreachable ::/0 on lo, as on a machine without IPv6.
        RouteCase{"Ipv6UnreachableOnLo",
                  {},
                  {Route6(kZero6, "00", "00200200", "lo")},
                  {kLo},
                  false,
                  0},
        RouteCase{"Ipv6DefaultOnLoopbackIgnored",
                  {},
                  {Route6(kZero6, "00", "00000001", "lo")},
                  {kLo},
                  false,
                  0},
        RouteCase{"Ipv6ZeroDestNonZeroPrefix",
                  {},
                  {Route6(kZero6, "60", "00000001", "eth0")},
                  {kEth0},
                  false,
                  0}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// A missing /proc folder reads as offline, and the flags, set to all ones beforehand, are still
// cleared.
TEST(Netstate, MissingProcFilesIsOfflineWithoutCrash) {
    netstate::Sources src;
    src.procNet = "/nonexistent/netstate/proc";
    src.sysClassNet = "/nonexistent/netstate/sys";
    src.getenv = [](const char*) -> const char* { return nullptr; };
    unsigned flags = 0xFFFFFFFF;
    EXPECT_FALSE(netstate::ReadConnectedState(flags, src));
    EXPECT_EQ(flags, 0u);
}

// The header line is optional: the single route line on its own is still read.
TEST(Netstate, RouteFileWithoutHeaderStillParsed) {
    FixtureTree tree;
    tree.WriteRoute({kDefault4Eth0}, /*header=*/false);
    tree.AddIface(kEth0);
    unsigned flags = 0;
    EXPECT_TRUE(netstate::ReadConnectedState(flags, tree.Sources()));
    EXPECT_EQ(flags, LanBit);
}

// Each of the six variables alone sets ProxyBit, with or without a default route, and never
// changes the online result. A fresh tree is built for each value of withRoute.
TEST(Netstate, ProxyVariables) {
    const char* const vars[] = {"http_proxy", "https_proxy", "HTTP_PROXY",
                                "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    for (bool withRoute : {false, true}) {
        FixtureTree tree;
        tree.WriteRoute(withRoute ? std::vector<std::string>{kDefault4Eth0}
                                  : std::vector<std::string>{});
        tree.AddIface(kEth0);
        const unsigned base = withRoute ? unsigned(LanBit) : 0u;
        for (const char* var : vars) {
            SCOPED_TRACE(std::string(var) + (withRoute ? " online" : " offline"));
            unsigned flags = 0;
            EXPECT_EQ(netstate::ReadConnectedState(
                          flags, tree.Sources({{var, "http://proxy.example:3128"}})),
                      withRoute);
            EXPECT_EQ(flags, base | ProxyBit);
        }
    }
}

// An empty value, and any variable other than the six checked ones, sets no bit. A null getenv is
// read as no environment at all, so there is no proxy.
TEST(Netstate, ProxyIgnoredWhenEmptyOrUnrelated) {
    FixtureTree tree;
    tree.WriteRoute({});
    const std::map<std::string, std::string> envs[] = {
        {{"http_proxy", ""}},
        {{"no_proxy", "localhost"}, {"ftp_proxy", "http://p:1"}},
    };
    for (const auto& env : envs) {
        unsigned flags = 0;
        EXPECT_FALSE(netstate::ReadConnectedState(flags, tree.Sources(env)));
        EXPECT_EQ(flags, 0u) << env.begin()->first;
    }

    netstate::Sources noEnv = tree.Sources();
    noEnv.getenv = nullptr;
    unsigned flags = 0;
    EXPECT_FALSE(netstate::ReadConnectedState(flags, noEnv));
    EXPECT_EQ(flags, 0u);
}

// Between notices of a change the last reading stands; the proxy bit is
// read every time.
TEST(Netstate, CachedReaderReadsAgainOnlyAfterAChange) {
    FixtureTree tree;
    tree.WriteRoute({kDefault4Eth0});
    tree.AddIface(kEth0);
    std::string proxy;
    netstate::Sources src = tree.Sources();
    src.getenv = [&](const char* name) -> const char* {
        return std::strcmp(name, "http_proxy") == 0 && !proxy.empty() ? proxy.c_str() : nullptr;
    };
    bool changed = false;
    int asked = 0;
    // The callback answers whether a change was noticed. std::exchange returns the flag and clears
    // it, so each notice is seen by exactly one Read.
    netstate::CachedReader reader(
        [&] {
            ++asked;
            return std::exchange(changed, false);
        },
        src);

    unsigned flags = 0xFFFFFFFF;
    EXPECT_TRUE(reader.Read(flags));  // the first call reads without a notice
    EXPECT_EQ(flags, LanBit);

    tree.WriteRoute({kSubnet4Eth0});  // the default route goes, unannounced
    proxy = "http://proxy.example:3128";
    // Read 2 gets no notice, so the old route answer (online, LanBit) stands even though the table
    // has lost its default route. ProxyBit is added from the fresh proxy read.
    EXPECT_TRUE(reader.Read(flags));
    EXPECT_EQ(flags, LanBit | ProxyBit);

    changed = true;
    // Read 3 has a notice, so it reads the table again and finds no default route: offline, with
    // ProxyBit alone.
    EXPECT_FALSE(reader.Read(flags));
    EXPECT_EQ(flags, ProxyBit);

    proxy.clear();
    tree.WriteRoute({kDefault4Eth0});
    // Read 4 sees the proxy gone and the default route back, but there is no notice, so offline
    // stands and the flags drop to 0.
    EXPECT_FALSE(reader.Read(flags));
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(asked, 4);  // asked each time, the first included
}

// The kernel's notice, in a network namespace of the test's own whose
// loopback link is brought up.
TEST(Netstate, ChangeWatchHearsALinkComeUp) {
    // The test runs in a forked child so that unshare moves only the child into a new network
    // namespace. The child reports back through its exit code.
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    const pid_t child = ::fork();
    if (child == 0) {
        // _exit skips atexit handlers and stdio flushing, which belong to the parent's test run.
        // Exit code 77 means no namespace could be made.
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
        // The watch is created before the change so that it is already listening when the link
        // comes up.
        netstate::ChangeWatch watch;
        int rc = 0;
        if (watch.Changed()) rc |= 1;  // nothing happened yet
        // Reads lo's flags, adds IFF_UP and writes them back, which brings the link up. lo starts
        // down in a new namespace.
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &ifr) != 0) ::_exit(78);
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
        if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0) ::_exit(78);
        if (!watch.Changed()) rc |= 2;  // the link came up
        ::_exit(rc);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 77 becomes a skip rather than a failure where namespaces are unavailable.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a notice before any change, 2: none after it, 78: ioctl failed";
}

// Sets http_proxy alone among the proxy variables; puts them all back after.
class ProxyEnvironment {
public:
    // Only variables that are set get saved, so the destructor can tell which ones to unset and
    // which ones to restore.
    ProxyEnvironment() {
        for (const char* var : kVars)
            if (const char* v = ::getenv(var)) saved_[var] = v;
    }
    ~ProxyEnvironment() {
        for (const char* var : kVars) {
            auto it = saved_.find(var);
            if (it == saved_.end())
                ::unsetenv(var);
            else
                ::setenv(var, it->second.c_str(), 1);
        }
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;
    // Every proxy variable is cleared first, so only http_proxy is seen, or none at all when null
    // is given.
    void Set(const char* httpProxy) {
        for (const char* var : kVars) ::unsetenv(var);
        if (httpProxy) ::setenv("http_proxy", httpProxy, 1);
    }

private:
    static constexpr const char* kVars[] = {"http_proxy", "https_proxy", "HTTP_PROXY",
                                            "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    std::map<std::string, std::string> saved_;
};

class ProviderTest : public ::testing::Test {
protected:
    // Restores the real provider after each test so that a fake cannot leak into later tests.
    void TearDown() override { netstate::SetProvider({}); }
};

TEST_F(ProviderTest, FakeIsUsedAndEmptyRestoresReal) {
    int calls = 0;
    // The fake's answer is passed through unchanged, false included, and the fake is called once
    // per query.
    netstate::SetProvider([&](unsigned& flags) {
        ++calls;
        flags = ModemBit | ModemBusyBit;
        return false;
    });
    unsigned flags = 0;
    EXPECT_FALSE(netstate::InternetGetConnectedState(flags));
    EXPECT_EQ(flags, ModemBit | ModemBusyBit);
    EXPECT_EQ(calls, 1);

    // The real reader again: its proxy bit follows this process's environment,
    // the one part of the machine's state the test sets (whether the machine
    // is online is left alone).
    netstate::SetProvider({});
    ProxyEnvironment env;
    // The order true, false, true makes the bit go away and come back, so it must be read on every
    // call rather than kept from an earlier one.
    for (bool proxy : {true, false, true}) {
        SCOPED_TRACE(proxy);
        env.Set(proxy ? "http://proxy.example:3128" : nullptr);
        // viaSeam starts as all ones, so a cleared ModemBusyBit shows that the real reader wrote
        // the flags. calls staying at 1 shows the fake was not used again.
        unsigned viaSeam = 0xFFFFFFFF;
        netstate::InternetGetConnectedState(viaSeam);
        EXPECT_EQ(viaSeam & ProxyBit, proxy ? unsigned(ProxyBit) : 0u);
        EXPECT_EQ(viaSeam & ModemBusyBit, 0u);
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(ProviderTest, ProviderMayReplaceItselfWhileRunning) {
    // A provider that installs another one during its own call: that call still returns its own
    // answer, and the new provider answers the next query.
    netstate::SetProvider([](unsigned& flags) {
        netstate::SetProvider([](unsigned& f) {
            f = LanBit;
            return true;
        });
        flags = 0;
        return false;
    });
    unsigned flags = 0;
    EXPECT_FALSE(netstate::InternetGetConnectedState(flags));
    EXPECT_TRUE(netstate::InternetGetConnectedState(flags));
    EXPECT_EQ(flags, LanBit);
}

}  // namespace
