// What the program costs the machine, each figure beside a reference measured
// in the same run (min / median / max over alternating rounds, with how many
// rounds each rests on):
//   - the idle main window (CPU, wake-ups) against a plain idle Qt window and
//     a Qt window with a clock label ticking every second;
//   - OpenGL libraries mapped in the program's processes at start, during a
//     run, during an update check and at exit;
//   - renderer processes started per step and per run;
//   - navigate -> POST received (from the page's write to the POST's arrival,
//     stamped by a server on a thread of its own), against a cold headless
//     Chromium loading the same page (skipped when `chromium` is not
//     installed);
//   - the process tree's memory holding a site's page (distinct physical
//     pages of the whole tree, from /proc/<pid>/pagemap; needs root), against
//     a minimal program with the engine loading the same page and headless
//     Chromium; the trees' proportional set size beside it;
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
#include "bench/bench_child.h"
#include "bench/bench_http.h"
#include "bench/bench_memory.h"
#include "tests/support/proctree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace proctree;
using bench::Field;
using bench::Figures;
using bench::Ms;
using bench::PutTreeMemory;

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

// Into a fresh copy of the sample folder in `dir`, ready for the application
// as main() makes it. The child removes the folder itself before its _Exit.
bool EnterSample(const QTemporaryDir& dir)
{
    if (!dir.isValid() ||
        QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), QStringLiteral(TARNFLY_SOURCE_DIR "/sample/."), dir.path()}) != 0 ||
        ::chdir(QFile::encodeName(dir.path()).constData()) != 0)
        return false;
    PrepareApplication();
    return true;
}

// The program as its main() starts it, in a copy of the sample folder: the
// peak through the main window and the tips window, then the idle window.
int ChildProgram(int argc, char** argv, int seconds)
{
    QTemporaryDir sample;
    if (!EnterSample(sample))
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
        sample.remove();
        std::_Exit(0);
    });
    poll.start(10);
    Application->Run();
    return 3;
}

// A plain Qt window of the main window's size; with `clock`, showing the time
// in a label set every second (the floor for a window with a ticking clock).
int ChildPlain(int argc, char** argv, int seconds, bool clock)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(623, 558);
    QLabel label(&w);
    QTimer tick;
    if (clock) {
        label.setGeometry(8, 8, 120, 20);
        auto show = [&] { label.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); };
        show();
        QObject::connect(&tick, &QTimer::timeout, show);
        tick.start(1000);
    }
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

// Renderers and OpenGL libraries seen in the tree, looked at every 10 ms on a
// thread of its own: a walk over every process of the machine would
// otherwise hold up the GUI thread, and with it the engine being timed.
class TreeWatch {
public:
    TreeWatch()
        : thread_([this] {
              while (!stop_) {
                  const std::set<long long> r = Renderers();
                  const int gl = GlMapped(::getpid());
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      renderers_.insert(r.begin(), r.end());
                      gl_ = std::max(gl_, gl);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~TreeWatch() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    size_t RendererCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return renderers_.size();
    }
    int Gl() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return gl_;
    }

private:
    mutable std::mutex mutex_;
    std::set<long long> renderers_;
    int gl_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A run of the program's engine through `sites` sites; navigate -> POST per
// step, renderers, OpenGL, the tree's memory holding a site's page; then an
// update check and the exit.
int ChildRun(int argc, char** argv, int sites)
{
    QTemporaryDir sample;
    if (!EnterSample(sample))
        return 2;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitApplication();
    bench::ArrivalServer server(kReply);
    if (!server.Listening())
        return 4;
    QByteArray values;
    for (int i = 0; i < sites; ++i)
        values += "<!--" + QByteArray::number(i) + "-->\r\n" + PostingPage(server.BaseUrl(), i) + "\r\n";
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
    TreeWatch watch;
    std::vector<double> posts;
    for (int i = 0; i < sites; ++i) {
        // The page build writes the page and navigates; it takes well under
        // a millisecond, so its start stands for the page's write.
        const auto written = bench::ArrivalServer::Clock::now();
        f->BuildSitePage(i);
        if (!server.WaitForPosts(i + 1, 30000))
            return 4;
        posts.push_back(Ms(written, server.PostArrival(i)));
        // Each step on its own, to tell a slow step from a slow process.
        if (qEnvironmentVariableIsSet("LEAN_STEPS"))
            std::fprintf(stderr, "step %d %.1f ms\n", i, posts.back());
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
            std::vector<uint64_t> p = bench::Pfns(pid, present);
            bench::SortUnique(p);
            std::fprintf(stderr, "%8lld kB pages %8lld kB Pss  %.60s\n",
                         (long long)(p.size()) * sysconf(_SC_PAGESIZE) / 1024,
                         Field(ReadProc(pid, "smaps_rollup"), "\nPss:"), cmd.c_str());
        }
    watch.Stop();
    Put("renderers_run", watch.RendererCount());
    Put("renderers_step", double(watch.RendererCount()) / sites);
    Put("gl_run", watch.Gl());
    // The update window open (its transfers are bench_update's business).
    if (Autoupdate) {
        Autoupdate->Show();
        Wait(500);
    }
    Put("gl_update", GlMapped(::getpid()));
    StopAllTimers();
    Application->DestroyForms();
    Put("gl_exit", GlMapped(::getpid()));
    sample.remove();
    std::_Exit(0);
}

// A page posting to `server`, written into `dir`.
QString WritePostingPage(const QTemporaryDir& dir, const bench::ArrivalServer& server)
{
    const QString page = dir.path() + QStringLiteral("/sss.html");
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly) || file.write(PostingPage(server.BaseUrl(), 0)) < 0)
        return {};
    return page;
}

// A cold headless Chromium loading the same page: until the POST arrives, and
// its process tree's memory holding the reply.
Figures Chromium(const QString& browser)
{
    Figures out;
    bench::ArrivalServer server(kReply);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarnfly-bench-XXXXXX"));
    const QString page = WritePostingPage(dir, server);
    if (!server.Listening() || page.isEmpty())
        return out;
    QDir(dir.path()).mkpath(QStringLiteral("tmp"));
    QProcess p;
    // Whatever it writes to its TMPDIR goes with the folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path() + QStringLiteral("/tmp"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    p.setStandardErrorFile(QProcess::nullDevice());
    const auto started = bench::ArrivalServer::Clock::now();
    p.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                      QStringLiteral("--user-data-dir=") + dir.path() + QStringLiteral("/profile"),
                      QStringLiteral("--remote-debugging-port=0"), QUrl::fromLocalFile(page).toString()});
    if (server.WaitForPosts(1, 60000)) {
        out["post_ms"] = Ms(started, server.PostArrival(0));
        Wait(300);
        PutTreeMemory(out, p.processId());
    }
    // Asked to end, the browser ends its own processes before the folder goes.
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return out;
}

// The minimal program with the engine, built beside this one; empty if missing.
QString EnginePageProgram()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarnfly_bench_engine_page");
    return QFileInfo(program).isExecutable() ? program : QString();
}

// The minimal program with the engine loading the same page, holding the reply.
Figures EnginePage(const QString& program)
{
    bench::ArrivalServer server(kReply);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarnfly-bench-XXXXXX"));
    const QString page = WritePostingPage(dir, server);
    if (!server.Listening() || page.isEmpty())
        return {};
    return bench::RunChild({page, QStringLiteral("/post/0")}, bench::DisplayWrapper(), 120000, program);
}

Figures RunChild(const QStringList& args)
{
    return bench::RunChild(args, bench::DisplayWrapper());
}

// A figure over the rounds: min / median / max, and how many of the rounds it
// rests on. A round whose child failed is missing, and the count says so.
struct Stat {
    std::vector<double> v;
    int rounds = 0;  // rounds in which the figure was to be measured
    void add(const Figures& f, const std::string& key)
    {
        ++rounds;
        if (auto it = f.find(key); it != f.end())
            v.push_back(it->second);
    }
    std::string str(const char* fmt) const
    {
        if (rounds == 0)
            return "skipped";
        char count[64];
        std::snprintf(count, sizeof count, "n=%zu/%d", v.size(), rounds);
        if (v.empty())
            return std::string("lost (") + count + ")";
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        char buf[160];
        std::string f = std::string(fmt) + " / " + fmt + " / " + fmt + " (%s%s)";
        std::snprintf(buf, sizeof buf, f.c_str(), s.front(), s[s.size() / 2], s.back(), count,
                      int(v.size()) < rounds ? ", rounds lost" : "");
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
        return ChildPlain(argc, argv, std::atoi(argv[2]), false);
    if (mode == "--clock")
        return ChildPlain(argc, argv, std::atoi(argv[2]), true);
    if (mode == "--run")
        return ChildRun(argc, argv, std::atoi(argv[2]));

    QCoreApplication app(argc, argv);
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString idle = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("60");
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString enginePage = EnginePageProgram();
    std::map<std::string, Stat> s;
    bool pagesUnreadable = false;
    for (int r = 0; r < rounds; ++r) {
        std::fprintf(stderr, "round %d of %d\n", r + 1, rounds);
        // Alternating: the references first in odd rounds, last in even ones.
        auto references = [&] {
            const Figures p = RunChild({QStringLiteral("--plain"), idle});
            s["plain_cpu"].add(p, "cpu_percent");
            s["plain_wake"].add(p, "wakeups_per_s");
            const Figures c = RunChild({QStringLiteral("--clock"), idle});
            s["clock_cpu"].add(c, "cpu_percent");
            s["clock_wake"].add(c, "wakeups_per_s");
            if (!enginePage.isEmpty()) {
                const Figures e = EnginePage(enginePage);
                s["engine_pages"].add(e, "tree_pages_mib");
                s["engine_pss"].add(e, "tree_pss_mib");
                pagesUnreadable |= e.count("pages_unreadable") != 0;
            }
            if (browser.isEmpty())
                return;
            const Figures b = Chromium(browser);
            s["chromium_post"].add(b, "post_ms");
            s["chromium_pages"].add(b, "tree_pages_mib");
            s["chromium_pss"].add(b, "tree_pss_mib");
            pagesUnreadable |= b.count("pages_unreadable") != 0;
        };
        if (r % 2 == 0)
            references();
        const Figures p = RunChild({QStringLiteral("--program"), idle});
        for (const char* k : {"cpu_percent", "wakeups_per_s", "peak_mib", "gl_start"})
            s[std::string("prog_") + k].add(p, k);
        const Figures run = RunChild({QStringLiteral("--run"), QStringLiteral("6")});
        pagesUnreadable |= run.count("pages_unreadable") != 0;
        for (const char* k : {"first_post_ms", "post_ms", "tree_pages_mib", "tree_pss_mib", "renderers_run", "renderers_step", "gl_run",
                              "gl_update", "gl_exit"})
            s[std::string("run_") + k].add(run, k);
        if (r % 2 == 1)
            references();
    }

    std::printf("%d rounds; min / median / max (n = rounds with the figure / rounds run)\n", rounds);
    std::printf("idle main window over %s s: CPU %% of a core   %s\n", qPrintable(idle),
                s["prog_cpu_percent"].str("%.3f").c_str());
    std::printf("  plain Qt window: %s; Qt window with a 1 s clock label: %s\n", s["plain_cpu"].str("%.3f").c_str(),
                s["clock_cpu"].str("%.3f").c_str());
    std::printf("idle main window: wake-ups a second       %s\n", s["prog_wakeups_per_s"].str("%.1f").c_str());
    std::printf("  plain Qt window: %s; Qt window with a 1 s clock label: %s\n", s["plain_wake"].str("%.1f").c_str(),
                s["clock_wake"].str("%.1f").c_str());
    std::printf("OpenGL libraries mapped: start %s, run %s, update window %s, exit %s\n",
                s["prog_gl_start"].str("%.0f").c_str(), s["run_gl_run"].str("%.0f").c_str(),
                s["run_gl_update"].str("%.0f").c_str(), s["run_gl_exit"].str("%.0f").c_str());
    std::printf("renderer processes started: per run of 6 sites %s, per step %s\n",
                s["run_renderers_run"].str("%.0f").c_str(), s["run_renderers_step"].str("%.2f").c_str());
    std::printf("page written -> POST arrived (ms): first %s, later steps %s   (cold headless Chromium, from its "
                "start: %s)\n",
                s["run_first_post_ms"].str("%.0f").c_str(), s["run_post_ms"].str("%.1f").c_str(),
                s["chromium_post"].str("%.0f").c_str());
    if (!s["chromium_post"].v.empty() && !s["run_post_ms"].v.empty())
        std::printf("  ratio of medians (later steps / Chromium): %.3f\n",
                    s["run_post_ms"].median() / s["chromium_post"].median());
    if (pagesUnreadable)
        std::printf("process tree memory holding a page (distinct physical pages): skipped (pagemap shows the page "
                    "frame numbers only to root)\n");
    else {
        std::printf("process tree memory holding a page (distinct physical pages, MiB): %s\n",
                    s["run_tree_pages_mib"].str("%.0f").c_str());
        std::printf("  minimal engine program loading the page: %s; headless Chromium: %s\n",
                    s["engine_pages"].str("%.0f").c_str(), s["chromium_pages"].str("%.0f").c_str());
        if (!s["run_tree_pages_mib"].v.empty() && !s["engine_pages"].v.empty())
            std::printf("  ratio of medians (program / minimal engine program): %.3f\n",
                        s["run_tree_pages_mib"].median() / s["engine_pages"].median());
        if (!s["run_tree_pages_mib"].v.empty() && !s["chromium_pages"].v.empty())
            std::printf("  ratio of medians (program / Chromium): %.3f\n",
                        s["run_tree_pages_mib"].median() / s["chromium_pages"].median());
    }
    std::printf("  Pss of the same trees (MiB; shared pages split with other programs): %s\n",
                s["run_tree_pss_mib"].str("%.0f").c_str());
    std::printf("  minimal engine program: %s; headless Chromium: %s\n", s["engine_pss"].str("%.0f").c_str(),
                s["chromium_pss"].str("%.0f").c_str());
    std::printf("main-process peak through the main window and the tips window (MiB): %s\n",
                s["prog_peak_mib"].str("%.1f").c_str());
    if (browser.isEmpty())
        std::printf("(headless Chromium rows skipped: no `chromium` installed)\n");
    return 0;
}
