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
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// Memory that may be backed by large pages, as the program's load asks for
// its buffers: on a virtual machine each small page's first touch costs more
// than reading its bytes, and the comparison is about the work, not the page
// size.
void* LargePageMemory(size_t bytes)
{
    constexpr size_t kLarge = size_t(2) << 20;
    bytes = (bytes + kLarge - 1) / kLarge * kLarge;
    void* p = std::aligned_alloc(kLarge, bytes);
    if (p)
        ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

// What a plain C program does to read a text file's lines: the whole file
// into one buffer, and the start of every line (found with memchr) into an
// array that grows as needed.
struct PlainLines {
    char* text = nullptr;
    size_t* starts = nullptr;
    size_t lines = 0;
};

PlainLines PlainRead(const char* path)
{
    PlainLines out;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return out;
    struct stat st {};
    ::fstat(fd, &st);
    const size_t size = static_cast<size_t>(st.st_size);
    char* buf = static_cast<char*>(LargePageMemory(size + 1));
    size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, buf + got, size - got);
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    size_t capacity = got / 32 + 16, lines = 0;
    auto* starts = static_cast<size_t*>(LargePageMemory(capacity * sizeof(size_t)));
    for (const char* p = buf; p < buf + got;) {
        if (lines == capacity) {
            auto* more = static_cast<size_t*>(LargePageMemory(2 * capacity * sizeof(size_t)));
            std::memcpy(more, starts, capacity * sizeof(size_t));
            std::free(starts);
            starts = more;
            capacity *= 2;
        }
        starts[lines++] = static_cast<size_t>(p - buf);
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(buf + got - p));
        p = lf ? static_cast<const char*>(lf) + 1 : buf + got;
    }
    out.text = buf;
    out.starts = starts;
    out.lines = lines;
    return out;
}

void PlainFree(const PlainLines& l)
{
    std::free(l.starts);
    std::free(l.text);
}

void Put(const char* key, double value)
{
    std::printf("%s %.6f\n", key, value);
}

// The data folder, with the program folder (where the page goes) inside it.
QString UseFolders(const QTemporaryDir& dir)
{
    const QString root = dir.path();
    SetDataFolder(root);
    SetExecutableFolder(root + QStringLiteral("/bin"));
    QDir(root).mkpath(QStringLiteral("bin"));
    return root;
}

}  // namespace

int RunSites(int argc, char** argv, int sites)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString root = UseFolders(dir);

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
        index.Load(scripts, QStringLiteral("values.txt"));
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

    // The load beside a plain C reader of the same file (read into a buffer,
    // index the line starts), in alternating rounds so that both see the same
    // machine; the file is in the page cache for both. Each side's previous
    // buffers are freed outside its timing, and every large buffer is fresh
    // memory from the system, as at a first load: a fixed threshold keeps the
    // allocator from serving one side's big arrays from memory the other
    // side's last round gave back.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    std::vector<double> loads, plain;
    auto program = [&] {
        f->ListBox5->Items().Clear();
        QElapsedTimer t;
        t.start();
        LoadScriptDatabase(f);
        loads.push_back(t.nsecsElapsed() / 1e6);
    };
    auto reference = [&] {
        QElapsedTimer t;
        t.start();
        const PlainLines lines = PlainRead(QFile::encodeName(values).constData());
        plain.push_back(t.nsecsElapsed() / 1e6);
        PlainFree(lines);
        return lines.lines != 0;
    };
    // Each side goes first in every other round.
    for (int r = 0; r < 15; ++r) {
        if (r % 2 == 0)
            program();
        if (!reference())
            return 2;
        if (r % 2 == 1)
            program();
    }
    Put("load_min_ms", *std::min_element(loads.begin(), loads.end()));
    Put("load_ms", Median(loads));
    Put("load_max_ms", *std::max_element(loads.begin(), loads.end()));
    Put("plain_min_ms", *std::min_element(plain.begin(), plain.end()));
    Put("plain_ms", Median(plain));
    Put("plain_max_ms", *std::max_element(plain.begin(), plain.end()));
    Put("load_over_plain", Median(loads) / Median(plain));
    Put("rounds", double(loads.size()));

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
    // The figures are out; no exit write into the temporary folder, which
    // goes now, as the exit skips its destructor.
    dir.remove();
    std::_Exit(0);
}

int RunLongLine(int argc, char** argv, int megabytes)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString root = UseFolders(dir);

    // The first site's name is the long line; the second site's block holds one.
    const QByteArray longLine = "Site " + QByteArray(qsizetype(megabytes) << 20, 'x');
    Write(root + QStringLiteral("/data.txt"), longLine + "\r\nSite 1\r\nSite 2\r\n");
    Write(root + QStringLiteral("/urls.txt"), "http://a.example/\r\nhttp://b.example/\r\nhttp://c.example/\r\n");
    Write(root + QStringLiteral("/values.txt"), "<!--0-->\r\n<p>AAAA</p>\r\n<!--1-->\r\n<p>" + longLine +
                                                    " AAAA</p>\r\n<!--2-->\r\n<p>AAAA</p>\r\n<!--3-->\r\n");
    Write(root + QStringLiteral("/ads/standart.msg"),
          "My title\r\nMy description\r\nhttp://www.mysite.example/\r\nme@mysite.example\r\nBusiness\r\n");
    TWebBrowser::SetEngineEnabled(false);

    auto timed = [](const char* key, const std::function<void()>& work) {
        QElapsedTimer t;
        t.start();
        work();
        Put(key, t.nsecsElapsed() / 1e6);
    };
    auto settle = [] {
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
    };
    // Timed with the events the work posted handled, as the user would wait for them.
    auto timedSettled = [&](const char* key, const std::function<void()>& work) {
        timed(key, [&] {
            work();
            settle();
        });
    };
    TForm1* f = nullptr;
    timed("create_and_load_ms", [&] {
        Application->CreateForm(Form1);
        f = Form1;
    });
    timedSettled("show_ms", [&] { f->Show(); });
    timedSettled("site_list_page_ms", [&] { f->PageControl1->SetActivePage(f->TabSheet4); });
    timedSettled("select_long_line_ms", [&] {
        f->ListBox2->SetItemIndex(1);
        f->ListBox2->SetItemIndex(0);
    });
    timedSettled("site_browser_ms", [&] {
        f->ScrollBar1->SetPosition(1);
        f->ScrollBar1->SetPosition(0);
    });
    timedSettled("start_ms", [&] { f->Button1Click(); });
    timedSettled("status_list_page_ms", [&] { f->PageControl1->SetActivePage(f->TabSheet2); });
    timedSettled("step_to_long_block_ms", [&] { f->Timer1Timer(); });
    timedSettled("step_ms", [&] { f->Timer1Timer(); });
    Put("rows", f->ListView1->Count());
    Put("row0_name_whole", f->ListView1->Item(0)->SubItem(0).size() == longLine.size());
    std::fflush(stdout);
    dir.remove();
    std::_Exit(0);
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
        dir.remove();
        std::_Exit(0);
    });
    poll.start(10);
    Application->Run();
    return 3;
}

}  // namespace bench
