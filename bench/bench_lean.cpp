// What the program costs the machine, each figure beside a reference measured
// in the same run (min / median / max over alternating rounds):
//   - the idle main window (CPU, wake-ups) against a plain idle Qt window;
//   - OpenGL libraries mapped in the program's processes at start, during a
//     run, during an update check and at exit;
//   - renderer processes started per step and per run;
//   - navigate -> POST received, against a cold headless Chromium loading the
//     same page (skipped when `chromium` is not installed);
//   - the process tree's memory holding a site's page (distinct physical
//     pages of the whole tree, from /proc/<pid>/pagemap; needs root), against
//     headless Chromium; the trees' proportional set size beside it;
//   - the main process's peak from start through the main window and the
//     tips window.
//
//   build/bench/tarnfly_bench_lean [rounds] [idle seconds]     (3 rounds, 60 s)
//   LEAN_STEPS=1 also prints each step's navigate -> POST time and each
//   process's own distinct pages and Pss.
//
// Without a display it runs the program on a virtual one (xvfb-run).
#include "main/startup.h"
#include "main/tarnmain.h"
#include "extras/tips.h"
#include "platform/timers.h"
#include "extras/updatecheck.h"
#include "platform/forms.h"
#include "platform/netstate.h"
#include "tests/support/loopback_http.h"
#include "tests/support/proctree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace proctree;
using Figures = std::map<std::string, double>;

long long Field(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

// Renderers of the engine in this process's tree.
std::set<long long> Renderers()
{
    std::set<long long> out;
    for (long long pid : ProcessTree(::getpid()))
        if (IsRenderer(pid))
            out.insert(pid);
    return out;
}

// How many distinct OpenGL libraries the tree maps.
int GlMapped(long long root)
{
    std::set<std::string> found;
    for (const auto& mapped : GlLibrariesMapped(root))
        found.insert(mapped.second);
    return int(found.size());
}

// Proportional set size of the tree in kB: shared pages count once overall.
long long TreePss(long long root)
{
    long long kb = 0;
    for (long long pid : ProcessTree(root))
        kb += std::max(0LL, Field(ReadProc(pid, "smaps_rollup"), "\nPss:"));
    return kb;
}

// Physical frame numbers of the process's present pages (unsorted). Ranges
// whose Rss is 0 hold no present page and are skipped: the engine reserves
// hundreds of GB of address space it never touches. `present` counts the
// present pages, so PFNs that read as 0 (not root) can be told apart.
std::vector<uint64_t> Pfns(long long pid, long long& present)
{
    std::vector<uint64_t> out;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    std::vector<uint64_t> buf(1 << 16);
    std::istringstream smaps(ReadProc(pid, "smaps"));
    std::string line;
    uint64_t lo = 0, hi = 0;
    while (std::getline(smaps, line)) {
        unsigned long long a = 0, b = 0;
        char dash = 0;
        // A range's header ("lo-hi perms ..."); its fields follow as "Key: value".
        if (std::sscanf(line.c_str(), "%llx%c%llx", &a, &dash, &b) == 3 && dash == '-') {
            lo = a;
            hi = b;
            continue;
        }
        if (line.rfind("Rss:", 0) != 0 || std::atoll(line.c_str() + 4) == 0)
            continue;
        for (uint64_t at = lo / page; at < hi / page;) {
            const size_t n = std::min<uint64_t>(buf.size(), hi / page - at);
            const ssize_t got = ::pread(fd, buf.data(), n * 8, off_t(at * 8));
            if (got <= 0)
                break;
            for (size_t i = 0; i < size_t(got) / 8; ++i)
                if (buf[i] >> 63) {  // present in RAM (bit 62 would be swap)
                    ++present;
                    if (const uint64_t pfn = buf[i] & ((1ULL << 55) - 1))
                        out.push_back(pfn);
                }
            at += uint64_t(got) / 8;
        }
    }
    ::close(fd);
    return out;
}

void SortUnique(std::vector<uint64_t>& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Distinct physical pages of the whole tree in bytes: a page mapped by several
// of its processes, or twice by one, counts once; pages other programs also
// map count in full. -1 when the PFNs read as 0 (they need CAP_SYS_ADMIN).
double TreePages(long long root)
{
    std::vector<uint64_t> all;
    long long present = 0;
    for (long long pid : ProcessTree(root)) {
        std::vector<uint64_t> p = Pfns(pid, present);
        all.insert(all.end(), p.begin(), p.end());
    }
    if (all.empty())
        return present > 0 ? -1 : 0;
    SortUnique(all);
    return double(all.size()) * double(sysconf(_SC_PAGESIZE));
}

// The tree's distinct pages and its Pss, as figures; the pages are left out
// (with `pages_unreadable`) when the PFNs can't be read.
void PutTreeMemory(Figures& out, long long root)
{
    const double bytes = TreePages(root);
    if (bytes < 0)
        out["pages_unreadable"] = 1;
    else
        out["tree_pages_mib"] = bytes / (1024.0 * 1024.0);
    out["tree_pss_mib"] = TreePss(root) / 1024.0;
}

// CPU time and context switches of all threads, also of those that ended
// meanwhile (Qt's pool threads end after 30 s idle); the CPU time is exact,
// where /proc's stat counts whole 10 ms ticks.
std::pair<double, long long> CpuAndSwitches()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return {double(cpu.tv_sec) + cpu.tv_nsec / 1e9, use.ru_nvcsw + use.ru_nivcsw};
}

void Put(const char* key, double value)
{
    std::printf("%s %.6f\n", key, value);
    std::fflush(stdout);
}

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Idle for `seconds`, then the CPU share and wake-ups a second.
void MeasureIdle(int seconds)
{
    Wait(1000);
    const auto a = CpuAndSwitches();
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const auto b = CpuAndSwitches();
    const double s = t.nsecsElapsed() / 1e9;
    Put("cpu_percent", 100 * (b.first - a.first) / s);
    Put("wakeups_per_s", (b.second - a.second) / s);
}

QString CopySample()
{
    static QTemporaryDir dir;
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(TARNFLY_SOURCE_DIR "/sample/."), dir.path()});
    return dir.path();
}

// Into a fresh copy of the sample folder, ready for the application as main() makes it.
bool EnterSample()
{
    if (::chdir(QFile::encodeName(CopySample()).constData()) != 0)
        return false;
    PrepareApplication();
    return true;
}

// The program as its main() starts it, in a copy of the sample folder: the
// peak through the main window and the tips window, then the idle window.
int ChildProgram(int argc, char** argv, int seconds)
{
    if (!EnterSample())
        return 2;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitApplication();
    CreateAllForms();
    Put("gl_start", GlMapped(::getpid()));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Form1 || !Form1->Visible() || !Form9 || !Form9->Visible())
            return;
        poll.stop();
        Wait(500);  // both painted
        Put("peak_mib", Field(ReadProc(::getpid(), "status"), "VmHWM:") / 1024.0);
        Form9->Hide();
        MeasureIdle(seconds);
        std::_Exit(0);
    });
    poll.start(10);
    Application->Run();
    return 3;
}

int ChildPlain(int argc, char** argv, int seconds)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(623, 558);
    w.show();
    MeasureIdle(seconds);
    std::_Exit(0);
}

// A page that posts at once, as a site's submission page does.
QByteArray PostingPage(const QString& base, int site)
{
    return "<html><body><form id=\"f\" method=\"post\" action=\"" + base.toUtf8() + "/post/" +
           QByteArray::number(site) +
           "\"><input type=\"hidden\" name=\"title\" value=\"AAAA\"></form>"
           "<script>document.getElementById('f').submit();</script></body></html>";
}

const QByteArray kReply = "<html><head><link rel=\"icon\" href=\"data:,\"></head><body>ok</body></html>";

// A run of the program's engine through `sites` sites; navigate -> POST per
// step, renderers, OpenGL, the tree's memory holding a site's page; then an
// update check and the exit.
int ChildRun(int argc, char** argv, int sites)
{
    if (!EnterSample())
        return 2;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitApplication();
    LoopbackHttpServer server;
    QByteArray values;
    for (int i = 0; i < sites; ++i) {
        values += "<!--" + QByteArray::number(i) + "-->\r\n" + PostingPage(server.BaseUrl(), i) + "\r\n";
        server.SetReply("/post/" + QByteArray::number(i), HttpReply{200, "text/html", kReply, {}});
    }
    values += "<!--" + QByteArray::number(sites) + "-->\r\n";
    QFile v(QStringLiteral("values.txt"));
    v.open(QIODevice::WriteOnly);
    v.write(values);
    v.close();
    netstate::SetProvider([](unsigned& flags) {
        flags = netstate::LanBit;
        return true;
    });
    CreateAllForms();
    TForm1* f = Form1;
    std::set<long long> renderers;
    int gl = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto r = Renderers();
        renderers.insert(r.begin(), r.end());
        gl = std::max(gl, GlMapped(::getpid()));
    });
    watch.start(10);
    std::vector<double> posts;
    for (int i = 0; i < sites; ++i) {
        QElapsedTimer t;
        t.start();
        f->BuildSitePage(i);
        if (!server.WaitForRequests(i + 1, 30000))
            return 4;
        posts.push_back(t.nsecsElapsed() / 1e6);
        // Each step on its own, to tell a slow step from a slow process.
        if (qEnvironmentVariableIsSet("LEAN_STEPS"))
            std::fprintf(stderr, "step %d %.0f ms\n", i, posts.back());
        Wait(300);
        if (i == 0)
            Put("first_post_ms", posts.front());
    }
    std::sort(posts.begin() + 1, posts.end());
    Put("post_ms", posts[1 + (posts.size() - 1) / 2]);
    Figures mem;
    PutTreeMemory(mem, ::getpid());
    for (const auto& [k, v] : mem)
        Put(k.c_str(), v);
    // Each process's own distinct pages and its Pss share.
    if (qEnvironmentVariableIsSet("LEAN_STEPS"))
        for (long long pid : ProcessTree(::getpid())) {
            std::string cmd = ReadProc(pid, "cmdline");
            std::replace(cmd.begin(), cmd.end(), '\0', ' ');
            long long present = 0;
            std::vector<uint64_t> p = Pfns(pid, present);
            SortUnique(p);
            std::fprintf(stderr, "%8lld kB pages %8lld kB Pss  %.60s\n",
                         (long long)(p.size()) * sysconf(_SC_PAGESIZE) / 1024,
                         Field(ReadProc(pid, "smaps_rollup"), "\nPss:"), cmd.c_str());
        }
    Put("renderers_run", renderers.size());
    Put("renderers_step", double(renderers.size()) / sites);
    Put("gl_run", gl);
    // The update window open (its transfers are bench_update's business).
    if (Autoupdate) {
        Autoupdate->Show();
        Wait(500);
    }
    Put("gl_update", GlMapped(::getpid()));
    watch.stop();
    StopAllTimers();
    Application->DestroyForms();
    Put("gl_exit", GlMapped(::getpid()));
    std::_Exit(0);
}

// A cold headless Chromium loading the same page: until the POST arrives, and
// its process tree's memory holding the reply.
Figures Chromium(const QString& browser)
{
    Figures out;
    LoopbackHttpServer server;
    server.SetReply("/post/0", HttpReply{200, "text/html", kReply, {}});
    QTemporaryDir dir;
    const QString page = dir.path() + QStringLiteral("/sss.html");
    QFile file(page);
    file.open(QIODevice::WriteOnly);
    file.write(PostingPage(server.BaseUrl(), 0));
    file.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                      QStringLiteral("--user-data-dir=") + dir.path() + QStringLiteral("/profile"),
                      QStringLiteral("--remote-debugging-port=0"), QUrl::fromLocalFile(page).toString()});
    if (server.WaitForRequests(1, 60000)) {
        out["post_ms"] = t.nsecsElapsed() / 1e6;
        Wait(300);
        PutTreeMemory(out, p.processId());
    }
    p.kill();
    p.waitForFinished(5000);
    // The browser's connections close while the server still listens.
    Wait(300);
    return out;
}

Figures RunChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all = args;
    QString program = QCoreApplication::applicationFilePath();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        all = QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"), program} + args;
        program = QStringLiteral("xvfb-run");
    }
    p.start(program, all);
    Figures f;
    if (!p.waitForFinished(900000) || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(' ')));
        return f;
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.split(' ');
        if (kv.size() == 2)
            f[kv[0].toStdString()] = kv[1].toDouble();
    }
    return f;
}

struct Stat {
    std::vector<double> v;
    void add(const Figures& f, const std::string& key)
    {
        if (auto it = f.find(key); it != f.end())
            v.push_back(it->second);
    }
    std::string str(const char* fmt) const
    {
        if (v.empty())
            return "skipped";
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        char buf[128];
        std::string f = std::string(fmt) + " / " + fmt + " / " + fmt;
        std::snprintf(buf, sizeof buf, f.c_str(), s.front(), s[s.size() / 2], s.back());
        return buf;
    }
    double median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    if (mode == "--program")
        return ChildProgram(argc, argv, std::atoi(argv[2]));
    if (mode == "--plain")
        return ChildPlain(argc, argv, std::atoi(argv[2]));
    if (mode == "--run")
        return ChildRun(argc, argv, std::atoi(argv[2]));

    QCoreApplication app(argc, argv);
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString idle = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("60");
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    std::map<std::string, Stat> s;
    for (int r = 0; r < rounds; ++r) {
        std::fprintf(stderr, "round %d of %d\n", r + 1, rounds);
        // Alternating: the reference first in odd rounds, last in even ones.
        auto plain = [&] {
            const Figures p = RunChild({QStringLiteral("--plain"), idle});
            s["plain_cpu"].add(p, "cpu_percent");
            s["plain_wake"].add(p, "wakeups_per_s");
        };
        auto chromium = [&] {
            if (browser.isEmpty())
                return;
            const Figures c = Chromium(browser);
            s["chromium_post"].add(c, "post_ms");
            s["chromium_pages"].add(c, "tree_pages_mib");
            s["chromium_pss"].add(c, "tree_pss_mib");
            s["pages_unreadable"].add(c, "pages_unreadable");
        };
        if (r % 2 == 0) {
            plain();
            chromium();
        }
        const Figures p = RunChild({QStringLiteral("--program"), idle});
        for (const char* k : {"cpu_percent", "wakeups_per_s", "peak_mib", "gl_start"})
            s[std::string("prog_") + k].add(p, k);
        const Figures run = RunChild({QStringLiteral("--run"), QStringLiteral("6")});
        s["pages_unreadable"].add(run, "pages_unreadable");
        for (const char* k : {"first_post_ms", "post_ms", "tree_pages_mib", "tree_pss_mib", "renderers_run", "renderers_step", "gl_run",
                              "gl_update", "gl_exit"})
            s[std::string("run_") + k].add(run, k);
        if (r % 2 == 1) {
            chromium();
            plain();
        }
    }

    std::printf("%d rounds; min / median / max\n", rounds);
    std::printf("idle main window over %s s: CPU %% of a core   %s   (plain Qt window: %s)\n", qPrintable(idle),
                s["prog_cpu_percent"].str("%.3f").c_str(), s["plain_cpu"].str("%.3f").c_str());
    std::printf("idle main window: wake-ups a second       %s   (plain Qt window: %s)\n",
                s["prog_wakeups_per_s"].str("%.1f").c_str(), s["plain_wake"].str("%.1f").c_str());
    std::printf("OpenGL libraries mapped: start %s, run %s, update window %s, exit %s\n",
                s["prog_gl_start"].str("%.0f").c_str(), s["run_gl_run"].str("%.0f").c_str(),
                s["run_gl_update"].str("%.0f").c_str(), s["run_gl_exit"].str("%.0f").c_str());
    std::printf("renderer processes started: per run of 6 sites %s, per step %s\n",
                s["run_renderers_run"].str("%.0f").c_str(), s["run_renderers_step"].str("%.2f").c_str());
    std::printf("navigate -> POST (ms): first %s, later steps %s   (cold headless Chromium: %s)\n",
                s["run_first_post_ms"].str("%.0f").c_str(), s["run_post_ms"].str("%.0f").c_str(),
                s["chromium_post"].str("%.0f").c_str());
    if (!s["chromium_post"].v.empty())
        std::printf("  ratio of medians (later steps / Chromium): %.3f\n",
                    s["run_post_ms"].median() / s["chromium_post"].median());
    if (!s["pages_unreadable"].v.empty())
        std::printf("process tree memory holding a page (distinct physical pages): skipped (pagemap shows the page "
                    "frame numbers only to root)\n");
    else
        std::printf("process tree memory holding a page (distinct physical pages, MiB): %s   (headless Chromium: "
                    "%s)\n",
                    s["run_tree_pages_mib"].str("%.0f").c_str(), s["chromium_pages"].str("%.0f").c_str());
    if (s["pages_unreadable"].v.empty() && !s["chromium_pages"].v.empty())
        std::printf("  ratio of medians: %.3f\n", s["run_tree_pages_mib"].median() / s["chromium_pages"].median());
    std::printf("  Pss of the same trees (MiB; shared pages split with other programs): %s   (headless Chromium: "
                "%s)\n",
                s["run_tree_pss_mib"].str("%.0f").c_str(), s["chromium_pss"].str("%.0f").c_str());
    std::printf("main-process peak through the main window and the tips window (MiB): %s\n",
                s["prog_peak_mib"].str("%.1f").c_str());
    if (browser.isEmpty())
        std::printf("(headless Chromium rows skipped: no `chromium` installed)\n");
    return 0;
}
