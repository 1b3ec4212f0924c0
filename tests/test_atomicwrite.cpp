// The atomic write of data files: it allows what a plain write allows, keeps
// links and permissions, and a killed write leaves the old file whole.
#include "platform/fileops.h"
#include "platform/httpclient.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "tests/support/harness.h"
#include "tests/support/https_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// While alive, files are opened with an ordinary user's rights, also when
// the tests run as root (whose rights would let every write through).
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            active_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == 65534;
        }
    }
    ~AsOrdinaryUser()
    {
        if (active_)
            ::setfsuid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool active_ = false;
};

// While installed, every text Qt translates leaves errno saying the disk is
// full, as any translator may leave errno changed. Qt translates its error
// texts after the call that failed, before it returns.
class ErrnoChangingTranslator : public QTranslator {
public:
    ErrnoChangingTranslator() { QCoreApplication::installTranslator(this); }
    ~ErrnoChangingTranslator() override { QCoreApplication::removeTranslator(this); }
    ErrnoChangingTranslator(const ErrnoChangingTranslator&) = delete;
    ErrnoChangingTranslator& operator=(const ErrnoChangingTranslator&) = delete;
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char*, const char*, int) const override
    {
        errno = ENOSPC;
        return {};
    }
};

class AtomicWrite : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The ordinary user must reach the data folder.
        ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
    }
    void TearDown() override
    {
        // Let the temporary folder go, whatever a test left read-only.
        for (const char* d : {"ads", "real", "other"})
            ::chmod(QFile::encodeName(Path(QString::fromLatin1(d))).constData(), 0755);
        AppTest::TearDown();
    }

public:
    QStringList Entries(const QString& folder) const
    {
        return QDir(Path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    bool IsLink(const QString& name) const
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(Path(name)).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    void Link(const QString& name, const QString& to)
    {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(Path(name)).constData()), 0);
    }

    void Mode(const QString& name, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(Path(name)).constData(), mode), 0);
    }
};

struct LinkCase {
    const char* name;
    std::function<void(AtomicWrite&)> make;  // makes ads/a.msg a link to real/target.msg
};

class AtomicWriteLink : public AtomicWrite, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AtomicWriteLink, WritesThroughToTheTarget)
{
    QDir().mkpath(Path("ads"));
    QDir().mkpath(Path("real"));
    GetParam().make(*this);

    WriteLinesAtomically("ads/a.msg", {"new", "text"});

    EXPECT_TRUE(IsLink("ads/a.msg")) << "the link stays a link";
    EXPECT_EQ(ReadFile("real/target.msg"), QByteArray("new\r\ntext\r\n"));
    EXPECT_EQ(ReadFile("ads/a.msg"), QByteArray("new\r\ntext\r\n"));
    EXPECT_EQ(Entries("real"), QStringList{"target.msg"}) << "no temporary left behind";
    EXPECT_FALSE(Entries("ads").join(' ').contains("tarnfly-tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, AtomicWriteLink,
    ::testing::Values(
        LinkCase{"AbsoluteToOtherFolder",
                 [](AtomicWrite& t) {
                     t.WriteFile("real/target.msg", "old\r\n");
                     t.Link("ads/a.msg", t.Path("real/target.msg"));
                 }},
        LinkCase{"Relative",
                 [](AtomicWrite& t) {
                     t.WriteFile("real/target.msg", "old\r\n");
                     t.Link("ads/a.msg", "../real/target.msg");
                 }},
        LinkCase{"ChainOfLinks",
                 [](AtomicWrite& t) {
                     t.WriteFile("real/target.msg", "old\r\n");
                     t.Link("other/middle.msg", "../real/target.msg");
                     t.Link("ads/a.msg", t.Path("other/middle.msg"));
                 }},
        LinkCase{"TargetNotYetThere",
                 [](AtomicWrite& t) { t.Link("ads/a.msg", "../real/target.msg"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder the user may not write, holding a file the user may.
struct RightsCase {
    const char* name;
    bool fileThere;
    mode_t fileMode;
    mode_t folderMode;
    bool written;  // as a plain write: written, or refused with "File access denied"
};

class AtomicWriteRights : public AtomicWrite, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(AtomicWriteRights, AllowsWhatAPlainWriteAllows)
{
    const RightsCase& c = GetParam();
    if (c.fileThere) {
        WriteFile("ads/a.msg", "old\r\n");
        Mode("ads/a.msg", c.fileMode);
    } else {
        QDir().mkpath(Path("ads"));
    }
    Mode("ads", c.folderMode);
    int code = 0;
    {
        AsOrdinaryUser user;
        try {
            WriteLinesAtomically("ads/a.msg", {"new"});
        } catch (const EInOutError& e) {
            code = e.ErrorCode();
        }
    }
    Mode("ads", 0755);
    if (c.written) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadFile("ads/a.msg"), QByteArray("new\r\n"));
    } else {
        EXPECT_EQ(code, 5);
        EXPECT_EQ(ReadFile("ads/a.msg"), QByteArray(c.fileThere ? "old\r\n" : ""));
    }
    EXPECT_EQ(Entries("ads"), c.fileThere || c.written ? QStringList{"a.msg"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Rights, AtomicWriteRights,
    ::testing::Values(RightsCase{"WritableFileInClosedFolder", true, 0666, 0555, true},
                      RightsCase{"ReadOnlyFileInClosedFolder", true, 0444, 0555, false},
                      RightsCase{"NoFileInClosedFolder", false, 0, 0555, false},
                      RightsCase{"ReadOnlyFileInOpenFolder", true, 0444, 0777, false},
                      RightsCase{"WritableFileInOpenFolder", true, 0666, 0777, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicWrite, FailureToCreateIsRaisedAsTheListSaveRaisesIt)
{
    QDir().mkpath(Path("ads"));
    Mode("ads", 0555);
    AsOrdinaryUser user;
    try {
        WriteLinesAtomically("ads/tips.txt", {"Checkbox1"}, WriteErrors::Creation);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + Path("ads/tips.txt") + "\". Permission denied");
    }
}

// A failed save (a file opened or committed) names its own cause, whatever
// errno says by the time the save file returns.
TEST_F(AtomicWrite, FailureNamesItsCauseNotWhatErrnoSaysAfterwards)
{
    LoopbackHttpsServer server;
    server.SetReply("/setup", TlsReply{});
    // The folder a download goes into is taken away while the reply comes:
    // the file is complete but cannot be put in its place.
    server.OnRequest([this](const QByteArray&) { QDir(Path("gone")).removeRecursively(); });
    auto download = [&server](const QString& name) {
        THttpClient client;
        client.CaFile = server.CaFile();
        client.Get(server.BaseUrl() + "/setup", name);
    };
    struct Row {
        const char* what;
        bool ordinaryUser;  // else as root, who may write the closed folder "ads"
        std::function<void()> save;
        QString message;
    };
    const QString denied = "Cannot create file \"%1\". Permission denied";
    const std::vector<Row> rows = {
        {"data file in a closed folder", true, [] { WriteLinesAtomically("ads/a.msg", {"new"}); },
         "File access denied"},
        {"list file in a closed folder", true,
         [] { WriteLinesAtomically("ads/tips.txt", {"new"}, WriteErrors::Creation); },
         denied.arg(Path("ads/tips.txt"))},
        {"download into a closed folder", true, [&] { download("ads/setupTnfy.exe"); },
         denied.arg(Path("ads/setupTnfy.exe"))},
        {"download whose folder is gone at the end", false, [&] { download("gone/setupTnfy.exe"); },
         "Invalid filename"},
    };
    for (const bool errnoChanged : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (errnoChanged ? ", errno changed afterwards" : ""));
            QDir().mkpath(Path("ads"));
            QDir().mkpath(Path("gone"));
            Mode("ads", 0555);
            std::optional<ErrnoChangingTranslator> translator;
            if (errnoChanged)
                translator.emplace();
            QString message = "(nothing raised)";
            {
                std::optional<AsOrdinaryUser> user;
                if (row.ordinaryUser)
                    user.emplace();
                try {
                    row.save();
                } catch (const Exception& e) {
                    message = e.Message();
                }
            }
            Mode("ads", 0755);
            EXPECT_EQ(message.toStdString(), row.message.toStdString());
            EXPECT_TRUE(Entries("ads").isEmpty()) << Entries("ads").join(' ').toStdString();
        }
    }
}

// Qt's own reasons for refusing a save file, and the system's, give their errno.
TEST_F(AtomicWrite, SaveFileErrorsGiveTheirErrno)
{
    QDir().mkpath(Path("ads/folder"));
    Mode("ads", 0555);
    const struct {
        const char* name;
        int err;
    } rows[] = {{"ads/folder", EISDIR}, {"nofolder/a.msg", ENOENT}, {"ads/a.msg", EACCES}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QSaveFile f(Path(row.name));
        AsOrdinaryUser user;
        ASSERT_FALSE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(FileDeviceErrno(f), row.err) << f.errorString().toStdString();
    }
}

// The program's own temporaries never show as ads; names that only look like
// QSaveFile's are a user's files and show.
TEST_F(AtomicWrite, ListingsHideTheTemporaries)
{
    const QStringList hidden = {".a.msg.tarnfly-tmp-Ab12Cd", ".tarnfly-tmp-abcdef"};
    const QStringList shown = {
        "a.msg", "b",
        "a.msg.AbCdEf", "b.Summer",   // a user's "Offer.Summer" beside "Offer"
        "c.msg.AbCdEf",
        "a.msg.AbCd1f",               // a digit
        "a.msg.AbCdE",                // five letters
        "a.msg.AbCdEfG",              // seven
        ".a.msg.tarnfly-tmp-Ab12Cde", // one character more than the program's
    };
    for (const QString& n : hidden + shown)
        WriteFile("ads/" + n, "x");
    QStringList expected = shown;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
    EXPECT_EQ(FindFiles("ads"), expected);
    for (const QString& n : hidden)
        EXPECT_TRUE(ListingHides(n)) << n.toStdString();
    for (const QString& n : shown)
        EXPECT_FALSE(ListingHides(n)) << n.toStdString();
}

TEST_F(AtomicWrite, KeepsTheFilesPermissionsAtAnyNameLength)
{
    // The longest name a folder takes leaves no room for QSaveFile's temporary's.
    for (const QString& name : {QString("a.msg"), QString(NAME_MAX - 4, 'n') + ".msg"}) {
        WriteFile("ads/" + name, "old\r\n");
        Mode("ads/" + name, 0640);
        WriteLinesAtomically("ads/" + name, {"new"});
        EXPECT_EQ(ReadFile("ads/" + name), QByteArray("new\r\n"));
        EXPECT_EQ(QFile::permissions(Path("ads/" + name)),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    }
    EXPECT_EQ(Entries("ads").size(), 2);
}

// Two writers of one file never take each other's temporaries away.
TEST_F(AtomicWrite, TwoWritersOfOneFileBothSucceed)
{
    WriteFile("ads/a.msg", "old\r\n");
    std::atomic<int> failures{0};
    std::string firstError;
    std::mutex errorLock;
    auto writer = [&](const QString& text) {
        for (int i = 0; i < 300; ++i) {
            try {
                WriteLinesAtomically("ads/a.msg", {text, text, text, text, text});
            } catch (const Exception& e) {
                if (failures++ == 0) {
                    std::lock_guard<std::mutex> l(errorLock);
                    firstError = e.Message().toStdString();
                }
            }
        }
    };
    std::thread one(writer, QStringLiteral("one"));
    std::thread two(writer, QStringLiteral("two"));
    one.join();
    two.join();
    EXPECT_EQ(failures.load(), 0) << firstError;
    const QByteArray last = ReadFile("ads/a.msg");
    EXPECT_TRUE(last == QByteArray("one\r\n").repeated(5) || last == QByteArray("two\r\n").repeated(5)) << last.data();
    EXPECT_EQ(Entries("ads"), QStringList{"a.msg"});
}

// A write killed half-way (here by the file-size signal, which ends a
// process in the middle of its write as any kill would) leaves the old ad
// whole, whatever the length of its name.
class AtomicWriteKilled : public AtomicWrite, public ::testing::WithParamInterface<int> {};

TEST_P(AtomicWriteKilled, LeavesTheOldFileWhole)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString name = "ads/" + QString(GetParam() - 4, 'n') + ".msg";
    const QByteArray old = QByteArray("old title\r\n").repeated(100);
    WriteFile(name, old);
    const QStringList big(5, QString(4000, 'x'));
    auto writeUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit small = {2000, 2000};
        setrlimit(RLIMIT_FSIZE, &small);
        WriteLinesAtomically(name, big);
        std::_Exit(0);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(ReadFile(name), old);
    // Every entry, hidden ones too: nothing was left behind.
    EXPECT_EQ(Entries("ads"), QStringList{QFileInfo(name).fileName()});
}

INSTANTIATE_TEST_SUITE_P(NameLengths, AtomicWriteKilled, ::testing::Values(5, NAME_MAX - 7, NAME_MAX - 6, NAME_MAX));

}  // namespace

namespace {
TEST_F(AtomicWrite, NewFileTakesTheMaskWithoutAskingForIt)
{
    QDir().mkpath(Path("ads"));
    const mode_t before = static_cast<mode_t>(::syscall(SYS_umask, 027));
    const int calls = UmaskCalls();
    WriteLinesAtomically("ads/new.msg", {"new"});
    WriteLinesAtomically("ads/" + QString(NAME_MAX - 4, 'n') + ".msg", {"new"});
    EXPECT_EQ(UmaskCalls() - calls, 0);
    ::syscall(SYS_umask, before);
    for (const QString& n : Entries("ads"))
        EXPECT_EQ(QFile::permissions(Path("ads/" + n)),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
}

}  // namespace
