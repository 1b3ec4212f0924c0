#include "bench/bench_common.h"

#include "main/sitepage.h"
#include "main/splash.h"
#include "main/startup.h"
#include "main/tarnmain.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:") or as a count ("Threads:").
long long Status(const char* field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key(field);
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return -1;
}

// Lets the peak (VmHWM) start again from the current resident size.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool Mapped(const char* what)
{
    std::ifstream f("/proc/self/maps");
    std::string line;
    while (std::getline(f, line))
        if (line.find(what) != std::string::npos)
            return true;
    return false;
}

// A marker and 19 lines like a site's submission form: 20 lines a site.
QByteArray Database(int sites)
{
    QByteArray out = "<!-- script database: " + QByteArray::number(sites) + " sites -->\r\n";
    for (int i = 0; i < sites; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "<!--" + n + "-->\r\n";
        out += "<html><head><title>Submit to site " + n + "</title></head>\r\n";
        out += "<body onload=\"document.forms[0].submit()\">\r\n";
        out += "<form method=\"post\" action=\"http://site" + n + ".example/cgi-bin/add.cgi\">\r\n";
        out += "<input type=\"hidden\" name=\"title\" value=\"AAAA\">\r\n";
        out += "<input type=\"hidden\" name=\"url\" value=\"BBBB\">\r\n";
        out += "<input type=\"hidden\" name=\"email\" value=\"CCCC\">\r\n";
        out += "<input type=\"hidden\" name=\"category\" value=\"DDDD\">\r\n";
        out += "<input type=\"hidden\" name=\"site\" value=\"" + n + "\">\r\n";
        out += "<input type=\"hidden\" name=\"lang\" value=\"en\">\r\n";
        out += "<input type=\"hidden\" name=\"agree\" value=\"yes\">\r\n";
        out += "<input type=\"hidden\" name=\"notify\" value=\"CCCC\">\r\n";
        out += "<input type=\"hidden\" name=\"keywords\" value=\"DDDD, AAAA\">\r\n";
        out += "<input type=\"hidden\" name=\"return\" value=\"BBBB\">\r\n";
        out += "<input type=\"hidden\" name=\"source\" value=\"directory\">\r\n";
        out += "<input type=\"submit\" value=\"Add\">\r\n";
        out += "</form>\r\n";
        out += "<p>If nothing happens, press the button.</p>\r\n";
        out += "</body>\r\n";
        out += "</html>\r\n";
    }
    out += "<!--" + QByteArray::number(sites) + "-->\r\n";
    return out;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What the main window's set-up does with "values.txt".
void LoadScriptDatabase(TForm1* f)
{
    f->LoadScriptDatabase();
}

void Put(const char* key, double value)
{
    std::printf("%s %.6f\n", key, value);
}

}  // namespace

int RunSites(int argc, char** argv, int sites)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString root = dir.path();
    SetDataFolder(root);
    SetExecutableFolder(root + QStringLiteral("/bin"));
    QDir(root).mkpath(QStringLiteral("bin"));

    const QByteArray db = Database(sites);
    const QString values = root + QStringLiteral("/values.txt");
    Write(values, db);
    QByteArray names, urls;
    for (int i = 0; i < sites; ++i) {
        names += "Site " + QByteArray::number(i) + "\r\n";
        urls += "http://site" + QByteArray::number(i) + ".example/\r\n";
    }
    Write(root + QStringLiteral("/data.txt"), names);
    Write(root + QStringLiteral("/urls.txt"), urls);
    Write(root + QStringLiteral("/ads/standart.msg"),
          "My title\r\nMy description\r\nhttp://www.mysite.example/\r\nme@mysite.example\r\nBusiness\r\n");
    Put("file_bytes", db.size());

    // A plain line count of the same file, with the file in the page cache.
    std::vector<double> wc;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("wc"), {QStringLiteral("-l"), values});
        p.waitForFinished();
        wc.push_back(t.nsecsElapsed() / 1e6);
    }
    Put("wc_ms", Median(wc));

    // Memory: the first load in this process, as at start-up: what the
    // database and its index hold once loaded, and the peak while loading.
    {
        TStringList scripts;
        sitepage::MarkerIndex index;
        ::malloc_trim(0);
        const long long base = Status("VmRSS:");
        ResetPeak();
        QElapsedTimer t;
        t.start();
        scripts.LoadFromFile(QStringLiteral("values.txt"));
        index.Build(scripts);
        Put("first_load_ms", t.nsecsElapsed() / 1e6);
        const long long peak = Status("VmHWM:");
        const long long held = Status("VmRSS:");
        Put("lines", scripts.Count());
        Put("held_ratio", double(held - base) * 1024 / db.size());
        Put("peak_ratio", double(peak - base) * 1024 / db.size());
    }

    // Loading the page is the engine's business, not the build's.
    TWebBrowser::SetEngineEnabled(false);
    Application->CreateForm(Form1);
    TForm1* f = Form1;

    std::vector<double> loads;
    for (int r = 0; r < 5; ++r) {
        f->ListBox5->Items().Clear();
        QElapsedTimer t;
        t.start();
        LoadScriptDatabase(f);
        loads.push_back(t.nsecsElapsed() / 1e6);
    }
    Put("load_ms", Median(loads));
    Put("load_over_wc", Median(loads) / Median(wc));

    // Page builds for sites all over the database, the last one included.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, sites - 1);
    std::vector<int> order{sites - 1, 0};
    for (int r = 0; r < 400; ++r)
        order.push_back(pick(rng));
    f->BuildSitePage(sites - 1);  // warm up the page file
    std::vector<double> builds, cuts;
    for (int site : order) {
        QElapsedTimer t;
        t.start();
        f->BuildSitePage(site);
        builds.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int site : order) {
        f->ListBox6->Items().Clear();
        QElapsedTimer t;
        t.start();
        f->CutSiteBlock(site);
        cuts.push_back(t.nsecsElapsed() / 1e6);
    }
    f->ListBox6->Items().Clear();
    Put("build_median_ms", Median(builds));
    Put("build_worst_ms", *std::max_element(builds.begin(), builds.end()));
    Put("cut_median_ms", Median(cuts));
    std::fflush(stdout);
    std::_Exit(0);  // the figures are out; no exit write into the temporary folder
}

int RunStartup(int argc, char** argv, const QString& sampleFolder)
{
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), sampleFolder + QStringLiteral("/."), dir.path()}) != 0)
        return 2;
    if (::chdir(QFile::encodeName(dir.path()).constData()) != 0)
        return 2;
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    clock.restart();

    // As the program's main() does.
    PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitApplication();

    // The first time the splash or anything on it paints.
    struct PaintWatch : QObject {
        double at = -1;
        QElapsedTimer* clock;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (at < 0 && e->type() == QEvent::Paint && Form3 && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == Form3->Handle())
                at = clock->nsecsElapsed() / 1e6;
            return false;
        }
    } watch;
    watch.clock = &clock;
    app.installEventFilter(&watch);

    CreateAllForms();
    const double loaded = clock.nsecsElapsed() / 1e6;

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Form1 || !Form1->Visible())
            return;
        Put("splash_paint_ms", watch.at);
        Put("data_loaded_ms", loaded);
        Put("main_shown_ms", clock.nsecsElapsed() / 1e6);
        Put("peak_kb", Status("VmHWM:"));
        Put("threads", Status("Threads:"));
        Put("gl_mapped", Mapped("swrast") || Mapped("_dri.so") || Mapped("libLLVM"));
        std::fflush(stdout);
        std::_Exit(0);
    });
    poll.start(10);
    Application->Run();
    return 3;
}

}  // namespace bench
