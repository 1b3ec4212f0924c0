// Start-up load of a large script database and one page build for its last
// site. Prints the figures and PASS or FAIL for each target.
#include "main/tarnmain.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSites = 10000;

// Resident memory in bytes, from /proc/self/status.
long long ResidentBytes()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// A marker and 19 lines like a site's submission form: 20 lines a site.
QByteArray Database()
{
    QByteArray out = "<!-- script database: " + QByteArray::number(kSites) + " sites -->\r\n";
    for (int i = 0; i < kSites; ++i) {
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
    out += "<!--" + QByteArray::number(kSites) + "-->\r\n";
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

const char* Verdict(bool ok)
{
    return ok ? "PASS" : "FAIL";
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString root = dir.path();
    SetDataFolder(root);
    SetExecutableFolder(root + QStringLiteral("/bin"));
    QDir(root).mkpath(QStringLiteral("bin"));

    const QByteArray db = Database();
    Write(root + QStringLiteral("/values.txt"), db);
    QByteArray names, urls;
    for (int i = 0; i < kSites; ++i) {
        names += "Site " + QByteArray::number(i) + "\r\n";
        urls += "http://site" + QByteArray::number(i) + ".example/\r\n";
    }
    Write(root + QStringLiteral("/data.txt"), names);
    Write(root + QStringLiteral("/urls.txt"), urls);
    Write(root + QStringLiteral("/ads/standart.msg"),
          "My title\r\nMy description\r\nhttp://www.mysite.example/\r\nme@mysite.example\r\nBusiness\r\n");

    // ---- the start-up load into a hidden list
    double loadMs = 0;
    long long listBytes = 0;
    int lines = 0;
    {
        TListBox list(nullptr, QStringLiteral("ListBox5"));
        const long long before = ResidentBytes();
        QElapsedTimer t;
        t.start();
        list.Items().LoadFromFile(QStringLiteral("values.txt"));
        loadMs = t.nsecsElapsed() / 1e6;
        listBytes = ResidentBytes() - before;
        lines = list.Items().Count();
    }

    // ---- one page build for the last site, in the main window
    TWebBrowser::SetEngineEnabled(false);  // loading the page is the engine's business, not the build's
    Application->CreateForm(Form1);
    Form1->ListBox5->Items().LoadFromFile(QStringLiteral("values.txt"));
    const int last = kSites - 1;
    std::vector<double> builds;
    for (int r = 0; r < 200; ++r) {
        QElapsedTimer t;
        t.start();
        Form1->BuildSitePage(last);
        builds.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> cuts;
    for (int r = 0; r < 200; ++r) {
        Form1->ListBox6->Items().Clear();
        QElapsedTimer t;
        t.start();
        Form1->CutSiteBlock(last);
        cuts.push_back(t.nsecsElapsed() / 1e6);
    }
    Form1->ListBox6->Items().Clear();
    std::sort(cuts.begin(), cuts.end());
    const QFileInfo page(Form1->SubmissionPagePath());
    const double first = builds.front();
    std::sort(builds.begin(), builds.end());
    const double median = builds[builds.size() / 2];
    const double worst = builds.back();
    const long long rss = ResidentBytes();
    Application->DestroyForms();

    const double fileMb = db.size() / 1e6;
    const double ratio = double(listBytes) / double(db.size());
    std::printf("script database: %d sites, %d lines, %.2f MB, %.1f bytes a line\n", kSites, lines, fileMb,
                double(db.size()) / lines);
    std::printf("load into hidden list:      %8.1f ms   target < 300 ms   %s\n", loadMs, Verdict(loadMs < 300));
    std::printf("page build, last site:      %8.3f ms median, %.3f ms first, %.3f ms worst of %zu"
                "   target < 1 ms   %s\n",
                median, first, worst, builds.size(), Verdict(median < 1.0));
    std::printf("  of which the cut:         %8.3f ms median\n", cuts[cuts.size() / 2]);
    std::printf("page written: %lld bytes\n", static_cast<long long>(page.size()));
    std::printf("resident memory of the list: %6.1f MB = %.2f x the file, %.0f bytes a line   target < 3 x   %s\n",
                listBytes / 1e6, ratio, double(listBytes) / lines, Verdict(ratio < 3.0));
    std::printf("resident memory of the process at the end: %.1f MB\n", rss / 1e6);
    return 0;
}
