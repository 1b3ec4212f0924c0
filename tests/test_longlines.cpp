// Very long lines in the data files: lists, fields and status rows show a
// prefix of them, the program keeps them whole, no key of the user's drops the
// hidden rest, and a run posts every site.
#include "adtools/admanager.h"
#include "main/tarnmain.h"
#include "platform/controls.h"
#include "tests/support/harness.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListView>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Longer than any control shows, short enough for a quick test.
const QString kLong = QStringLiteral("Long ") + QString(300000, QLatin1Char('x')) + QStringLiteral(" end");

// A control passes when what it shows is at most kShownTextChars long, longer than 1000 characters
// so it is a real prefix rather than a stub, and exactly the start of the whole text.
void ExpectShownPrefix(const QString& shown, const QString& whole, const char* what)
{
    EXPECT_LE(shown.size(), kShownTextChars) << what;
    EXPECT_GT(shown.size(), 1000) << what;
    EXPECT_TRUE(whole.startsWith(shown)) << what;
}

TEST(LongText, ControlsShowAPrefixAndKeepTheWholeText)
{
    QWidget parent;
    TEdit edit(&parent, QStringLiteral("Edit"));
    TComboBox combo(&parent, QStringLiteral("Combo"));
    TLabel label(&parent, QStringLiteral("Label"));
    TListView view(&parent, QStringLiteral("View"));
    view.AddColumn(QStringLiteral("Time"), 50);
    view.AddColumn(QStringLiteral("Site"), 50);

    // kLong is 5 + 300000 + 4 = 300009 characters, far more than any of these widgets may show.
    edit.SetText(kLong);
    combo.SetText(kLong);
    label.SetCaption(kLong);
    TListItem* row = view.Add();
    row->SetCaption(kLong);
    row->AddSubItem(kLong);

    ExpectShownPrefix(edit.Line()->text(), kLong, "edit");
    ExpectShownPrefix(static_cast<QComboBox*>(combo.Widget())->currentText(), kLong, "combo");
    ExpectShownPrefix(static_cast<QLabel*>(label.Widget())->text(), kLong, "label");
    ExpectShownPrefix(row->Item()->text(0), kLong, "row caption");
    ExpectShownPrefix(row->Item()->text(1), kLong, "row column");
    // The getters return the whole text that was stored, not the prefix the widget displays.
    EXPECT_EQ(edit.Text(), kLong);
    EXPECT_EQ(combo.Text(), kLong);
    EXPECT_EQ(label.Caption(), kLong);
    EXPECT_EQ(row->Caption(), kLong);
    EXPECT_EQ(row->SubItem(0), kLong);
    // Refilling the box's list keeps its text, still shown as a prefix.
    combo.SetItems({QStringLiteral("Business"), QStringLiteral("Personal")});
    ExpectShownPrefix(static_cast<QComboBox*>(combo.Widget())->currentText(), kLong, "refilled combo");
    EXPECT_EQ(combo.Text(), kLong);
    // A short sub-item set later replaces the prefix shown before it and is shown whole.
    row->SetSubItem(0, QStringLiteral("short"));
    EXPECT_EQ(row->Item()->text(1), QStringLiteral("short"));

    // Text that fits shows whole.
    edit.SetText(QStringLiteral("short"));
    EXPECT_EQ(edit.Line()->text(), QStringLiteral("short"));

    // A field the program made read-only stays so whatever its text; one
    // showing a prefix stays read-only until its text fits.
    edit.SetReadOnly(true);
    edit.SetText(kLong);
    edit.SetText(QStringLiteral("short"));
    // Traced: read-only set, then a long text, then a short one; the program's own flag keeps the
    // field read-only.
    EXPECT_TRUE(edit.Line()->isReadOnly());
    edit.SetText(kLong);
    edit.SetReadOnly(false);
    // Clearing the flag while a prefix is shown does not yet make the field editable. The next
    // text that fits, just below, does.
    EXPECT_TRUE(edit.Line()->isReadOnly());
    edit.SetText(QStringLiteral("short"));
    EXPECT_FALSE(edit.Line()->isReadOnly());
}

// The user's keys, as they reach a control.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};
using Strokes = std::vector<Stroke>;

// A control keeping a whole text behind what it shows, driven as the user
// drives it: keys go where the user's keys go.
class Subject {
public:
    virtual ~Subject() = default;
    // Set stands for the program writing the text, Get for the whole text kept behind the widget,
    // Shown for what the widget displays, and Press for the user's keys. The tests compare Get and
    // Shown before and after Press.
    virtual void Set(const QString& text) = 0;
    virtual QString Get() const = 0;
    virtual QString Shown() const = 0;
    virtual QString ToolTip() const = 0;
    virtual void Press(const Strokes& keys) = 0;

protected:
    // The keys go to one widget in order, each sent as a press followed by a release.
    static void Send(QWidget* w, const Strokes& keys)
    {
        for (const Stroke& k : keys)
            QTest::keyClick(w, k.key, k.mods);
    }
};

class EditSubject : public Subject {
public:
    // A maxLength of 0 leaves the typing limit unset. The hint is set so that the tooltip has to
    // carry the clipped-text note alongside it.
    explicit EditSubject(int maxLength) : edit_(&parent_, QStringLiteral("Edit"))
    {
        edit_.SetHint(QStringLiteral("Type here"));
        if (maxLength > 0)
            edit_.SetMaxLength(maxLength);
    }
    void Set(const QString& text) override { edit_.SetText(text); }
    QString Get() const override { return edit_.Text(); }
    QString Shown() const override { return edit_.Line()->text(); }
    QString ToolTip() const override { return edit_.Widget()->toolTip(); }
    // Press clicks into the line first, as the user would, and then sends the keys.
    void Press(const Strokes& keys) override
    {
        QTest::mouseClick(edit_.Line(), Qt::LeftButton);
        Send(edit_.Line(), keys);
    }

private:
    QWidget parent_;
    TEdit edit_;
};

class ComboSubject : public Subject {
public:
    ComboSubject() : combo_(&parent_, QStringLiteral("Combo"))
    {
        // The list holds items so that a Down key has somewhere to step to.
        combo_.SetItems({QStringLiteral("Business"), QStringLiteral("Computers"), QStringLiteral("Personal")});
    }
    void Set(const QString& text) override { combo_.SetText(text); }
    QString Get() const override { return combo_.Text(); }
    QString Shown() const override { return box()->currentText(); }
    QString ToolTip() const override { return box()->toolTip(); }
    // The keys go to the box's own line edit, which is where typing lands in an editable box.
    void Press(const Strokes& keys) override
    {
        QTest::mouseClick(box()->lineEdit(), Qt::LeftButton);
        Send(box()->lineEdit(), keys);
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(combo_.Widget()); }
    QWidget parent_;
    TComboBox combo_;
};

// A row of a list edited in place: F2 on the selected row opens its editor,
// Return closes it.
class RowSubject : public Subject {
public:
    // SetReadOnly(false) allows the row to be edited in place. The window is shown at a fixed size
    // so the row is on screen when F2 asks for its editor.
    RowSubject() : view_(&parent_, QStringLiteral("View"))
    {
        view_.AddColumn(QStringLiteral("Advert"), 100);
        view_.AddColumn(QStringLiteral("Time"), 90);
        view_.SetReadOnly(false);
        row_ = view_.Add();
        row_->AddSubItem(QStringLiteral("10:00:00 AM"));
        parent_.resize(300, 200);
        view_.SetBounds(0, 0, 300, 200);
        parent_.show();
    }
    void Set(const QString& text) override { row_->SetCaption(text); }
    QString Get() const override { return row_->Caption(); }
    QString Shown() const override { return row_->Item()->text(0); }
    QString ToolTip() const override { return row_->Item()->toolTip(0); }
    // Row 0 is selected first because F2 opens the editor of the selected row. If no editor opens,
    // the keys go to the tree itself, and the row must still come out unchanged.
    void Press(const Strokes& keys) override
    {
        view_.SetItemIndex(0);
        QTest::keyClick(view_.Tree(), Qt::Key_F2);
        auto* editor = view_.Tree()->viewport()->findChild<QLineEdit*>();
        Send(editor ? static_cast<QWidget*>(editor) : view_.Tree(), keys);
        if (editor) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();  // the editor commits by a queued call
        }
    }

private:
    QWidget parent_;
    TListView view_;
    TListItem* row_;
};

// Pairs a printable name with a factory, so each test instance builds a fresh control and no state
// carries over between instances.
struct SubjectKind {
    const char* name;
    std::function<std::unique_ptr<Subject>()> make;
};

// EditWithTypingLimit sets a limit of 200, far below the 5000 characters of kLongTitle, so the
// typing limit and the hidden rest meet in one control.
const SubjectKind kSubjects[] = {
    {"Edit", [] { return std::make_unique<EditSubject>(0); }},
    {"EditWithTypingLimit", [] { return std::make_unique<EditSubject>(200); }},
    {"ComboBox", [] { return std::make_unique<ComboSubject>(); }},
    {"RowEditedInPlace", [] { return std::make_unique<RowSubject>(); }},
};

struct KeyScript {
    const char* name;
    Strokes keys;
};

// Each script edits the text in a way that would change the whole text if applied to it; the tests
// expect neither the whole text nor the shown prefix to change. PasteAtTheEnd pastes the "pasted"
// that the test puts on the clipboard.
const KeyScript kScripts[] = {
    {"EndThenType", {{Qt::Key_End}, {Qt::Key_Z}}},
    {"BackspaceAtTheEnd", {{Qt::Key_End}, {Qt::Key_Backspace}}},
    {"DeleteAtTheStart", {{Qt::Key_Home}, {Qt::Key_Delete}}},
    {"SelectAllThenType", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_N}}},
    {"CutAll", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier}}},
    {"PasteAtTheEnd", {{Qt::Key_End}, {Qt::Key_V, Qt::ControlModifier}}},
    {"StepThroughTheList", {{Qt::Key_Down}}},
    {"UndoAfterTyping", {{Qt::Key_End}, {Qt::Key_Z}, {Qt::Key_Z, Qt::ControlModifier}}},
};

// Sums a text up by its length and its last 12 characters. kLongTitle gives 5000 characters,
// ending "ttENDTITLE12", so a failure shows whether the tail survived without printing thousands
// of characters.
std::string Describe(const QString& t)
{
    return std::to_string(t.size()) + " characters, ending \"" + t.right(12).toStdString() + "\"";
}

// Ends in a mark a lost tail would take with it.
const QString kLongTitle = QString(4990, QLatin1Char('t')) + QStringLiteral("ENDTITLE12");

// gtest prints test parameters through PrintTo. These overloads print just the name instead of the
// struct's raw bytes.
void PrintTo(const SubjectKind& k, std::ostream* os)
{
    *os << k.name;
}
void PrintTo(const KeyScript& k, std::ostream* os)
{
    *os << k.name;
}

class KeysOnAClippedText : public ::testing::TestWithParam<std::tuple<SubjectKind, KeyScript>> {};

TEST_P(KeysOnAClippedText, NeverLoseTheHiddenRest)
{
    const auto& [kind, script] = GetParam();
    std::unique_ptr<Subject> s = kind.make();
    // The clipboard is filled first so that PasteAtTheEnd has known text to paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    s->Set(kLongTitle);
    ExpectShownPrefix(s->Shown(), kLongTitle, kind.name);
    const QString shownBefore = s->Shown();
    // 4990 + 10 = 5000 characters, written with a thousands separator in the note.
    EXPECT_TRUE(s->ToolTip().contains(QStringLiteral("This text is 5,000 characters long; only the start is shown.")))
        << s->ToolTip().toStdString();

    s->Press(script.keys);

    // EXPECT_TRUE on == is used rather than EXPECT_EQ so that gtest does not print two
    // 5000-character texts; Describe's short summary goes in their place.
    EXPECT_TRUE(s->Get() == kLongTitle) << Describe(s->Get());
    EXPECT_TRUE(s->Shown() == shownBefore) << Describe(s->Shown());
}

// Every subject meets every script, giving 4 × 8 = 32 instances named like Edit_EndThenType.
INSTANTIATE_TEST_SUITE_P(Controls, KeysOnAClippedText,
                         ::testing::Combine(::testing::ValuesIn(kSubjects), ::testing::ValuesIn(kScripts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class TextThatFitsAgain : public ::testing::TestWithParam<SubjectKind> {};

// Once the program sets a text that fits, the user edits it again, and the
// control no longer says it shows only a start.
TEST_P(TextThatFitsAgain, TakesTheUsersKeys)
{
    std::unique_ptr<Subject> s = GetParam().make();
    s->Set(kLongTitle);
    s->Set(QStringLiteral("Short title"));
    EXPECT_FALSE(s->ToolTip().contains(QStringLiteral("characters long"))) << s->ToolTip().toStdString();

    // End then z appends at the true end of the text. "Short titlez" is 12 characters, well inside
    // the limit of 200.
    s->Press({{Qt::Key_End}, {Qt::Key_Z}});

    EXPECT_EQ(s->Get(), QStringLiteral("Short titlez"));
    EXPECT_EQ(s->Shown(), QStringLiteral("Short titlez"));
}

INSTANTIATE_TEST_SUITE_P(Controls, TextThatFitsAgain, ::testing::ValuesIn(kSubjects),
                         [](const auto& info) { return std::string(info.param.name); });

// A pick from the box's open list is a whole text of its own: it replaces the
// long one, and the box takes typing again.
TEST(LongText, APickFromTheOpenListReplacesAClippedText)
{
    QWidget parent;
    TComboBox combo(&parent, QStringLiteral("Combo"));
    combo.SetItems({QStringLiteral("Business"), QStringLiteral("Computers")});
    int changes = 0;
    // The handler is attached before SetText, so the single change counted covers both the
    // program's SetText and the pick.
    combo.OnChange = [&] { ++changes; };
    combo.SetText(kLongTitle);
    auto* box = static_cast<QComboBox*>(combo.Widget());

    // The popup is opened and driven through its view, the way a user picks with the keyboard; the
    // keys land on "Computers", as the checks expect.
    box->showPopup();
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.Text().toStdString(), "Computers");
    EXPECT_EQ(box->currentText().toStdString(), "Computers");
    // An empty tooltip shows that the clipped-text note left together with the long text.
    EXPECT_TRUE(box->toolTip().isEmpty()) << box->toolTip().toStdString();
    // The typed character is appended, so the box no longer holds its text back from the user.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("!"));
    EXPECT_TRUE(combo.Text().endsWith(QLatin1Char('!'))) << combo.Text().toStdString();
}

// A turn of the wheel over a box showing a prefix leaves its text alone.
TEST(LongText, TheWheelDoesNotStepAClippedBox)
{
    QWidget parent;
    TComboBox combo(&parent, QStringLiteral("Combo"));
    combo.SetItems({QStringLiteral("Business"), QStringLiteral("Computers")});
    combo.SetText(kLongTitle);
    auto* box = static_cast<QComboBox*>(combo.Widget());
    // Three wheel notches, down, up and down, are sent straight to the box. In Qt an angle delta
    // of 120 is one notch.
    for (int delta : {-120, 120, -120}) {
        QWheelEvent turn(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &turn);
    }
    EXPECT_TRUE(combo.Text() == kLongTitle) << Describe(combo.Text());
}

TEST(LongText, TheNoteCountsCharactersAndKeepsTheHint)
{
    QWidget parent;
    TEdit edit(&parent, QStringLiteral("Edit"));
    edit.SetHint(QStringLiteral("Please enter the Title of your Ad into this box!"));
    // A character outside the basic plane is one character, two UTF-16 units.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString text;
    // 2500 copies make a QString of 5000 UTF-16 units, yet the note must say 2,500, because it
    // counts characters rather than units.
    for (int i = 0; i < 2500; ++i)
        text += smile;
    edit.SetText(text);
    // Hint() still returns only the hint that was set, while the tooltip joins the hint and the
    // note.
    EXPECT_EQ(edit.Hint(), QStringLiteral("Please enter the Title of your Ad into this box!"));
    const QString tip = edit.Widget()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Please enter the Title of your Ad into this box!"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("This text is 2,500 characters long; only the start is shown.")))
        << tip.toStdString();
    edit.SetText(QStringLiteral("fits"));
    EXPECT_EQ(edit.Hint(), QStringLiteral("Please enter the Title of your Ad into this box!"));
    EXPECT_FALSE(edit.Widget()->toolTip().contains(QStringLiteral("characters long")));
    EXPECT_TRUE(edit.Widget()->toolTip().contains(QStringLiteral("Please enter the Title")));
}

// This fixture has no SetUp of its own: each test writes its data files first and then creates the
// forms.
class LongLineTest : public AppTest {};

TEST_F(LongLineTest, ListsFieldsAndRowsShowAPrefixAndTheRunPostsEverySite)
{
    WriteSampleData(3);
    // Three sites, with the middle one, index 1, set to kLong. The files use CRLF line ends.
    const QByteArray names = "Site 0\r\n" + kLong.toUtf8() + "\r\nSite 2\r\n";
    WriteFile(QStringLiteral("data.txt"), names);
    // Each site's value follows its <!--n--> marker line. Site 1's value holds kLong followed by
    // AAAA.
    WriteFile(QStringLiteral("values.txt"), "<!--0-->\r\n<p>AAAA</p>\r\n<!--1-->\r\n<p>" + kLong.toUtf8() +
                                                " AAAA</p>\r\n<!--2-->\r\n<p>AAAA</p>\r\n<!--3-->\r\n");
    WriteFile(QStringLiteral("ads/standart.msg"),
              "My title\r\n" + kLong.toUtf8() + "\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n");
    CreateForms();
    TForm1* f = Form1;
    // Boxes left over from startup are cleared, so the empty check at the end sees only what the
    // run raised.
    boxes.clear();

    // The site list and the site field.
    auto* list = static_cast<QListView*>(f->ListBox2->Widget());
    ExpectShownPrefix(list->model()->index(1, 0).data().toString(), kLong, "site list");
    EXPECT_EQ(f->ListBox2->Items().Strings(1), kLong);
    // Moving the scroll bar to 1 brings site 1 into the site field.
    f->ScrollBar1->SetPosition(1);
    ExpectShownPrefix(f->Edit5->Line()->text(), kLong, "site field");
    EXPECT_EQ(f->Edit5->Text(), kLong);
    ExpectShownPrefix(f->Edit2->Line()->text(), kLong, "description field");

    // After Start and 10000 of harness time there are two rows, so the run has reached site 1, the
    // long one.
    f->button2->Click();
    Advance(10000);
    ASSERT_EQ(f->ListView1->Count(), 2);
    TListItem* row = f->ListView1->Item(1);
    EXPECT_EQ(row->SubItem(0), kLong);
    ExpectShownPrefix(row->Item()->text(1), kLong, "status row");
    EXPECT_EQ(f->Label12->Caption(), QStringLiteral("Currently submitting Ad: ") + kLong);
    ExpectShownPrefix(static_cast<QLabel*>(f->Label12->Widget())->text(),
                      QStringLiteral("Currently submitting Ad: ") + kLong, "submitting label");
    // The page holds the long line whole.
    EXPECT_EQ(ReadFile(QStringLiteral("bin/") + sitepage::OwnPageFileName()),
              "<p>" + kLong.toUtf8() + " My title</p>\r\n");

    // Site 1's page came out with AAAA replaced by the ad's title: <p>, kLong, " My title</p>". A
    // further 20000 of harness time finishes all three sites.
    Advance(20000);
    ASSERT_EQ(f->ListView1->Count(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f->ListView1->Item(r)->SubItem(1), QStringLiteral("Done")) << r;
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Submission completed successfully!"));
    // One navigation per site, three in all.
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), 3);
    EXPECT_TRUE(boxes.empty());

    // The files are read after the forms are gone, so anything the program writes back on closing
    // has already been written.
    DestroyForms();
    EXPECT_EQ(ReadFile(QStringLiteral("data.txt")), names) << "the data file is never changed";
    EXPECT_EQ(ReadFile(QStringLiteral("ads/standart.msg")),
              "My title\r\n" + kLong.toUtf8() + "\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n")
        << "the default ad's long line is written back whole";
}

// An ad with a title longer than the field shows: the user's keys in the
// main window's title field leave it whole, and Start posts all of it.
TEST_F(LongLineTest, KeysInAClippedTitleFieldKeepTheAdWhole)
{
    WriteSampleData(1);
    // The ad's title is the 5000-character kLongTitle, so the main window's title field can show
    // only its start.
    WriteFile(QStringLiteral("ads/Long"), kLongTitle.toUtf8() + "\r\nd\r\nhttp://u.example\r\ne@x.example\r\nComputers\r\n");
    CreateForms();
    TForm1* f = Form1;
    Form12->Show();
    ASSERT_EQ(f->Edit1->Text(), kLongTitle);
    EXPECT_EQ(Form12->Edit7->Text(), kLongTitle);
    Form12->Button1->Click();
    boxes.clear();

    QLineEdit* title = f->Edit1->Line();
    QTest::mouseClick(title, Qt::LeftButton);
    // End followed by Z in the clipped field must leave the ad's title untouched.
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral("Z"));
    EXPECT_EQ(f->Edit1->Text(), kLongTitle);

    f->button2->Click();
    Advance(10000);
    ASSERT_EQ(f->ListView1->Count(), 1);
    const QByteArray page = ReadFile(QStringLiteral("bin/") + sitepage::OwnPageFileName());
    // The page must begin with site 0's text and the whole title, end mark included. On failure
    // the message gives the page size and its last 60 bytes rather than the whole page.
    EXPECT_TRUE(page.startsWith("<p>site 0 " + kLongTitle.toUtf8() + " "))
        << page.size() << " bytes, ending " << page.right(60).toStdString();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
