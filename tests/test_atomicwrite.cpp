// The atomic write of data files: it allows what a plain write allows, keeps
// links, and cleans up after a killed write.
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <functional>
#include <sys/fsuid.h>
#include <sys/stat.h>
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

TEST_F(AtomicWrite, NextWriteRemovesTemporariesAKilledWriteLeft)
{
    WriteFile("ads/a.msg", "old\r\n");
    const QStringList leftovers = {".a.msg.tarnfly-tmp-Ab12Cd", ".a.msg.tarnfly-tmp-zZ9yY8"};
    const QStringList others = {
        ".b.msg.tarnfly-tmp-Ab12Cd",    // another file's
        ".a.msg.tarnfly-tmp-Ab12Cde",   // not the pattern: one character more
        ".a.msg.tarnfly-tmp-Ab12C",     // one less
        "a.msg.tarnfly-tmp-Ab12Cd",     // no leading dot
        ".xa.msg.tarnfly-tmp-Ab12Cd",   // a longer name's
        "b.msg",
    };
    for (const QString& n : leftovers + others)
        WriteFile("ads/" + n, "partial");

    WriteLinesAtomically("ads/a.msg", {"new"});

    EXPECT_EQ(ReadFile("ads/a.msg"), QByteArray("new\r\n"));
    QStringList expected = others;
    expected << "a.msg";
    expected.sort();
    EXPECT_EQ(Entries("ads"), expected);
    for (const QString& n : leftovers)
        EXPECT_TRUE(IsAtomicWriteTemp(n)) << n.toStdString();
}

TEST_F(AtomicWrite, KeepsTheFilesPermissionsAndTakesLongNames)
{
    WriteFile("ads/a.msg", "old\r\n");
    Mode("ads/a.msg", 0640);
    WriteLinesAtomically("ads/a.msg", {"new"});
    EXPECT_EQ(QFile::permissions(Path("ads/a.msg")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    // The longest name a folder takes leaves no room for the temporary's.
    const QString longName = QString(NAME_MAX - 4, 'n') + ".msg";
    WriteFile("ads/" + longName, "old\r\n");
    WriteLinesAtomically("ads/" + longName, {"new"});
    EXPECT_EQ(ReadFile("ads/" + longName), QByteArray("new\r\n"));
}

}  // namespace
