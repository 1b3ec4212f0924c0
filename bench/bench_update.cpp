// A 200 MB installer from a loopback HTTPS server through the update window's
// client, side by side with the curl command line on the same file in the same
// run. Both sides start each round with no earlier output (removed outside the
// timing), and the rounds alternate which side goes first. Prints min / median /
// max of each, the ratio of the medians (target: at least 1.0 of curl) and the
// longest gap between two ticks of a 10 ms GUI timer during our download.
// The client commits the installer to disk before it replaces the earlier one,
// so curl is also shown with its file synced to disk after the transfer: the
// same guarantee, measured the same way.
#include "extras/updatecheck.h"
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "tests/support/https_server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr qint64 kSize = 200LL * 1000 * 1000;
constexpr int kRounds = 7;

struct Ours {
    double seconds = 0;
    qint64 longestGapMs = 0;
    int ticks = 0;
    int reports = 0;
};

Ours OurDownload(TAutoupdate* w, const QString& url)
{
    Ours r;
    QElapsedTimer clock;
    qint64 lastTick = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            r.longestGapMs = std::max(r.longestGapMs, now - lastTick);
        lastTick = now;
        ++r.ticks;
    });
    auto work = w->IdHTTP1->OnWork;
    w->IdHTTP1->OnWork = [&](qint64 c) {
        ++r.reports;
        work(c);
    };
    clock.start();
    tick.start(10);
    w->IdHTTP1->Get(url, QStringLiteral("setupTnfy.exe"));
    r.seconds = clock.nsecsElapsed() / 1e9;
    // The gap up to the end of the transfer counts too.
    r.longestGapMs = std::max(r.longestGapMs, clock.elapsed() - std::max<qint64>(lastTick, 0));
    tick.stop();
    w->IdHTTP1->OnWork = work;
    return r;
}

// curl's own total time (without starting the process), or -1.
double CurlDownload(const QString& url, const QString& caFile, const QString& out)
{
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--http1.1"), QStringLiteral("--cacert"),
                                     caFile, QStringLiteral("-o"), out, QStringLiteral("-w"),
                                     QStringLiteral("%{time_total}"), url});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

// Seconds to force a written file to disk, or -1.
double SyncFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok ? clock.nsecsElapsed() / 1e9 : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintRates(const char* who, const std::vector<double>& seconds)
{
    // The fastest round gives the highest rate.
    const double mb = kSize / 1e6;
    const auto [fast, slow] = std::minmax_element(seconds.begin(), seconds.end());
    std::printf("%-20s MB/s min %.0f / median %.0f / max %.0f (n=%zu/%d rounds)\n", who, mb / *slow,
                mb / Median(seconds), mb / *fast, seconds.size(), kRounds);
}

// Without XDG_RUNTIME_DIR, Qt makes a runtime folder in TMPDIR and leaves it
// there; this one is the bench's own and goes when the bench ends.
struct OwnRuntimeFolder {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tarnfly-bench-XXXXXX")};
    OwnRuntimeFolder()
    {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && dir.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        else
            dir.remove();
    }
};
}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const OwnRuntimeFolder runtime;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    SetDataFolder(dir.path());

    LoopbackHttpsServer server;
    TlsReply installer;
    installer.generatedSize = kSize;
    server.SetReply("/protect/setupTnfy.exe", installer);
    const QString url = server.BaseUrl() + QStringLiteral("/protect/setupTnfy.exe");

    Application->CreateForm(Autoupdate);
    Autoupdate->IdHTTP1->CaFile = server.CaFile();
    Autoupdate->Show();

    const QString ourFile = dir.filePath(QStringLiteral("setupTnfy.exe"));
    const QString curlFile = dir.filePath(QStringLiteral("curl.out"));
    std::vector<double> ours, curls, durableCurls;
    qint64 worstGap = 0;
    int ticks = 0, reports = 0;
    for (int round = 0; round < kRounds; ++round) {
        double c = 0, sync = 0;
        Ours o;
        // Each side writes a new file, as neither replaces anything then.
        auto runCurl = [&] {
            QFile::remove(curlFile);
            c = CurlDownload(url, server.CaFile(), curlFile);
            sync = c > 0 ? SyncFile(curlFile) : -1;
        };
        auto runOurs = [&] {
            QFile::remove(ourFile);
            o = OurDownload(Autoupdate, url);
        };
        if (round % 2 == 0) {
            runCurl();
            runOurs();
        } else {
            runOurs();
            runCurl();
        }
        if (c <= 0 || sync < 0)
            return 1;
        curls.push_back(c);
        durableCurls.push_back(c + sync);
        ours.push_back(o.seconds);
        worstGap = std::max(worstGap, o.longestGapMs);
        ticks += o.ticks;
        reports += o.reports;
        if (QFileInfo(ourFile).size() != kSize || QFileInfo(curlFile).size() != kSize) {
            std::fprintf(stderr, "a download came out the wrong size\n");
            return 1;
        }
        std::printf("round %d (%s first): curl %.3f s (+ sync %.3f s), update client %.3f s, longest tick gap %lld ms\n",
                    round + 1, round % 2 == 0 ? "curl" : "client", c, sync, o.seconds,
                    static_cast<long long>(o.longestGapMs));
    }
    PrintRates("curl command line:", curls);
    PrintRates("curl, then synced:", durableCurls);
    PrintRates("update client:", ours);
    const double ratio = Median(curls) / Median(ours);
    std::printf("ratio:               %.2f of curl, medians (target >= 1.00) %s\n", ratio,
                ratio >= 1.0 ? "PASS" : "FAIL");
    std::printf("ratio to curl synced: %.2f, medians\n", Median(durableCurls) / Median(ours));
    std::printf("GUI timer (10 ms):   %d ticks, longest gap %lld ms; %d progress reports shown\n", ticks,
                static_cast<long long>(worstGap), reports);
    Application->DestroyForms();
    return ratio >= 1.0 ? 0 : 1;
}
