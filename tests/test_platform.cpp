// The platform layer: line lists, text files, timers, the default handler.
#include "platform/classes.h"
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "platform/timers.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QFile>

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
        EXPECT_EQ(ExceptionText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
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
    // Written over a longer file, nothing of the old content stays.
    WriteFile("out.txt", QByteArray(5000, 'x'));
    l.SaveToFile("out.txt");
    EXPECT_EQ(ReadFile("out.txt"), QByteArray("one\r\n\r\nth\xc3\xa9\r\n"));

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

// A byte-order mark is dropped at the very start of a file only, whether or
// not another line of the file is 8-bit text.
TEST_F(FileTest, ByteOrderMarkOnlyAtTheStartOfTheFile)
{
    const QString mark(QChar(0xFEFF));
    const struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"start", "\xEF\xBB\xBF<!--0-->\r\nx\r\n", {"<!--0-->", "x"}},
        {"later line", "a\r\n\xEF\xBB\xBF<!--1-->\r\n", {"a", mark + "<!--1-->"}},
        {"two at the start", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {mark + "a"}},
        {"only a mark", "\xEF\xBB\xBF", {}},
        {"mark then line end", "\xEF\xBB\xBF\r\nb", {"", "b"}},
    };
    for (const Case& c : cases) {
        for (bool with8Bit : {false, true}) {
            // An 8-bit line elsewhere in the file must not change the others.
            const bool open = !c.bytes.endsWith('\n') && c.bytes != "\xEF\xBB\xBF";
            const QByteArray bytes = with8Bit ? c.bytes + (open ? "\r\n" : "") + "caf\xe9" : c.bytes;
            const QStringList lines = with8Bit ? c.lines + QStringList{QString::fromUtf8("café")} : c.lines;
            WriteFile("bom.txt", bytes);
            TStringList l;
            l.LoadFromFile("bom.txt");
            EXPECT_EQ(l.Lines(), lines) << c.name << (with8Bit ? " with an 8-bit line" : "");
            EXPECT_EQ(SplitTextLines(bytes), lines) << c.name;
        }
    }

    // Line by line: the same.
    WriteFile("ad.msg", "\xEF\xBB\xBFtitle\r\n\xEF\xBB\xBF" "desc\r\n");
    TextFile f;
    f.Assign("ad.msg");
    f.Reset();
    EXPECT_EQ(f.ReadLn(), "title");
    EXPECT_EQ(f.ReadLn(), mark + "desc");
    f.Close();
    f.Reset();  // a new read starts at the start again
    EXPECT_EQ(f.ReadLn(), "title");
    f.Close();
}

// One 8-bit line is kept as it stands and read as Windows-1252; every other
// line stays the file's own UTF-8 bytes, so the load costs no more memory.
TEST_F(FileTest, EightBitLineLeavesTheOthersAsTheyAre)
{
    WriteFile("mixed.txt", "Gr\xc3\xbc\xc3\x9f" "e\r\nna\xef" "ve \x80\r\n<!--0-->\n\xe2\x82\xac\r\n");
    TStringList l;
    l.LoadFromFile("mixed.txt");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Lines(), (QStringList{QString::fromUtf8("Grüße"), QString::fromUtf8("naïve €"), "<!--0-->",
                                      QString::fromUtf8("€")}));
    const bool eightBit[] = {false, true, false, false};
    const QByteArray stored[] = {"Gr\xc3\xbc\xc3\x9f" "e", "na\xef" "ve \x80", "<!--0-->", "\xe2\x82\xac"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.Is8Bit(i), eightBit[i]) << i;
        EXPECT_EQ(l.Bytes(i), stored[i]) << i;
    }
    EXPECT_EQ(l.IndexOf(QString::fromUtf8("naïve €")), 1);
    EXPECT_EQ(l.IndexOf(QString::fromUtf8("€")), 3);

    // Edits around the 8-bit line keep it.
    l.Insert(1, QStringLiteral("new"));
    l.Delete(0);
    l.Put(2, QString::fromUtf8("zwölf"));
    EXPECT_EQ(l.Lines(), (QStringList{"new", QString::fromUtf8("naïve €"), QString::fromUtf8("zwölf"),
                                      QString::fromUtf8("€")}));
    EXPECT_TRUE(l.Is8Bit(1));
}

// Strict UTF-8: what is not is read as Windows-1252.
TEST(DecodeText, OnlyStrictUtf8IsUtf8)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ascii", "plain", true},
        {"two bytes", "\xc3\xa9", true},
        {"three bytes", "\xe2\x82\xac", true},
        {"four bytes", "\xf0\x9f\x98\x80", true},
        {"highest", "\xf4\x8f\xbf\xbf", true},
        {"noncharacter", "\xef\xbf\xbe", true},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three", "\xe0\x80\xaf", false},
        {"overlong four", "\xf0\x80\x80\xaf", false},
        {"lone continuation", "\x80", false},
        {"cut short", "a\xe2\x82", false},
        {"F5", "\xf5\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(DecodeText(c.bytes), c.utf8 ? QString::fromUtf8(c.bytes) : DecodeWindows1252(c.bytes)) << c.name;
    }
    // A whole text drops a mark at its start only, 8-bit or not; a line keeps it.
    const QString mark(QChar(0xFEFF));
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "26\r\n\xEF\xBB\xBF"), "26\r\n" + mark);
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "caf\xe9"), QString::fromUtf8("café"));
    EXPECT_EQ(DecodeLine("\xEF\xBB\xBF" "26"), mark + "26");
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
    int code = 0;
    {
        FileSizeLimit limit(4);
        ASSERT_TRUE(limit.Active());
        try {
            WriteLinesAtomically("ads/a.msg", {"a long line that does not fit"});
        } catch (const EInOutError& e) {
            code = e.ErrorCode();
        }
    }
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

// The split works on 64-byte blocks: line ends, a CR LF and non-ASCII bytes
// on either side of a block edge, and lines longer than a block or a chunk,
// all against a byte-by-byte reading, with each of the block scans (the one
// this processor would not pick included).
static void CheckLinesAcrossBlockEdges()
{
    struct Line {
        QByteArray bytes;
        QByteArray end;
    };
    auto model = [](QByteArray b, std::vector<Line>& out) {
        qsizetype start = b.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        for (qsizetype i = start; i < b.size(); ++i) {
            if (b[i] != '\r' && b[i] != '\n')
                continue;
            const qsizetype end = (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ? i + 2 : i + 1;
            out.push_back({b.mid(start, i - start), b.mid(i, end - i)});
            start = end;
            i = end - 1;
        }
        if (start < b.size())
            out.push_back({b.mid(start), {}});
    };
    const QByteArray fills[] = {"x", "\xc3\xa9", "\xe9"};  // ASCII, UTF-8, 8-bit
    for (const char* end : {"\r\n", "\n", "\r"}) {
        for (qsizetype shift : {0, 1, 2, 3, 61, 62, 63, 64, 65}) {
            for (const QByteArray& fill : fills) {
                QByteArray text(shift, 'a');
                for (int len : {0, 1, 62, 63, 64, 65, 127, 128, 1100, 5000})
                    text += fill.repeated(len / fill.size()) + end;
                text += fill + "tail";
                std::vector<Line> lines;
                model(text, lines);
                TStringList l;
                l.SetText(text);
                ASSERT_EQ(l.Count(), static_cast<int>(lines.size())) << end << shift;
                for (int i = 0; i < l.Count(); ++i) {
                    const QByteArray& b = lines[static_cast<size_t>(i)].bytes;
                    const bool eightBit = !IsValidUtf8(b);
                    EXPECT_EQ(l.Bytes(i), b) << end << " shift " << shift << " line " << i;
                    EXPECT_EQ(l.Is8Bit(i), eightBit) << end << " shift " << shift << " line " << i;
                }
            }
        }
    }
    // A CR LF split by the edge of a block, of a run of blocks (1 KiB) and of
    // the text's last, short block.
    for (const char* start : {"", "\xEF\xBB\xBF"}) {
        for (qsizetype at : {62, 63, 64, 1022, 1023, 1024, 2047, 4095}) {
            for (const char* after : {"", "y", "\xe9"}) {
                const QByteArray text = start + QByteArray(at, 'x') + "\r\n" + after;
                std::vector<Line> lines;
                model(text, lines);
                TStringList l;
                l.SetText(text);
                ASSERT_EQ(l.Count(), static_cast<int>(lines.size())) << at << after;
                for (int i = 0; i < l.Count(); ++i)
                    EXPECT_EQ(l.Bytes(i), lines[static_cast<size_t>(i)].bytes) << at << " line " << i;
            }
        }
    }
}

TEST(StringList, LinesAcrossBlockEdges)
{
    struct BestScanAfter {
        ~BestScanAfter() { SetLineScan(LineScan::Best); }
    } restore;
    for (LineScan scan : {LineScan::Best, LineScan::Sse2, LineScan::Portable}) {
        SCOPED_TRACE(static_cast<int>(scan));
        SetLineScan(scan);
        CheckLinesAcrossBlockEdges();
    }
}
