/*
 * Gives each test its own temporary directory as the data folder, with a "bin" folder inside it as
 * the executable folder. It also switches on virtual time from the fixture's start value, reports
 * the network as online, makes any browser open fail the test, and records every dialog while
 * answering it from a queue. TearDown undoes these settings, forms first and the directory last.
 * File helpers take names relative to that directory. FileSizeLimit lowers the file-size limit for
 * its lifetime, and a umask override counts calls.
 */
#include "tests/support/harness.h"

#include "main/startup.h"
#include "platform/netstate.h"
#include "platform/shell.h"
#include "platform/sysutils.h"
#include "platform/timers.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

void AppTest::SetUp()
{
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    QDir(dir->path()).mkpath(QStringLiteral("bin"));
    SetDataFolder(dir->path());
    SetExecutableFolder(dir->path() + QStringLiteral("/bin"));
    virtualtime::Enable(start);
    SetOnline(true, netstate::LanBit);
    // No test may open the user's browser; tests that expect a page catch it.
    shell::SetUrlOpener([](const QString& url) { ADD_FAILURE() << "browser opened: " << url.toStdString(); });
    // Each box is recorded before it is answered, and whileOpen sees it while it is still pending.
    // Answers are taken from the front of the queue, so the first queued answer goes to the first
    // box; once the queue is empty every box returns Ok.
    dialogs::SetHandler([this](const dialogs::Request& r) {
        boxes.push_back(r);
        if (whileOpen)
            whileOpen(r);
        if (answers.empty())
            return static_cast<int>(dialogs::Ok);
        const int a = answers.front();
        answers.pop_front();
        return a;
    });
}

void AppTest::TearDown()
{
    // Forms are destroyed while the dialog handler, network provider and folders are still
    // installed.
    DestroyForms();
    dialogs::SetHandler({});
    netstate::SetProvider({});
    shell::SetUrlOpener({});
    virtualtime::Disable();
    SetDataFolder({});
    SetExecutableFolder({});
    dir.reset();
}

void AppTest::CreateForms()
{
    CreateAllForms();
    formsCreated = true;
}

void AppTest::DestroyForms()
{
    // The flag is cleared before DestroyAllForms, so a second call, or a call after no
    // CreateForms, does nothing.
    if (!formsCreated)
        return;
    formsCreated = false;
    DestroyAllForms();
}

QString AppTest::Path(const QString& name) const
{
    return dir->path() + QLatin1Char('/') + name;
}

void AppTest::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString p = Path(name);
    // Missing parent folders are created, so nested names such as "ads/standart.msg" can be
    // written.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
    f.write(bytes);
}

QByteArray AppTest::ReadFile(const QString& name) const
{
    QFile f(Path(name));
    // A missing or unreadable file reads as empty bytes rather than failing the test.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool AppTest::Exists(const QString& name) const
{
    return QFileInfo::exists(Path(name));
}

void AppTest::Remove(const QString& name)
{
    QFile::remove(Path(name));
}

void AppTest::WriteSampleData(int sites)
{
    // For sites = 2, values.txt holds the header, then "<!--0-->" and its line, then "<!--1-->"
    // and its line, then a closing "<!--2-->". Each site's block therefore ends at the next
    // number's marker. All lines end in CR LF.
    QByteArray names, urls, values = "<!-- script database -->\r\n";
    for (int i = 0; i < sites; ++i) {
        names += "Site " + QByteArray::number(i) + "\r\n";
        urls += "http://site" + QByteArray::number(i) + ".example/submit\r\n";
        values += "<!--" + QByteArray::number(i) + "-->\r\n";
        values += "<p>site " + QByteArray::number(i) + " AAAA BBBB CCCC DDDD</p>\r\n";
    }
    values += "<!--" + QByteArray::number(sites) + "-->\r\n";
    WriteFile(QStringLiteral("data.txt"), names);
    WriteFile(QStringLiteral("urls.txt"), urls);
    WriteFile(QStringLiteral("values.txt"), values);
    WriteFile(QStringLiteral("ads/standart.msg"),
              "My title\r\nMy description\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n");
    WriteFile(QStringLiteral("tips.txt"), "Checkbox0\r\n");
}

void AppTest::SetOnline(bool online, unsigned bits)
{
    // The provider writes the given bits into flags and returns the online state.
    netstate::SetProvider([online, bits](unsigned& flags) {
        flags = bits;
        return online;
    });
}

void AppTest::Advance(qint64 ms)
{
    virtualtime::Advance(ms);
}

std::vector<QString> AppTest::BoxTexts() const
{
    std::vector<QString> out;
    for (const auto& b : boxes)
        out.push_back(b.text);
    return out;
}

std::vector<QString> AppTest::ErrorTexts() const
{
    std::vector<QString> out;
    for (const auto& b : boxes)
        if (b.kind == dialogs::Kind::Error)
            out.push_back(b.text);
    return out;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // The old limit is kept for the destructor, which restores it even when active is false
    // because setrlimit failed.
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = bytes;
    active = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &old);
}

namespace {
std::atomic<int> umaskCalls{0};
}  // namespace

// Every call of umask() in the test binaries, the libraries' included, comes here.
extern "C" mode_t umask(mode_t mask)
{
    ++umaskCalls;
    // The system call sets the mask directly, since calling umask here would re-enter this
    // function.
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

int UmaskCalls()
{
    return umaskCalls;
}
