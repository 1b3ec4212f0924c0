// The Ad-Manager and the listing of the ad folder.
#include "adtools/admanager.h"
#include "adtools/autopost.h"
#include "main/tarnmain.h"
#include "platform/fileops.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListView>
#include <QMap>
#include <QLineEdit>
#include <QTest>
#include <unistd.h>

namespace {
// Each line in UTF-8 followed by CRLF: {"a", "b"} gives "a\r\nb\r\n", the form the saves below are
// checked against.
QByteArray AdBytes(const QStringList& lines)
{
    QByteArray b;
    for (const QString& l : lines)
        b += l.toUtf8() + "\r\n";
    return b;
}

// Everything the Ad-Manager's operations may touch.
struct Snapshot {
    // Both lists' entries and selections, the six Ad-Manager and six main-window fields, and the
    // bytes of every file under the data folder. The defaulted == compares all of them, so a
    // single check shows that nothing changed.
    QStringList managerList, autopostList;
    int managerIndex, autopostIndex;
    QStringList managerFields, mainFields;
    QMap<QString, QByteArray> files;
    bool operator==(const Snapshot&) const = default;
};

// gtest prints a Snapshot with this when a check fails. Files show only as a count.
void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "manager " << s.managerList.join('|').toStdString() << " @" << s.managerIndex << ", autopost "
        << s.autopostList.join('|').toStdString() << " @" << s.autopostIndex << ", fields "
        << s.managerFields.join('|').toStdString() << ", main " << s.mainFields.join('|').toStdString() << ", "
        << s.files.size() << " files";
}
}  // namespace

// Sample data and forms for each test. Boxes are cleared, so only boxes the test itself causes are
// seen.
class AdManagerTest : public AppTest {
public:
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData();
        CreateForms();
        boxes.clear();
    }

    void Ad(const QString& name, const QStringList& lines) { WriteFile("ads/" + name, AdBytes(lines)); }

    // Name, title, description, URL, e-mail and section, the order SetFields takes.
    QStringList ManagerFields() const
    {
        return {Form12->Edit2->Text(), Form12->Edit7->Text(), Form12->Edit6->Text(),
                Form12->Edit5->Text(), Form12->Edit4->Text(), Form12->ComboBox1->Text()};
    }
    // Title, description, URL, e-mail, section, and the selected ad's name.
    QStringList MainFields() const
    {
        return {Form1->Edit1->Text(), Form1->Edit2->Text(),     Form1->Edit3->Text(),
                Form1->Edit4->Text(), Form1->ComboBox1->Text(), Form1->Edit6->Text()};
    }
    // Walks the whole data folder, hidden and system entries included, so a leftover temporary
    // file makes two snapshots differ.
    Snapshot Take() const
    {
        Snapshot s{Form12->ListBox1->Items().Lines(), Form4->ListBox1->Items().Lines(), Form12->ListBox1->ItemIndex(),
                   Form4->ListBox1->ItemIndex(), ManagerFields(), MainFields(), {}};
        QDirIterator it(dir->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            s.files[p] = f.readAll();
        }
        return s;
    }
    // The user picks an entry of the Ad-Manager's list.
    void UserSelects(int row)
    {
        // Changes the view's current index, as a click does, so the list's handling of a user's
        // choice runs.
        auto* view = static_cast<QListView*>(Form12->ListBox1->Widget());
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    void SetFields(const QStringList& f)
    {
        Form12->Edit2->SetText(f[0]);
        Form12->Edit7->SetText(f[1]);
        Form12->Edit6->SetText(f[2]);
        Form12->Edit5->SetText(f[3]);
        Form12->Edit4->SetText(f[4]);
        Form12->ComboBox1->SetText(f[5]);
    }
};

TEST_F(AdManagerTest, ListingShowsFilesOnlyInCaseBlindOrder)
{
    Remove("ads/standart.msg");
    Ad("b.msg", {"b"});
    Ad("A", {"no extension"});
    Ad("_under", {"u"});
    Ad("c.MSG", {"c"});
    Ad(".hidden", {"h"});
    Ad("sub/inner.msg", {"in a sub-folder"});
    // A temporary file of a save still being written must not appear in the listing.
    Ad(".b.msg.tarnfly-tmp-Ab12Cd", {"a half-written temporary"});
    // A link to a file is listed; a link to a folder, like the folder itself, is not.
    ASSERT_TRUE(QFile::link(Path("ads/b.msg"), Path("ads/link.msg")));
    ASSERT_TRUE(QFile::link(Path("ads/sub"), Path("ads/dirlink")));

    // Upper-cased code units decide: "." < letters < "_".
    const QStringList expected{".hidden", "A", "b.msg", "c.MSG", "link.msg", "_under"};
    // Upper-cased, "." is 0x2E, the letters 0x41–0x5A and "_" 0x5F, so ".HIDDEN" < "A" < "B.MSG" <
    // "C.MSG" < "LINK.MSG" < "_UNDER".
    EXPECT_EQ(FindFiles("ads"), expected);

    // The Autopost list starts stale, so its replacement can be seen.
    Form4->ListBox1->Items().Assign({"stale"});
    ListAdFolder(Form12->ListBox1, Form4->ListBox1);
    EXPECT_EQ(Form12->ListBox1->Items().Lines(), expected);
    EXPECT_EQ(Form4->ListBox1->Items().Lines(), expected);
    EXPECT_EQ(Form12->ListBox1->ItemIndex(), 0);
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), 0);

    // One list alone leaves the other as it is.
    Ad("d", {"d"});
    // Only the Autopost list is refilled, now with "d", giving 7 entries; the Ad-Manager's list
    // keeps its 6.
    ListAdFolder(nullptr, Form4->ListBox1);
    EXPECT_EQ(Form4->ListBox1->Items().Count(), 7);
    EXPECT_EQ(Form12->ListBox1->Items().Count(), 6);
}

TEST_F(AdManagerTest, EmptyOrMissingFolderListsNothing)
{
    // An empty folder and a missing one both empty the lists and clear the selection to -1,
    // without a box.
    for (const bool missing : {false, true}) {
        QDir(Path("ads")).removeRecursively();
        QDir().mkpath(Path(missing ? "elsewhere" : "ads"));
        Form12->ListBox1->Items().Assign({"old"});
        Form12->ListBox1->SetItemIndex(0);
        Form4->ListBox1->Items().Assign({"old"});
        Form4->ListBox1->SetItemIndex(0);
        ListAdFolder(Form12->ListBox1, Form4->ListBox1);
        for (TListBox* l : {Form12->ListBox1, Form4->ListBox1}) {
            EXPECT_EQ(l->Items().Count(), 0) << missing;
            EXPECT_EQ(l->ItemIndex(), -1) << missing;
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST(AdName, OnlyPlainFileNames)
{
    // Hidden names, spaces and "..." are plain. Empty, "." and "..", either slash and an embedded
    // NUL are not.
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {"shop.msg", true},   {"New", true},          {".hidden", true},   {"a b", true},     {"...", true},
        {"", false},          {".", false},           {"..", false},       {"a/b", false},    {"a\\b", false},
        {"../urls.txt", false}, {"/etc/passwd", false}, {QString("x") + QChar(0) + "y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name.toStdString();
}

TEST_F(AdManagerTest, OpeningLoadsTheFirstAdIntoBothWindows)
{
    Ad("Alpha", {"T", "D", "U", "E", "Personal"});
    Form12->Show();
    // The first entry is loaded into both windows. The main window's order is title through
    // section, then the ad's name.
    EXPECT_EQ(Form12->ListBox1->Items().Lines(), QStringList({"Alpha", "standart.msg"}));
    EXPECT_EQ(ManagerFields(), QStringList({"Alpha", "T", "D", "U", "E", "Personal"}));
    EXPECT_EQ(MainFields(), QStringList({"T", "D", "U", "E", "Personal", "Alpha"}));
    EXPECT_TRUE(boxes.empty());
    // The Autopost list is not the show step's business.
    EXPECT_EQ(Form4->ListBox1->Items().Count(), 0);

    // Showing a visible window neither lists nor loads.
    Ad("Aardvark", {"other"});
    // An edit made while the window is open survives a second show.
    Form12->Edit7->SetText("typed");
    Form12->SetVisible(true);
    EXPECT_EQ(Form12->ListBox1->Items().Count(), 2);
    EXPECT_EQ(Form12->Edit7->Text(), "typed");

    // Close keeps nothing: the next opening loads the first ad over the edits.
    Form12->Button1->Click();
    EXPECT_FALSE(Form12->Visible());
    Form12->Show();
    EXPECT_EQ(Form12->Edit2->Text(), "Aardvark");
    EXPECT_EQ(Form12->Edit7->Text(), "other");
    EXPECT_EQ(Form1->Edit6->Text(), "Aardvark");
}

TEST_F(AdManagerTest, OpeningOnAnEmptyOrMissingFolderIsQuiet)
{
    // Both folder states: no box, no entries, and neither window's fields change.
    for (const bool missing : {false, true}) {
        QDir(Path("ads")).removeRecursively();
        if (!missing)
            QDir().mkpath(Path("ads"));
        Form12->Edit7->SetText("kept");
        const QStringList main = MainFields();
        Form12->Show();
        EXPECT_TRUE(Form12->Visible());
        EXPECT_TRUE(boxes.empty()) << missing;
        EXPECT_EQ(Form12->ListBox1->Items().Count(), 0);
        EXPECT_EQ(Form12->Edit7->Text(), "kept");
        EXPECT_EQ(MainFields(), main);
        Form12->Hide();
    }
}

TEST_F(AdManagerTest, OpeningDuringARunChangesTheAdOfTheSitesToCome)
{
    // Starts a run, whose page first carries the sample ad's title.
    Form1->button2->Click();  // Start Submission
    ASSERT_TRUE(Form1->Run.SubmittingFlag);
    EXPECT_TRUE(QString::fromUtf8(ReadFile("bin/" + sitepage::OwnPageFileName())).contains("My title"));
    Ad("Alpha", {"Alpha title", "d", "http://alpha.example", "a@alpha.example", "Personal"});
    Form12->Show();
    // Virtual time to the next site's page, which must already use the ad the Ad-Manager loaded.
    Advance(10000);  // the next site's page
    const QString page = QString::fromUtf8(ReadFile("bin/" + sitepage::OwnPageFileName()));
    EXPECT_TRUE(page.contains("site 1 Alpha title http://alpha.example a@alpha.example Personal"))
        << page.toStdString();
}

TEST_F(AdManagerTest, LoadTakesFiveLinesWhateverTheFileHolds)
{
    const struct {
        QByteArray bytes;
        // Missing lines load empty, lines past the fifth are ignored, LF alone ends a line and
        // blanks are kept.
        QStringList fields;  // title, description, URL, e-mail, section
    } cases[] = {
        {"t\r\nd\r\nu\r\n", {"t", "d", "u", "", ""}},
        {"t\r\nd\r\nu\r\ne\r\nGovernment\r\n", {"t", "d", "u", "e", "Government"}},
        {"t\r\nd\r\nu\r\ne\r\ns\r\nsixth\r\nseventh\r\n", {"t", "d", "u", "e", "s"}},
        {"  t  \nd\nu\ne\ns", {"  t  ", "d", "u", "e", "s"}},  // LF ends, blanks kept, no last line end
        {"", {"", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        // A name starting with "." sorts first, so Show loads this file.
        WriteFile("ads/.hidden ad", c.bytes);  // hidden files are ads like any other
        Form12->Show();
        ASSERT_EQ(Form12->ListBox1->Items().Strings(0), ".hidden ad");
        EXPECT_EQ(ManagerFields(), QStringList{".hidden ad"} + c.fields) << c.bytes.toStdString();
        EXPECT_EQ(MainFields(), c.fields + QStringList{".hidden ad"}) << c.bytes.toStdString();
        Form12->Hide();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AdManagerTest, SelectingAnEntryLoadsIt)
{
    Ad("a", {"first"});
    Ad("b", {"second", "d2", "u2", "e2", "Education"});
    Form12->Show();
    Form12->Edit7->SetText("unsaved");
    UserSelects(1);
    EXPECT_EQ(ManagerFields(), QStringList({"b", "second", "d2", "u2", "e2", "Education"}));
    EXPECT_EQ(MainFields(), QStringList({"second", "d2", "u2", "e2", "Education", "b"}));

    // A file gone since the listing: the name shows, everything else stays.
    Remove("ads/a");
    UserSelects(0);
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"File not found."});
    EXPECT_EQ(ManagerFields(), QStringList({"a", "second", "d2", "u2", "e2", "Education"}));
    EXPECT_EQ(MainFields(), QStringList({"second", "d2", "u2", "e2", "Education", "b"}));
}

// When the default ad never reached the main window, the exit write keeps
// nothing made up, but an ad that the Ad-Manager did load there is kept.
TEST_F(AdManagerTest, LoadedAdIsKeptAtExitWhenTheDefaultAdNeverLoaded)
{
    const QStringList beta{"Beta title", "d", "http://beta.example", "b@beta.example", "Personal"};
    const struct {
        const char* name;
        bool fileGone;        // removed between the listing and the load
        QByteArray atExit;    // empty: no default ad written
    } cases[] = {
        {"loaded", false, AdBytes(beta)},
        {"load failed", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forms are rebuilt without standart.msg, so the main window never receives a default ad.
        DestroyForms();
        WriteSampleData();
        Remove("ads/standart.msg");
        Ad("Alpha", {"a"});
        Ad("Beta", beta);
        CreateForms();
        boxes.clear();
        // Lists only the Ad-Manager's list without showing it, so nothing is loaded before the
        // selection.
        ListAdFolder(Form12->ListBox1, nullptr);
        if (c.fileGone)
            Remove("ads/Beta");
        UserSelects(1);
        EXPECT_EQ(ErrorTexts(), c.fileGone ? std::vector<QString>{"File not found."} : std::vector<QString>{});
        // Destroying the forms runs the program's exit write of the default ad.
        DestroyForms();
        if (c.atExit.isEmpty())
            EXPECT_FALSE(Exists("ads/standart.msg"));
        else
            EXPECT_EQ(ReadFile("ads/standart.msg"), c.atExit);
    }
}

TEST_F(AdManagerTest, NewThenSaveWritesNew)
{
    Form12->Show();
    const QStringList main = MainFields();
    // New sets the name "New", empty fields and the first section.
    Form12->Button4->Click();
    EXPECT_EQ(ManagerFields(), QStringList({"New", "", "", "", "", "Business"}));
    EXPECT_EQ(MainFields(), main);  // nothing reaches the main window before a save
    EXPECT_FALSE(Exists("ads/New"));

    Form12->Button3->Click();
    EXPECT_TRUE(boxes.empty());
    // Four empty lines, then the section.
    EXPECT_EQ(ReadFile("ads/New"), QByteArray("\r\n\r\n\r\n\r\nBusiness\r\n"));
    EXPECT_EQ(Form12->ListBox1->Items().Lines(), QStringList({"New", "standart.msg"}));
    EXPECT_EQ(Form4->ListBox1->Items().Lines(), QStringList({"New", "standart.msg"}));
    EXPECT_EQ(MainFields(), QStringList({"", "", "", "", "Business", "New"}));
}

TEST_F(AdManagerTest, SaveLoadsTheSavedAd)
{
    Ad("a first", {"first"});
    Form12->Show();
    Form4->ListBox1->Items().Assign({"x", "y"});
    Form4->ListBox1->SetItemIndex(1);

    // A second ad under a new name, listed after the first one.
    SetFields({"my ad", "Title 2", "Desc 2", "http://two.example", "two@example.test", "typed section"});
    Form12->Button3->Click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFile("ads/my ad"),
              QByteArray("Title 2\r\nDesc 2\r\nhttp://two.example\r\ntwo@example.test\r\ntyped section\r\n"));
    EXPECT_EQ(ReadFile("ads/a first"), AdBytes({"first"}));
    const QStringList listing{"a first", "my ad", "standart.msg"};
    EXPECT_EQ(Form12->ListBox1->Items().Lines(), listing);
    // The saved ad becomes the selected entry, while the Autopost list is refilled with its
    // selection back at 0.
    EXPECT_EQ(Form12->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(ManagerFields(), QStringList({"my ad", "Title 2", "Desc 2", "http://two.example", "two@example.test",
                                            "typed section"}));
    EXPECT_EQ(MainFields(), QStringList({"Title 2", "Desc 2", "http://two.example", "two@example.test",
                                         "typed section", "my ad"}));
    EXPECT_EQ(Form4->ListBox1->Items().Lines(), listing);
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), 0);

    // Saving over an existing name replaces it without a question, extension
    // or not; the default ad is no exception.
    for (const QString name : {"a first", "standart.msg"}) {
        SetFields({name, "replaced", "", "", "", "Personal"});
        Form12->Button3->Click();
        EXPECT_EQ(ReadFile("ads/" + name), QByteArray("replaced\r\n\r\n\r\n\r\nPersonal\r\n"));
        EXPECT_EQ(Form12->ListBox1->Items().Lines(), listing);
        EXPECT_EQ(Form1->Edit6->Text(), name);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AdManagerTest, FailedSaveChangesNothing)
{
    Ad("a", {"first"});
    QDir().mkpath(Path("ads/folder"));
    Form12->Show();
    Form4->ListBox1->Items().Assign({"a", "standart.msg"});
    Form4->ListBox1->SetItemIndex(1);
    UserSelects(1);
    // Root can write a read-only file, so that case is skipped there.
    const bool root = ::geteuid() == 0;
    WriteFile("ads/locked", AdBytes({"locked"}));
    QFile::setPermissions(Path("ads/locked"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const struct {
        QString name;
        QString error;
        bool skip;
    } cases[] = {
        {"", "Invalid filename", false},
        {".", "Invalid filename", false},
        {"..", "Invalid filename", false},
        {"../urls.txt", "Invalid filename", false},
        {"folder/inner", "Invalid filename", false},
        {"folder\\inner", "Invalid filename", false},
        {QString("a") + QChar(0) + "b", "Invalid filename", false},
        {".a.tarnfly-tmp-abcdef", "Invalid filename", false},  // would be hidden from every listing
        {"folder", "File access denied", false},
        {"locked", "File access denied", root},  // root writes read-only files
    };
    // Each refused name must raise exactly its one error and leave the snapshot as it was.
    for (const auto& c : cases) {
        if (c.skip)
            continue;
        SetFields({c.name, "t", "d", "u", "e", "s"});
        const Snapshot before = Take();
        boxes.clear();
        Form12->Button3->Click();
        EXPECT_EQ(ErrorTexts(), std::vector<QString>{c.error + QString(".")}) << c.name.toStdString();
        EXPECT_EQ(Take(), before) << c.name.toStdString();
    }

    // No ad folder at all.
    QDir(Path("ads")).removeRecursively();
    SetFields({"a", "t", "d", "u", "e", "s"});
    const Snapshot before = Take();
    boxes.clear();
    Form12->Button3->Click();
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"Invalid filename."});
    EXPECT_EQ(Take(), before);
    EXPECT_FALSE(QFileInfo::exists(Path("ads")));
}

TEST_F(AdManagerTest, SaveFailingPartWayKeepsTheOldFile)
{
    Ad("a", {"old title", "old", "old", "old", "Business"});
    Form12->Show();
    // The title alone is 200 bytes plus CRLF, over the 64-byte cap, so the write fails part way
    // through.
    SetFields({"a", QString(200, 'x'), "d", "u", "e", "s"});
    const Snapshot before = Take();

    {
        // The cap is lifted at the end of the block, before the boxes and files are checked.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        Form12->Button3->Click();
    }

    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_TRUE(ErrorTexts()[0].startsWith("I/O error")) << ErrorTexts()[0].toStdString();
    EXPECT_EQ(Take(), before);  // old file whole, no temporary left, lists and fields as they were
}

TEST_F(AdManagerTest, DeleteRemovesTheSelectedEntry)
{
    Ad("a", {"first"});
    Ad("Standart.msg", {"capital"});
    Ad("zed", {"last"});
    Form12->Show();
    // The upper-cased forms of both "standart.msg" names are equal; the listing puts the capital
    // one first.
    const QStringList all{"a", "Standart.msg", "standart.msg", "zed"};
    ASSERT_EQ(Form12->ListBox1->Items().Lines(), all);

    // The default ad, exact case only, is never deleted: nothing at all happens.
    UserSelects(2);
    Form12->Edit7->SetText("edited");
    Snapshot before = Take();
    Form12->Button2->Click();
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(boxes.empty());

    // Another case is another file. The entry counts, not the Name field.
    UserSelects(1);
    Form12->Edit2->SetText("zed");
    Form4->ListBox1->Items().Assign({"x"});
    Form12->Button2->Click();
    EXPECT_FALSE(Exists("ads/Standart.msg"));
    EXPECT_TRUE(Exists("ads/zed"));
    const QStringList left{"a", "standart.msg", "zed"};
    EXPECT_EQ(Form12->ListBox1->Items().Lines(), left);
    EXPECT_EQ(Form4->ListBox1->Items().Lines(), left);
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), 0);
    // After a delete the first remaining ad is loaded into both windows.
    EXPECT_EQ(ManagerFields(), QStringList({"a", "first", "", "", "", ""}));
    EXPECT_EQ(Form1->Edit6->Text(), "a");
    EXPECT_TRUE(boxes.empty());

    // A read-only file is refused quietly and listed again.
    QFile::setPermissions(Path("ads/zed"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    UserSelects(2);
    Form12->Button2->Click();
    EXPECT_TRUE(Exists("ads/zed"));
    EXPECT_EQ(Form12->ListBox1->Items().Lines(), left);
    EXPECT_EQ(Form12->Edit2->Text(), "a");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AdManagerTest, DeletingTheLastAdIsQuiet)
{
    QDir(Path("ads")).removeRecursively();
    Ad("only", {"t", "d", "u", "e", "s"});
    Form12->Show();
    const QStringList main = MainFields();
    // The only ad goes, both lists empty, and the main window keeps its fields.
    Form12->Button2->Click();
    EXPECT_FALSE(Exists("ads/only"));
    EXPECT_EQ(Form12->ListBox1->Items().Count(), 0);
    EXPECT_EQ(Form4->ListBox1->Items().Count(), 0);
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(MainFields(), main);

    // Nothing selected: nothing to delete, nothing to say.
    const Snapshot before = Take();
    Form12->Button2->Click();
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AdManagerTest, WindowLayout)
{
    EXPECT_EQ(Form12->Caption(), "Ad-Manager");
    EXPECT_EQ(Form12->ClientWidth(), 437);
    EXPECT_EQ(Form12->ClientHeight(), 319);
    // The window has no close button in its title bar.
    EXPECT_FALSE(Form12->Handle()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Form12->GroupBox2->Caption(), "Advertisement");

    const struct {
        TControl* c;
        QString text;
        int x, y, w, h;
    } places[] = {
        {Form12->GroupBox2, "Advertisement", 128, 0, 305, 281},
        {Form12->Label4, "Advertisements", 0, 8, 121, 13},
        {Form12->ListBox1, "", 0, 24, 121, 193},
        {Form12->Button2, "Delete Advertisement", 0, 224, 121, 25},
        {Form12->Button4, "New Advertisement", 144, 248, 121, 25},
        {Form12->Button3, "Save Advertisement", 280, 248, 121, 25},
        {Form12->Button1, "Close Window", 296, 288, 137, 25},
        {Form12->Label3, "Name", 80, 24, 105, 13},
        {Form12->Edit2, "", 80, 40, 105, 21},
        {Form12->Edit7, "", 80, 72, 209, 21},
        {Form12->Edit6, "", 80, 96, 209, 21},
        {Form12->Edit5, "", 80, 120, 209, 21},
        {Form12->Edit4, "", 80, 144, 153, 21},
        {Form12->ComboBox1, "", 80, 168, 113, 21},
    };
    for (const auto& p : places) {
        EXPECT_EQ(QRect(p.c->Left(), p.c->Top(), p.c->Width(), p.c->Height()), QRect(p.x, p.y, p.w, p.h))
            << p.c->Name().toStdString();
        if (auto* b = dynamic_cast<TButton*>(p.c)) {
            EXPECT_EQ(b->Caption(), p.text);
        }
        if (auto* l = dynamic_cast<TLabel*>(p.c)) {
            EXPECT_EQ(l->Caption(), p.text);
            EXPECT_TRUE(l->Widget()->font().bold());
        }
    }
    // The five field labels line up at x = 8.
    for (TLabel* l : {Form12->Label9, Form12->Label8, Form12->Label7, Form12->Label6, Form12->Label5})
        EXPECT_EQ(l->Left(), 8) << l->Caption().toStdString();

    const QColor sky(166, 202, 240);
    for (TControl* c : std::initializer_list<TControl*>{Form12->ListBox1, Form12->Edit2, Form12->Edit7, Form12->Edit6,
                                                        Form12->Edit5, Form12->Edit4, Form12->ComboBox1})
        EXPECT_EQ(c->Widget()->palette().color(QPalette::Base), sky) << c->Name().toStdString();
    EXPECT_EQ(Form12->ComboBox1->Text(), "Business");
    EXPECT_EQ(Form12->ComboBox1->Items(), QStringList({"Business", "Computers", "Education", "Entertainment",
                                                      "Government", "Personal", "Miscellaneous"}));
    EXPECT_EQ(Form12->Edit7->Hint(), "Please enter the Title of your Ad into this box!");
    EXPECT_EQ(Form12->Edit6->Hint(), "You can enter the description of your Ad here!");
    EXPECT_EQ(Form12->Edit5->Hint(), "This is the internet address you want to promote!");
    EXPECT_EQ(Form12->Edit4->Hint(), "Please enter your email address into this box!");
    EXPECT_EQ(Form12->Edit2->Hint(), "");

    // Tab order: the fields, then the list and the buttons.
    const std::vector<TControl*> order{Form12->Edit2,    Form12->Edit7,   Form12->Edit6,   Form12->Edit5,
                                       Form12->Edit4,    Form12->ComboBox1, Form12->ListBox1, Form12->Button4,
                                       Form12->Button3,  Form12->Button2, Form12->Button1};
    // Follows Qt's focus chain from each control and skips widgets that take no focus, so each
    // step must land on the next control listed.
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget* next = order[i - 1]->Widget()->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        // A combo box's own line edit is part of it.
        if (next && next->parentWidget() == order[i - 1]->Widget())
            next = next->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i]->Widget()) << order[i - 1]->Name().toStdString();
    }
}

TEST_F(AdManagerTest, TypingLimits)
{
    const struct {
        TEdit* e;
        int kept;
    } cases[] = {{Form12->Edit7, 200}, {Form12->Edit6, 200}, {Form12->Edit4, 200}, {Form12->Edit5, 205},
                 {Form12->Edit2, 205}};
    for (const auto& c : cases) {
        c.e->SetText(QString());
        QTest::keyClicks(c.e->Line(), QString(205, 'x'));
        EXPECT_EQ(c.e->Text().size(), c.kept) << c.e->Name().toStdString();
        // A load is not bound by them.
        c.e->SetText(QString(300, 'y'));
        EXPECT_EQ(c.e->Text().size(), 300);
    }
}

// Writes a picture of the window when TARNFLY_SHOTS names a folder.
TEST_F(AdManagerTest, Screenshot)
{
    // Skipped unless TARNFLY_SHOTS names a folder; the picture of the shown window is saved there.
    const QString out = qEnvironmentVariable("TARNFLY_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TARNFLY_SHOTS to a folder to write screenshots";
    QDir().mkpath(out);
    Ad("Another ad", {"Cheap widgets", "The best widgets in town", "http://widgets.example", "sales@widgets.example",
                      "Business"});
    Form12->Show();
    Form12->Handle()->grab().save(out + "/admanager.png");
}
