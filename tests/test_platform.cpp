// The platform layer: line lists, text files, timers, the default handler.
#include "platform/classes.h"
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "platform/timers.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>

class FileTest : public AppTest {};

// The fast whole-file load and the line splitter must agree.
TEST_F(FileTest, LineEndsAndEdges)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two line ends
        {"  x  \r\n", {"  x  "}},    // no trimming
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextLines(c.bytes), c.lines) << c.bytes.toStdString();
        WriteFile("lines.txt", c.bytes);
        TStringList l;
        l.LoadFromFile("lines.txt");
        EXPECT_EQ(l.Lines(), c.lines) << c.bytes.toStdString();
        // An 8-bit line among UTF-8 ones takes the per-line path.
        const bool open = !c.bytes.isEmpty() && !c.bytes.endsWith('\n') && !c.bytes.endsWith('\r');
        WriteFile("lines.txt", c.bytes + (open ? "\r\n" : "") + "\xe9t\xe9");
        l.LoadFromFile("lines.txt");
        EXPECT_EQ(l.Lines(), c.lines + QStringList{QString::fromUtf8("été")}) << c.bytes.toStdString();
    }
}

TEST(StringList, EditsKeepEveryLine)
{
    TStringList l;
    QStringList model;
    for (int i = 0; i < 3000; ++i) {
        const QString s = QString(i % 7, QChar('a' + i % 26)) + QString::number(i);
        switch (i % 4) {
        case 0: l.Add(s); model.append(s); break;
        case 1: l.Insert(l.Count() / 2, s); model.insert(model.size() / 2, s); break;
        case 2: l.Put(l.Count() - 1, s); model[model.size() - 1] = s; break;
        case 3: l.Delete(0); model.removeFirst(); break;
        }
    }
    EXPECT_EQ(l.Lines(), model);
    EXPECT_EQ(l.IndexOf(model.at(5)), model.indexOf(model.at(5)));
}

TEST(DecodeText, Utf8AndWindows1252)
{
    EXPECT_EQ(DecodeText("Gr\xc3\xbc\xc3\x9f" "e"), QString::fromUtf8("Grüße"));
    // Not valid UTF-8: an older 8-bit file, read as Windows-1252.
    EXPECT_EQ(DecodeText("Gr\xfc\xdf" "e \x80 \x93q\x94"), QString::fromUtf8("Grüße € “q”"));
}

TEST(DefaultHandler, AddsFullStopAfterLettersAndDigits)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"File not found", "File not found."},
        {"I/O error 27", "I/O error 27."},
        {"List index out of bounds (3)", "List index out of bounds (3)"},
        {"Done.", "Done."},
        {"", ""},
        {"What?", "What?."},  // '?' comes after '.' in the character order
    };
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::ExceptionText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
}

TEST(StringList, IndexErrorsNameTheIndex)
{
    TStringList l;
    l.Add("a");
    EXPECT_EQ(l.Strings(0), "a");
    for (int i : {-1, 1, 7}) {
        try {
            (void)l.Strings(i);
            FAIL() << i;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(i));
        }
    }
}

TEST_F(FileTest, LoadAndSaveWholeFiles)
{
    TStringList l;
    l.Assign({"one", "", "th\u00e9"});
    l.SaveToFile("out.txt");
    EXPECT_EQ(ReadFile("out.txt"), QByteArray("one\r\n\r\nth\xc3\xa9\r\n"));
    TStringList r;
    r.LoadFromFile("out.txt");
    EXPECT_EQ(r.Lines(), l.Lines());

    try {
        r.LoadFromFile("missing.txt");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Path("missing.txt") + "\". No such file or directory");
    }
    try {
        l.SaveToFile("nofolder/x.txt");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + Path("nofolder/x.txt") + "\". No such file or directory");
    }
}

TEST_F(FileTest, LineByLineReadsShortFilesAsEmpty)
{
    WriteFile("ad.msg", "a\r\nb\nc");
    TextFile f;
    f.Assign("ad.msg");
    f.Reset();
    EXPECT_EQ(f.ReadLn(), "a");
    EXPECT_EQ(f.ReadLn(), "b");
    EXPECT_EQ(f.ReadLn(), "c");
    EXPECT_EQ(f.ReadLn(), "");  // past the end: empty, no error
    f.Close();
}

TEST_F(FileTest, RuntimeErrorCodes)
{
    TextFile f;
    f.Assign("missing.msg");
    try {
        f.Reset();
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_EQ(e.Message(), "File not found");
    }
    f.Assign("nofolder/x.msg");
    try {
        f.Rewrite();
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 3);
        EXPECT_EQ(e.Message(), "Invalid filename");
    }
}

TEST_F(FileTest, AtomicWriteReplacesWholeOrNothing)
{
    WriteFile("ads/a.msg", "old\r\n");
    WriteLinesAtomically("ads/a.msg", {"1", "2"});
    EXPECT_EQ(ReadFile("ads/a.msg"), QByteArray("1\r\n2\r\n"));

    // A write that fails part-way (file size limit) leaves the old file whole
    // and no temporary file behind.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int code = 0;
    try {
        WriteLinesAtomically("ads/a.msg", {"a long line that does not fit"});
    } catch (const EInOutError& e) {
        code = e.ErrorCode();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(ReadFile("ads/a.msg"), QByteArray("1\r\n2\r\n"));
    EXPECT_EQ(QDir(Path("ads")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.msg"});

    try {
        WriteLinesAtomically("noads/a.msg", {"x"});
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Invalid filename");
    }
}

class TimerTest : public AppTest {};

TEST_F(TimerTest, SwitchingRules)
{
    int ticks = 0;
    TTimer t(1000, true);
    t.OnTimer = [&] { ++ticks; };
    Advance(600);
    t.SetEnabled(true);  // on already: the period runs on
    Advance(400);
    EXPECT_EQ(ticks, 1);
    Advance(500);
    t.SetEnabled(false);  // drops the period in progress
    t.SetEnabled(true);   // a full new period
    Advance(999);
    EXPECT_EQ(ticks, 1);
    Advance(1);
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, RaisingHandlerIsShownAndTimerRuns)
{
    int ticks = 0;
    TTimer t(100, true);
    t.OnTimer = [&] {
        ++ticks;
        RaiseListIndexError(5);
    };
    Advance(300);
    EXPECT_EQ(ticks, 3);
    ASSERT_EQ(ErrorTexts().size(), 3u);
    EXPECT_EQ(ErrorTexts()[0], "List index out of bounds (5)");
    EXPECT_EQ(boxes[0].caption, Application->Title());
}

TEST_F(TimerTest, ClockFollowsVirtualTime)
{
    Advance(90 * 1000);
    EXPECT_EQ(sysclock::Now(), start.addSecs(90));
}
