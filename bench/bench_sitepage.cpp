// Script database figures at 1,000, 10,000 and 100,000 sites, side by side:
// the start-up load, one page build, memory against the file's size and the
// load against a plain C reader of the same file; then the program's peak
// memory from its start to the main window with the sample folder.
//
//   build/bench/tarnfly_bench [sample folder]
//
// Each figure comes from a child process of its own, so one size's memory
// does not count against the next. Prints each target's goal and figure, with
// PASS or FAIL; a size whose child failed shows "lost", and its targets say
// they were not measured.
#include "bench/bench_child.h"
#include "bench/bench_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::Figures;
using bench::RunChild;

const char* Verdict(bool ok)
{
    return ok ? "PASS" : "FAIL";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--sites")
        return bench::RunSites(argc, argv, std::atoi(argv[2]));
    if (argc >= 3 && std::string(argv[1]) == "--long-line-child")
        return bench::RunLongLine(argc, argv, std::atoi(argv[2]));
    if (argc >= 3 && std::string(argv[1]) == "--startup")
        return bench::RunStartup(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // The main window's work with one long data line, in a child as the other
    // figures are (so that nothing it writes stays behind).
    if (argc >= 3 && std::string(argv[1]) == "--long-line") {
        const Figures f = RunChild({QStringLiteral("--long-line-child"), QString::fromLocal8Bit(argv[2])}, {}, 600000);
        if (f.empty())
            return 1;
        for (const char* key : {"create_and_load_ms", "show_ms", "site_list_page_ms", "select_long_line_ms",
                                "site_browser_ms", "start_ms", "status_list_page_ms", "step_to_long_block_ms",
                                "step_ms", "rows", "row0_name_whole"})
            if (const auto it = f.find(key); it != f.end())
                std::printf("%s %.6f\n", key, it->second);
        return 0;
    }
    const std::vector<int> sizes{1000, 10000, 100000};
    std::vector<Figures> rows;
    for (int n : sizes)
        rows.push_back(RunChild({QStringLiteral("--sites"), QString::number(n)}, {}, 600000));

    std::printf("%-38s", "script database");
    for (int n : sizes)
        std::printf("%14d", n);
    std::printf("\n");
    auto row = [&](const char* label, const char* key, const char* fmt, double scale = 1) {
        std::printf("%-38s", label);
        for (const Figures& f : rows) {
            const auto it = f.find(key);
            if (f.empty())
                std::printf("%14s", "lost");
            else if (it == f.end())
                std::printf("%14s", "-");
            else
                std::printf(fmt, it->second * scale);
        }
        std::printf("\n");
    };
    row("  lines", "lines", "%14.0f");
    row("  file size (MB)", "file_bytes", "%14.2f", 1e-6);
    row("  first load in a fresh process (ms)", "first_load_ms", "%14.2f");
    row("  alternating rounds (each side)", "rounds", "%14.0f");
    std::printf("  over those rounds, min / median / max (ms):\n");
    row("    load", "load_min_ms", "%14.2f");
    row("", "load_ms", "%14.2f");
    row("", "load_max_ms", "%14.2f");
    row("    plain C reader (read, index lines)", "plain_min_ms", "%14.2f");
    row("", "plain_ms", "%14.2f");
    row("", "plain_max_ms", "%14.2f");
    row("  load / plain reader (medians)", "load_over_plain", "%14.2f");
    row("  memory held / file size", "held_ratio", "%14.2f");
    row("  peak during the load / file size", "peak_ratio", "%14.2f");
    row("  page build median (ms)", "build_median_ms", "%14.4f");
    row("  page build worst (ms)", "build_worst_ms", "%14.4f");
    row("  of which the cut, median (ms)", "cut_median_ms", "%14.4f");

    const Figures& small = rows.front();
    const Figures& large = rows.back();
    if (small.empty() || large.empty())
        std::printf("targets at 100,000 sites: not measured (the run with %s sites was lost)\n",
                    small.empty() ? "1,000" : "100,000");
    else {
        const double b1 = small.at("build_median_ms"), b100 = large.at("build_median_ms");
        std::printf("targets at 100,000 sites:\n");
        std::printf("  page build within 2x of 1,000 sites (%.2fx)        %s\n", b100 / b1, Verdict(b100 <= 2 * b1));
        std::printf("  page build under 0.1 ms (%.4f ms)               %s\n", b100, Verdict(b100 < 0.1));
        std::printf("  load under 150 ms, first in a fresh process (%.1f ms)   %s\n", large.at("first_load_ms"),
                    Verdict(large.at("first_load_ms") < 150));
        std::printf("  load under 150 ms, median of the rounds (%.1f ms)       %s\n", large.at("load_ms"),
                    Verdict(large.at("load_ms") < 150));
        std::printf("  load at most the plain C reader's time (%.2fx)      %s\n", large.at("load_over_plain"),
                    Verdict(large.at("load_over_plain") <= 1.0));
        std::printf("  memory under 1.5x the file (%.2fx)                 %s\n", large.at("held_ratio"),
                    Verdict(large.at("held_ratio") < 1.5));
    }

    // The program's own start-up, on the display there is, else a virtual one.
    QString sample = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (sample.isEmpty())
        sample = QStringLiteral(TARNFLY_SOURCE_DIR "/sample");
    const QString wrapper = bench::DisplayWrapper();
    const QString where = wrapper.isEmpty() ? QStringLiteral("the display %1").arg(qEnvironmentVariable("DISPLAY"))
                                            : QStringLiteral("a virtual display (xvfb-run)");
    const Figures s = RunChild({QStringLiteral("--startup"), sample}, wrapper, 600000);
    std::printf("start-up with %s, on %s:\n", qPrintable(sample), qPrintable(where));
    if (s.empty()) {
        std::printf("  lost (the child failed)\n");
        return 1;
    }
    std::printf("  splash first painted after            %8.1f ms (data files loaded after %.1f ms)\n",
                s.at("splash_paint_ms"), s.at("data_loaded_ms"));
    std::printf("  main window shown after               %8.1f ms\n", s.at("main_shown_ms"));
    std::printf("  peak memory to the main window        %8.1f MB   target < 70 MB   %s\n", s.at("peak_kb") / 1024,
                Verdict(s.at("peak_kb") / 1024 < 70));
    std::printf("  threads at the main window            %8.0f\n", s.at("threads"));
    std::printf("  OpenGL driver mapped                  %8s\n", s.at("gl_mapped") != 0 ? "yes" : "no");
    return 0;
}
