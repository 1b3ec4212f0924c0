// The site page builder: cutting a site's block, filling the placeholders,
// writing the page and pointing the hidden browser at it.
#include "main/sitepage.h"
#include "main/tarnmain.h"
#include "platform/sysutils.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Reads each literal as UTF-8, so cases with non-ASCII text keep their characters.
QStringList Lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

// ---- CutBlock

struct CutCase {
    const char* name;
    QStringList db;
    int site;
    // The lines expected in the page after the call, also when the call throws.
    QStringList page;
    std::optional<int> failsWith = {};  // "List index out of bounds (n)"
};

// A plain parameterized test; CutBlock needs no window.
class CutBlockTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutBlockTest, CopiesTheSitesLines)
{
    const CutCase& c = GetParam();
    QStringList page;
    // With failsWith set, the call must throw EListError with that number. The page is compared
    // either way, so lines copied before the throw count too.
    if (c.failsWith) {
        try {
            sitepage::CutBlock(c.db, c.site, page);
            FAIL() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(*c.failsWith));
        }
    } else {
        sitepage::CutBlock(c.db, c.site, page);
    }
    EXPECT_EQ(page, c.page);
}

// CutBlock copies the lines after each line that reads exactly "<!--site-->", up to a line that
// reads exactly "<!--site+1-->"; other markers are copied as text. In StartMarkerInsideBlock, the
// first copy takes a, <!--0--> and b, and the inner marker starts a second copy that takes b
// again. When no closing marker follows, the copy reads one line past the end and throws with the
// line count: NoClosingMarker has four lines and fails with 4.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CutBlockTest,
    ::testing::Values(
        CutCase{"Site0", Lines({"head", "<!--0-->", "a0", "b0", "<!--1-->", "a1", "<!--2-->"}), 0, Lines({"a0", "b0"})},
        CutCase{"Site1", Lines({"<!--0-->", "a0", "<!--1-->", "a1", "<!--2-->", "tail"}), 1, Lines({"a1"})},
        CutCase{"Site10NotSite1",
                Lines({"<!--1-->", "one", "<!--2-->", "<!--10-->", "ten", "<!--11-->"}), 10, Lines({"ten"})},
        CutCase{"LeadingZeroIsNoMarker", Lines({"<!--010-->", "x", "<!--11-->"}), 10, {}},
        CutCase{"BlanksAndCaseMatter",
                Lines({"<!-- 3-->", "a", "<!--3--> ", "b", " <!--3-->", "c", "<!--4-->"}), 3, {}},
        CutCase{"OneLine", Lines({"<!--5-->", "only", "<!--6-->"}), 5, Lines({"only"})},
        CutCase{"LinesTakenWhole", Lines({"<!--0-->", "  x  ", "", "\t", "<!--1-->"}), 0,
                Lines({"  x  ", "", "\t"})},
        // Empty block: the closing marker is not copied and the copy stops there.
        CutCase{"EmptyBlock", Lines({"<!--0-->", "<!--1-->", "next", "<!--1-->"}), 0, {}},
        CutCase{"OtherMarkersCopied",
                Lines({"<!--1-->", "<!--0-->", "<!--3-->", "x", "<!--2-->"}), 1, Lines({"<!--0-->", "<!--3-->", "x"})},
        CutCase{"StartMarkerTwice",
                Lines({"<!--0-->", "a", "<!--1-->", "mid", "<!--0-->", "b", "<!--1-->"}), 0, Lines({"a", "b"})},
        // The inner start marker is copied and starts a second copy of the rest.
        CutCase{"StartMarkerInsideBlock", Lines({"<!--0-->", "a", "<!--0-->", "b", "<!--1-->"}), 0,
                Lines({"a", "<!--0-->", "b", "b"})},
        CutCase{"NoStartMarker", Lines({"<!--0-->", "a", "<!--1-->"}), 7, {}},
        CutCase{"EmptyDatabase", {}, 0, {}},
        CutCase{"LastLineIsStartMarker", Lines({"x", "<!--1-->", "y", "<!--2-->", "<!--4-->"}), 4, {}, 5},
        CutCase{"NoClosingMarker", Lines({"<!--2-->", "a", "b", "<!--4-->"}), 2, Lines({"a", "b", "<!--4-->"}), 4},
        CutCase{"ClosingMarkerOnlyBefore", Lines({"<!--1-->", "<!--0-->", "a"}), 0, Lines({"a"}), 3},
        CutCase{"NonAsciiLines", Lines({"<!--0-->", "Grüße – ☃", "<!--1-->"}), 0, Lines({"Grüße – ☃"})}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// The highest int site: its closing marker's number, 2147483648, lies past the int range, yet the
// copy must stop there after one line.
TEST(CutBlock, HighestSiteNumberNeedsNoOverflow)
{
    const QStringList db = Lines({"<!--2147483647-->", "x", "<!--2147483648-->"});
    QStringList page;
    sitepage::CutBlock(db, 2147483647, page);
    EXPECT_EQ(page, Lines({"x"}));
}

// ---- FillLine

struct FillCase {
    const char* name;
    const char* line;
    std::array<const char*, 4> values;  // title, URL, e-mail, section
    const char* expected;
};

class FillLineTest : public ::testing::TestWithParam<FillCase> {};

// FillLine replaces the first AAAA, BBBB, CCCC and DDDD of the template with the title, URL,
// e-mail and section; inserted text is never searched again.
TEST_P(FillLineTest, ReplacesFirstPlaceholdersOfTheTemplate)
{
    const FillCase& c = GetParam();
    std::array<QString, 4> values;
    for (size_t i = 0; i < 4; ++i)
        values[i] = QString::fromUtf8(c.values[i]);
    EXPECT_EQ(sitepage::FillLine(QString::fromUtf8(c.line), values), QString::fromUtf8(c.expected));
}

// One-letter values make each replacement easy to see in the expected text.
const std::array<const char*, 4> kAd{"T", "U", "E", "S"};

// In EightAs, only the first AAAA of "AAAAAAAA" is replaced, giving "TAAAA". In
// JoinedWithValueIsNone, "AAAABBB" with title "B" becomes "BBBB", and that BBBB is left alone
// because the template itself held only BBB.
INSTANTIATE_TEST_SUITE_P(
    Lines, FillLineTest,
    ::testing::Values(
        FillCase{"AllFour", "<i>AAAA|BBBB|CCCC|DDDD</i>", kAd, "<i>T|U|E|S</i>"},
        FillCase{"ReverseOrder", "DDDD CCCC BBBB AAAA", kAd, "S E U T"},
        FillCase{"NoPlaceholder", "<p>plain</p>", kAd, "<p>plain</p>"},
        FillCase{"EmptyLine", "", kAd, ""},
        FillCase{"CaseSensitive", "aaaa AAA BbBB", kAd, "aaaa AAA BbBB"},
        FillCase{"FirstOnly", "CCCC CCCC", kAd, "E CCCC"},
        FillCase{"EightAs", "AAAAAAAA", kAd, "TAAAA"},
        FillCase{"EmptyValueRemoves", "to=CCCC;", {"T", "U", "", "S"}, "to=;"},
        FillCase{"LongerValues", "AAAA", {"a much longer title", "", "", ""}, "a much longer title"},
        // Inserted values are never searched again.
        FillCase{"TitleHoldsLaterPlaceholder", "AAAA BBBB", {"xBBBBy", "U", "E", "S"}, "xBBBBy U"},
        FillCase{"TitleHoldsEmailPlaceholder", "AAAA CCCC", {"CCCC", "U", "E", "S"}, "CCCC E"},
        FillCase{"UrlHoldsEarlierPlaceholder", "BBBB AAAA", {"T", "AAAA", "E", "S"}, "AAAA T"},
        // Only placeholders the template itself holds count.
        FillCase{"JoinedByRemovalIsNone", "CCAAAACC", {"", "U", "E", "S"}, "CCCC"},
        FillCase{"JoinedWithValueIsNone", "AAAABBB", {"B", "U", "E", "S"}, "BBBB"},
        FillCase{"NonAscii", "AAAA DDDD", {"Grüße ☃", "U", "E", "Café"}, "Grüße ☃ Café"}),
    [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

// Escapes the characters that end an attribute value or start markup. An & is escaped even when it
// already starts an entity, so "&amp;" becomes "&amp;amp;"; non-ASCII text is left as it is.
TEST(EscapeHtml, EscapesWhatEndsValuesOrStartsMarkup)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {R"(say "hi")", "say &quot;hi&quot;"},
        {"it's", "it&#39;s"},
        {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
        {"a & b", "a &amp; b"},
        {"&amp;", "&amp;amp;"},
        {"Grüße", "Grüße"},
    };
    // The input goes into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(sitepage::EscapeHtml(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Escapes for a quoted or template string inside a script element. Backslash, both quotes,
// backtick and every $ get a backslash, "</" becomes "<\/" and "<!--" starts with \x3C, so the
// value ends neither the string nor the element. Line breaks and U+2028/U+2029 become escapes,
// while & and plain markup stay as they are.
TEST(EscapeScriptString, KeepsTheValueOneStringInsideItsElement)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain & <b>", "plain & <b>"},
        {R"x(say "hi")x", R"x(say \"hi\")x"},
        {"it's", R"x(it\'s)x"},
        {"a`b", R"x(a\`b)x"},
        {"Price ${7*6} and ${nosuchvar}", R"x(Price \${7*6} and \${nosuchvar})x"},
        {"$5, $$", R"x(\$5, \$\$)x"},
        {R"x(C:\dir)x", R"x(C:\\dir)x"},
        {"</script><script>x()", R"x(<\/script><script>x())x"},
        {"<!-- x", R"x(\x3C!-- x)x"},
        {"one\r\ntwo\nthree", R"x(one\r\ntwo\nthree)x"},
        {"a\u2028b\u2029c", R"x(a\u2028b\u2029c)x"},
        {"Grüße", "Grüße"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sitepage::EscapeScriptString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// ---- FillPage: each value escaped for where its placeholder stands

struct PageCase {
    const char* name;
    // The page lines before filling; filled holds them afterwards.
    QStringList page;
    QStringList filled;
};

class FillPageTest : public ::testing::TestWithParam<PageCase> {};

// FillPage escapes each value for where its placeholder stands: inside a script element's content
// a value gets the script-string escape, anywhere else, attributes and event handlers included,
// the HTML escape. The title holds characters that each escape changes.
TEST_P(FillPageTest, EscapesByWhereThePlaceholderStands)
{
    const PageCase& c = GetParam();
    // FillPage changes the list in place, so a copy is filled.
    QStringList page = c.page;
    // title, URL, e-mail, section
    sitepage::FillPage(page, {QStringLiteral("A \"b\" & 'c' </x>"), QStringLiteral("u?a=1&b=2"), QStringLiteral("e"),
                              QStringLiteral("s")});
    EXPECT_EQ(page, c.filled);
}

// The shared title after EscapeHtml.
const char* const kHtmlTitle = "A &quot;b&quot; &amp; &#39;c&#39; &lt;/x&gt;";
// The same title after EscapeScriptString: & stays and </ gets a backslash.
const char* const kScriptTitle = R"x(A \"b\" & \'c\' <\/x>)x";

// Builds an expected line by putting an escaped title where %T stands.
QString Sub(const char* pattern, const char* title)
{
    return QString::fromUtf8(pattern).replace(QStringLiteral("%T"), QString::fromUtf8(title));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FillPageTest,
    ::testing::Values(
        PageCase{"Attribute", Lines({R"x(<input value="AAAA">)x"}), {Sub(R"x(<input value="%T">)x", kHtmlTitle)}},
        PageCase{"ScriptString", Lines({R"x(<script>var t="AAAA", u='BBBB';</script>)x"}),
                 {Sub(R"x(<script>var t="%T", u='u?a=1&b=2';</script>)x", kScriptTitle)}},
        PageCase{"ScriptOverLines", Lines({"<script type=\"text/javascript\">", "var t = \"AAAA\";", "</script>",
                                           "<p>AAAA</p>"}),
                 {QStringLiteral("<script type=\"text/javascript\">"), Sub("var t = \"%T\";", kScriptTitle),
                  QStringLiteral("</script>"), Sub("<p>%T</p>", kHtmlTitle)}},
        PageCase{"AfterScriptEnds", Lines({R"x(<script>f("AAAA")</script><b>BBBB</b>)x"}),
                 {Sub(R"x(<script>f("%T")</script><b>u?a=1&amp;b=2</b>)x", kScriptTitle)}},
        PageCase{"UpperCaseElement", Lines({R"x(<SCRIPT>t="AAAA"</Script >x="BBBB")x"}),
                 {Sub(R"x(<SCRIPT>t="%T"</Script >x="u?a=1&amp;b=2")x", kScriptTitle)}},
        PageCase{"ScriptSourceAttribute", Lines({R"x(<script src="x.js?t=AAAA"></script>)x"}),
                 {Sub(R"x(<script src="x.js?t=%T"></script>)x", kHtmlTitle)}},
        PageCase{"QuotedGreaterThanInTag", Lines({R"x(<script data-x="a>b">t="AAAA"</script>)x"}),
                 {Sub(R"x(<script data-x="a>b">t="%T"</script>)x", kScriptTitle)}},
        PageCase{"OtherElementsAreNotScripts", Lines({R"x(<scripts>AAAA</scripts><noscript>BBBB</noscript>)x"}),
                 {Sub(R"x(<scripts>%T</scripts><noscript>u?a=1&amp;b=2</noscript>)x", kHtmlTitle)}},
        PageCase{"ScriptInsideCommentIsText", Lines({"<!-- <script> -->", "<p>AAAA</p>"}),
                 {QStringLiteral("<!-- <script> -->"), Sub("<p>%T</p>", kHtmlTitle)}},
        PageCase{"MarkupInScriptDoesNotEndIt", Lines({R"x(<script>s="<b>"; t="AAAA"</script>)x"}),
                 {Sub(R"x(<script>s="<b>"; t="%T"</script>)x", kScriptTitle)}},
        PageCase{"EventAttributeStaysHtml", Lines({R"x(<body onload="go('AAAA')">)x"}),
                 {Sub(R"x(<body onload="go('%T')">)x", kHtmlTitle)}}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

// ---- Cutting through the index made at load

TEST(MarkerIndex, FindsMarkersAndNothingElse)
{
    // MarkerNumber reads a raw line and returns the number when the line is exactly "<!--", digits
    // and "-->", and -1 otherwise. That excludes a leading zero (except 0 alone), a sign, a blank
    // and a byte-order mark. Numbers past the int range still parse, but nineteen nines, larger
    // than the largest qint64, give -1.
    const struct {
        const char* line;
        qint64 number;
    } cases[] = {
        {"<!--0-->", 0},          {"<!--12-->", 12},       {"<!--2147483648-->", 2147483648LL},
        {"<!--012-->", -1},       {"<!---1-->", -1},       {"<!-- 1-->", -1},
        {"<!--1 -->", -1},        {"<!--1--> ", -1},       {"<!---->", -1},
        {"<!--+1-->", -1},        {"<!--1a-->", -1},       {"\xEF\xBB\xBF<!--1-->", -1},
        {"<!--999999999999999999-->", 999999999999999999LL}, {"<!--9999999999999999999-->", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sitepage::MarkerNumber(QByteArrayView(c.line)), c.number) << c.line;
}

// Uses the harness only for its files; no window is created.
class ScriptFileTest : public AppTest {};

TEST_F(ScriptFileTest, BlocksFromAFileWithMarkAndEightBitLines)
{
    // A byte-order mark before the first marker, an 8-bit line in a block and
    // a marker that only looks like one after a mark inside the file.
    WriteFile("values.txt", "\xEF\xBB\xBF<!--0-->\r\ncaf\xe9\r\n<!--1-->\r\none\r\n\xEF\xBB\xBF<!--2-->\r\ntwo\r\n<!--2-->\r\n");
    TStringList db;
    // LoadFromFile drops the mark at the start of the file, as marker 0 is found on the first
    // line, and the 8-bit line comes out as "café".
    db.LoadFromFile("values.txt");
    sitepage::MarkerIndex index;
    // Build records the line of each marker in the loaded list; IsFor tells whether the index
    // still belongs to that list.
    index.Build(db);
    ASSERT_TRUE(index.IsFor(db));
    QStringList page;
    sitepage::CutBlock(db, index, 0, page);
    EXPECT_EQ(page, QStringList{QString::fromUtf8("café")});
    page.clear();
    sitepage::CutBlock(db, index, 1, page);
    // The mark inside the file stays a U+FEFF character, so that line is not marker 2. It is
    // copied into block 1, which ends at the real <!--2-->.
    EXPECT_EQ(page, (QStringList{"one", QString(QChar(0xFEFF)) + "<!--2-->", "two"}));

    // Once the list has grown by a line, the index no longer counts as made for it, even though
    // the new line is a marker.
    db.Add(QStringLiteral("<!--3-->"));
    EXPECT_FALSE(index.IsFor(db));
}

TEST_F(ScriptFileTest, IndexMadeWhileLoadingEqualsOneMadeAfter)
{
    // Markers behind every kind of line end, out of order, repeated, at the
    // end without a line end, and lines that only look like markers.
    WriteFile("values.txt", "\xEF\xBB\xBF<!--0-->\r\na\r<!--2-->\nb\r\n<!--1-->\r\r\n<!--0-->\n<!--999999999999999999-->\n"
                            "<!--9999999999999999999-->\n<!--3--> \n<!--01-->\n\xE9<!--4-->\r\n<!--2-->");
    TStringList db;
    sitepage::MarkerIndex loaded, after;
    // Load reads the file into db and builds the index in the same pass; Build then indexes the
    // loaded list again for comparison.
    loaded.Load(db, "values.txt");
    after.Build(db);
    ASSERT_TRUE(loaded.IsFor(db));
    // The list indices of one marker's entries, in order.
    auto lines = [](const sitepage::MarkerIndex& index, qint64 number) {
        std::vector<int> out;
        for (const auto& e : index.Lines(number))
            out.push_back(e.line);
        return out;
    };
    // CR LF, a lone CR and a lone LF each end a line, so "<!--1-->\r\r\n" is index 4 followed by
    // an empty index 5. Marker 2 is found at index 2 and on the last line, index 12, which has no
    // line end. "<!--3--> " with its trailing blank and the line led by an 8-bit byte give no
    // entry for 3 and 4.
    const std::vector<std::pair<qint64, std::vector<int>>> expected{
        {0, {0, 6}}, {1, {4}}, {2, {2, 12}}, {3, {}}, {4, {}}, {999999999999999999LL, {7}}};
    for (const auto& [number, at] : expected) {
        EXPECT_EQ(lines(loaded, number), at) << number;
        EXPECT_EQ(lines(after, number), at) << number;
    }

    // A load that fails leaves the index for no list.
    EXPECT_THROW(loaded.Load(db, "missing.txt"), EFOpenError);
    EXPECT_FALSE(loaded.IsFor(db));
}

// ---- The build through the main window

class SitePageTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Every site page test starts from three sites of sample data; Start then replaces
        // values.txt.
        WriteSampleData(3);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        // Puts the page process id back to 0, as the tests that set one also do after use.
        sitepage::SetPageProcessId(0);
    }

    void Start(const QByteArray& values)
    {
        // The database must be on disk before CreateForms, which loads it.
        WriteFile(QStringLiteral("values.txt"), values);
        CreateForms();
        ASSERT_NE(Form1, nullptr);
    }

    void SetAd(const QString& title, const QString& url, const QString& email, const QString& section)
    {
        // Edit1 holds the title, Edit3 the URL, Edit4 the e-mail and ComboBox1 the section: the
        // four values filled into the placeholders.
        Form1->Edit1->SetText(title);
        Form1->Edit3->SetText(url);
        Form1->Edit4->SetText(email);
        Form1->ComboBox1->SetText(section);
    }

    QByteArray Page() const { return ReadFile(QStringLiteral("bin/") + sitepage::OwnPageFileName()); }
    QString PagePath() const { return Path(QStringLiteral("bin/") + sitepage::OwnPageFileName()); }
};

// A header line before any marker, site 0 with all four placeholders inside attribute values, an
// empty site 1, and site 2 with one paragraph closed by <!--3-->. Sites 4 and up have no start
// marker.
const QByteArray kValues =
    "<!-- script database -->\r\n"
    "<!--0-->\r\n"
    "<form action=\"http://site0.example/add\">\r\n"
    "<input name=\"t\" value=\"AAAA\"><input name=\"u\" value=\"BBBB\">\r\n"
    "<input name=\"e\" value=\"CCCC\"><input name=\"s\" value=\"DDDD\">\r\n"
    "</form>\r\n"
    "<!--1-->\r\n"
    "<!--2-->\r\n"
    "<p>AAAA</p>\r\n"
    "<!--3-->\r\n";

TEST_F(SitePageTest, WritesTheFilledPageAndNavigatesToIt)
{
    Start(kValues);
    SetAd(QStringLiteral("Big \"sale\" & <b>more</b>"), QStringLiteral("http://www.mysite.example/?a=1&b=2"),
          QStringLiteral("me@mysite.example"), QString::fromUtf8("Café's"));
    const int before = Form1->WebBrowser2->NavigationCount();

    // Builds site 0's page from the loaded database and the ad fields.
    Form1->BuildSitePage(0);

    // Lines end in CR LF. Every value stands in an attribute, so each is HTML-escaped, and the é
    // is written as UTF-8.
    EXPECT_EQ(Page(), QByteArray("<form action=\"http://site0.example/add\">\r\n"
                                 "<input name=\"t\" value=\"Big &quot;sale&quot; &amp; &lt;b&gt;more&lt;/b&gt;\">"
                                 "<input name=\"u\" value=\"http://www.mysite.example/?a=1&amp;b=2\">\r\n"
                                 "<input name=\"e\" value=\"me@mysite.example\"><input name=\"s\" value=\"Caf\xC3\xA9&#39;s\">\r\n"
                                 "</form>\r\n"));
    EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), before + 1);
    EXPECT_EQ(Form1->WebBrowser2->LastNavigated(), PagePath());
    // ListBox6 holds the page lines during a build and is empty again after a good one.
    EXPECT_EQ(Form1->ListBox6->Items().Count(), 0);
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(SitePageTest, SameAdGivesTheSamePageAndAnEditReachesTheNextBuild)
{
    Start(kValues);
    SetAd("T1", "U1", "E1", "S1");
    Form1->BuildSitePage(2);
    const QByteArray first = Page();
    EXPECT_EQ(first, QByteArray("<p>T1</p>\r\n"));
    Form1->BuildSitePage(2);
    // Building twice with the same ad gives byte-equal pages.
    EXPECT_EQ(Page(), first);

    Form1->Edit1->SetText(QStringLiteral("T2"));
    // An edited title is read at the next build.
    Form1->BuildSitePage(2);
    EXPECT_EQ(Page(), QByteArray("<p>T2</p>\r\n"));
}

TEST_F(SitePageTest, ScriptPlaceholderGetsAScriptStringAndAnEditedDatabaseIsCutAsItIs)
{
    Start(kValues);
    SetAd(QStringLiteral("Big \"sale\" & more"), "U", "E", "S");
    Form1->BuildSitePage(2);
    EXPECT_EQ(Page(), QByteArray("<p>Big &quot;sale&quot; &amp; more</p>\r\n"));

    // New lines in the list reach the next build, as the file's did.
    Form1->ListBox5->Items().Assign(
        Lines({"<!--2-->", "<script>var t=\"AAAA\";</script>", "<p>AAAA</p>", "<!--3-->"}));
    Form1->BuildSitePage(2);
    // The same title gets the script escape inside the script and the HTML escape in the
    // paragraph.
    EXPECT_EQ(Page(), QByteArray("<script>var t=\"Big \\\"sale\\\" & more\";</script>\r\n"
                                 "<p>Big &quot;sale&quot; &amp; more</p>\r\n"));
}

TEST_F(SitePageTest, EmptyBlockWritesAnEmptyPageAndStillNavigates)
{
    Start(kValues);
    Form1->BuildSitePage(2);  // a page with content to be replaced
    ASSERT_FALSE(Page().isEmpty());
    const int before = Form1->WebBrowser2->NavigationCount();
    // Site 1's block is empty: the file is rewritten with no bytes and is still navigated to.
    Form1->BuildSitePage(1);
    EXPECT_TRUE(QFileInfo::exists(PagePath()));
    EXPECT_EQ(Page(), QByteArray());
    EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), before + 1);
}

TEST_F(SitePageTest, SiteWithoutStartMarkerFailsAndKeepsThePreviousPage)
{
    Start(kValues);
    // Site 4 is the first number without a start marker, and 7 lies further off.
    for (int site : {4, 7}) {
        Form1->BuildSitePage(2);
        const QByteArray previous = Page();
        ASSERT_FALSE(previous.isEmpty());
        const int before = Form1->WebBrowser2->NavigationCount();
        try {
            Form1->BuildSitePage(site);
            FAIL() << "no error for site " << site;
        } catch (const Exception& e) {
            // Networks count from 1 and markers from 0, so site 4 reads Network 5 and "<!--4-->".
            EXPECT_EQ(e.Message(), QStringLiteral("The script database (values.txt) has no block for Network %1: "
                                                  "no line reads \"<!--%2-->\".")
                                       .arg(site + 1)
                                       .arg(site));
        }
        // The failed build leaves the last page and the navigation count as they were, with no
        // lines in ListBox6.
        EXPECT_EQ(Page(), previous) << site;
        EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), before) << site;
        EXPECT_EQ(Form1->ListBox6->Items().Count(), 0) << site;
    }
}

TEST_F(SitePageTest, MissingClosingMarkerFailsWithTheLineCountAndKeepsThePreviousPage)
{
    // 5 lines; site 1's block runs to the end.
    Start("<!--0-->\r\nzero\r\n<!--1-->\r\none AAAA\r\ntwo\r\n");
    // Site 0 ends at <!--1-->, so its page is the single line "zero".
    Form1->BuildSitePage(0);
    const QByteArray previous = Page();
    ASSERT_EQ(previous, QByteArray("zero\r\n"));
    const int before = Form1->WebBrowser2->NavigationCount();

    try {
        // Site 1 copies "one AAAA" and "two", then reads index 5 of a five-line list and throws.
        Form1->BuildSitePage(1);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
    }
    EXPECT_EQ(Page(), previous);
    EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), before);
    // ListBox6 keeps the two lines copied before the throw, still unfilled.
    EXPECT_EQ(Form1->ListBox6->Items().Lines(), Lines({"one AAAA", "two"}));

    // The next build starts from an empty page list.
    Form1->BuildSitePage(0);
    EXPECT_EQ(Page(), previous);
    EXPECT_EQ(Form1->ListBox6->Items().Count(), 0);
}

TEST_F(SitePageTest, PageThatCannotBeCreatedFailsWithoutNavigating)
{
    Start(kValues);
    ASSERT_TRUE(QDir().mkpath(PagePath()));  // a folder where the page should go
    const int before = Form1->WebBrowser2->NavigationCount();
    try {
        Form1->BuildSitePage(2);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        // The message names the path and gives the system's text for EISDIR.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Cannot create file \"%1\". %2").arg(PagePath(), SysErrorMessage(EISDIR)));
    }
    EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), before);
}

// Whatever else stands under the page's name is neither written through nor
// waited on: the build fails as one whose page cannot be created.
TEST_F(SitePageTest, PageNameTakenByALinkOrAFifoIsNotWrittenThrough)
{
    Start(kValues);
    // Encoded for the POSIX calls below.
    const QByteArray page = QFile::encodeName(PagePath());
    const QByteArray target = QFile::encodeName(Path(QStringLiteral("target.txt")));
    // The FIFO case's read end, kept open until its check and then closed.
    int reader = -1;
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"link to a file", [&] { ASSERT_EQ(::symlink(target.constData(), page.constData()), 0); }},
        {"link to nothing",
         [&] {
             ::unlink(target.constData());
             ASSERT_EQ(::symlink(target.constData(), page.constData()), 0);
         }},
        {"FIFO without a reader", [&] { ASSERT_EQ(::mkfifo(page.constData(), 0600), 0); }},
        {"FIFO with a reader",
         [&] {
             ASSERT_EQ(::mkfifo(page.constData(), 0600), 0);
             // O_NONBLOCK lets the open return at once, with no writer present.
             reader = ::open(page.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(page.constData());
        // Rewritten in every case, since "link to nothing" deletes the target.
        WriteFile(QStringLiteral("target.txt"), "keep\r\n");
        c.make();
        const int before = Form1->WebBrowser2->NavigationCount();
        try {
            Form1->BuildSitePage(2);
            // ADD_FAILURE rather than FAIL, so the loop still runs its other cases.
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& e) {
            // Links and FIFOs alike fail with the same "Not a regular file" text.
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot create file \"%1\". Not a regular file").arg(PagePath()));
        }
        EXPECT_EQ(Form1->WebBrowser2->NavigationCount(), before);
        if (c.name == std::string_view("link to nothing"))
            EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("target.txt")))) << "no file made through the link";
        else
            EXPECT_EQ(ReadFile(QStringLiteral("target.txt")), QByteArray("keep\r\n"));
        if (reader >= 0) {
            char b;
            EXPECT_LE(::read(reader, &b, 1), 0) << "nothing was written into the FIFO";
            ::close(std::exchange(reader, -1));
        }
    }
    // With the name free again, the page is written as before.
    ::unlink(page.constData());
    Form1->BuildSitePage(2);
    EXPECT_FALSE(Page().isEmpty());
}

TEST_F(SitePageTest, UnwritableProgramFolderUsesTheUsersOwnFolder)
{
    Start(kValues);
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    // Kept so the variable can be put back exactly as it was, set or unset.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // XDG_DATA_HOME points into the test folder, so the user data folder that Qt returns lies
    // there.
    qputenv("XDG_DATA_HOME", Path(QStringLiteral("home/.local/share")).toLocal8Bit());
    // Read after the variable is set, so this is the folder the build is expected to use.
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString programFolder = Path(QStringLiteral("bin/"));
    QStringList asked;
    // The check reports every folder as unwritable and records what it was asked.
    sitepage::SetFolderWritableCheck([&](const QString& folder) {
        asked << folder;
        return false;
    });

    SetAd("T", "U", "E", "S");
    Form1->BuildSitePage(2);

    // The hook and the variable are restored before any ASSERT, since a failing ASSERT returns
    // early and would leave them set.
    sitepage::SetFolderWritableCheck({});
    if (hadXdg)
        qputenv("XDG_DATA_HOME", oldXdg);
    else
        qunsetenv("XDG_DATA_HOME");

    // Only the program folder is checked; the user's folder is used without asking.
    EXPECT_EQ(asked, QStringList{programFolder});
    ASSERT_TRUE(userFolder.startsWith(Path(QStringLiteral("home/.local/share/"))));
    const QString page = userFolder + QStringLiteral("/") + sitepage::OwnPageFileName();
    EXPECT_EQ(Form1->WebBrowser2->LastNavigated(), page);
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<p>T</p>\r\n"));
    // No page is written to the program folder.
    EXPECT_FALSE(Exists(QStringLiteral("bin/") + sitepage::OwnPageFileName()));

    // Writable, or gone (the write then names it in its error): the program folder stays.
    EXPECT_EQ(sitepage::PageFolder(programFolder), programFolder);
    const QString gone = Path(QStringLiteral("gone/"));
    EXPECT_EQ(sitepage::PageFolder(gone), gone);
}

// ---- one page file for each running copy

// A process id no process has: the tests' child, once it has ended, and one
// past the largest id the kernel hands out.
qint64 EndedChildPid()
{
    // Runs the "true" command and waits for it to finish, returning its id, or -1 when it cannot
    // start.
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    if (!p.waitForStarted())
        return -1;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

TEST_F(SitePageTest, TwoCopiesWriteAndLoadPagesOfTheirOwn)
{
    Start(kValues);
    SetAd("First copy", "U", "E", "S");
    Form1->BuildSitePage(2);
    const QString first = PagePath();
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("sss-%1.html").arg(::getpid()));

    // Another copy of the program, running, in the same program folder.
    sitepage::SetPageProcessId(::getppid());
    SetAd("Second copy", "U", "E", "S");
    Form1->BuildSitePage(2);
    const QString second = PagePath();
    const QByteArray secondPage = Page();
    sitepage::SetPageProcessId(0);

    EXPECT_NE(first, second);
    EXPECT_EQ(Form1->WebBrowser2->LastNavigated(), second);
    EXPECT_EQ(secondPage, QByteArray("<p>Second copy</p>\r\n"));
    EXPECT_EQ(ReadFile(QStringLiteral("bin/") + QFileInfo(first).fileName()), QByteArray("<p>First copy</p>\r\n"));
}

TEST_F(SitePageTest, PagesOfEndedCopiesGoAtTheFirstBuildAndTheOwnPageAtExit)
{
    const qint64 ended = EndedChildPid();
    ASSERT_GT(ended, 0);
    const qint64 pastLargest = 4194305;  // the kernel's pid_max is at most 2^22
    // The page name of the parent process, which is running, so its page must stay.
    const QString live = sitepage::PageFileName(::getppid());
    // Names close to the page pattern that are not pages: a leading zero, other extensions,
    // another prefix, a doubled dash, no digits and an id too long to read. None of them may be
    // removed.
    const QStringList kept{live,
                           QStringLiteral("sss.html"),
                           QStringLiteral("sss-0%1.html").arg(ended),
                           QStringLiteral("sss-%1.html.bak").arg(ended),
                           QStringLiteral("sss-%1.htm").arg(ended),
                           QStringLiteral("xsss-%1.html").arg(ended),
                           QStringLiteral("sss--%1.html").arg(ended),
                           QStringLiteral("sss-x.html"),
                           QStringLiteral("sss-99999999999.html"),
                           QStringLiteral("notes.txt")};
    // Pages of processes that are not running: the ended child and an id past the largest.
    const QStringList stale{sitepage::PageFileName(ended), sitepage::PageFileName(pastLargest)};
    for (const QString& name : kept + stale)
        WriteFile(QStringLiteral("bin/") + name, "old");
    // A folder and a link by a page's name are not pages.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin/sss-4194306.html"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("bin/notes.txt")), Path(QStringLiteral("bin/sss-4194307.html"))));

    // The window is created after the files exist, yet nothing is removed before the first build.
    Start(kValues);
    for (const QString& name : stale)
        EXPECT_TRUE(Exists(QStringLiteral("bin/") + name)) << "nothing goes before the first build";
    Form1->BuildSitePage(2);

    for (const QString& name : stale)
        EXPECT_FALSE(Exists(QStringLiteral("bin/") + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(ReadFile(QStringLiteral("bin/") + name), QByteArray("old")) << name.toStdString();
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("bin/sss-4194306.html"))).isDir());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("bin/sss-4194307.html"))).isSymLink());
    ASSERT_TRUE(QFileInfo::exists(PagePath()));

    // Tearing down the forms removes this process's page only.
    DestroyForms();
    EXPECT_FALSE(QFileInfo::exists(PagePath())) << "the own page goes at exit";
    EXPECT_EQ(ReadFile(QStringLiteral("bin/") + live), QByteArray("old")) << "a running copy's page stays";
}

TEST(PageFiles, NameHoldsTheProcessId)
{
    EXPECT_EQ(sitepage::PageFileName(4242), QStringLiteral("sss-4242.html"));
    // PagePid takes the id back out of a page name and gives -1 for names PageFileName does not
    // make: 0, leading zeros, another case or extension, a sign or blank, and ids past the int
    // range.
    EXPECT_EQ(sitepage::PagePid(u"sss-4242.html"), 4242);
    for (const char16_t* other : {u"sss.html", u"sss-0.html", u"sss-042.html", u"sss-42.htm", u"sss-42.html~",
                                   u"sss-+42.html", u"sss- 42.html", u"Sss-42.html", u"sss-12345678901.html", u"sss-2147483648.html"})
        EXPECT_EQ(sitepage::PagePid(other), -1) << QString::fromUtf16(other).toStdString();
    EXPECT_EQ(sitepage::OwnPageFileName(), sitepage::PageFileName(::getpid()));
}

// EngineStartProblem returns a non-empty text when the engine would refuse to start. Running as
// root, that happens unless the sandbox is turned off through QTWEBENGINE_DISABLE_SANDBOX or a
// --no-sandbox flag; otherwise every case starts.
TEST(WebBrowser, RefusesToStartAsRootWithItsSandboxOn)
{
    const QByteArray oldSandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const bool hadSandbox = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray oldFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool hadFlags = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    // Decides the expected result of the first two cases.
    const bool root = ::geteuid() == 0;

    const struct {
        const char* sandboxVar;  // nullptr: unset
        const char* flags;
        bool refused;
    } cases[] = {
        {nullptr, "", root},
        {nullptr, "--disable-gpu", root},
        {nullptr, "--disable-gpu --no-sandbox", false},
        {"1", "", false},
    };
    for (const auto& c : cases) {
        if (c.sandboxVar)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", c.sandboxVar);
        else
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        // Set even when empty, so each case sees only its own flags.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.flags);
        EXPECT_EQ(!TWebBrowser::EngineStartProblem().isEmpty(), c.refused) << c.flags;
    }

    // Both variables are put back as they were, set or unset.
    if (hadSandbox)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", oldSandbox);
    else
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (hadFlags)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", oldFlags);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

TEST(WebBrowser, WithoutEngineRecordsNavigations)
{
    // A browser without an engine still passes each Navigate to OnNavigate and counts it; the
    // window tests read these counts.
    TWebBrowser b;
    QStringList seen;
    b.OnNavigate = [&](const QString& p) { seen << p; };
    // A path with a blank and a # is passed on unchanged.
    b.Navigate(QStringLiteral("/tmp/a b#c.html"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("/tmp/a b#c.html")});
    EXPECT_EQ(b.LastNavigated(), QStringLiteral("/tmp/a b#c.html"));
    EXPECT_EQ(b.NavigationCount(), 1);
    // Page is null when there is no engine.
    EXPECT_EQ(b.Page(), nullptr);
}

}  // namespace
