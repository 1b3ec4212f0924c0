// Edits: the typing limit binds pasted text as it binds typed text.
#include "main/tarnmain.h"
#include "platform/controls.h"
#include "tests/support/harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <vector>

namespace {

// An edit with the typing limit 10 holding `text` as the program set it, the
// cursor at `cursor` and `selected` characters selected from there.
QLineEdit* Prepare(TEdit& edit, const QString& text, int cursor, int selected)
{
    // The limit is set before the text, so the TypingLimit cases can show that text set by the
    // program keeps all its characters past the limit, as kOver with its 15 characters does.
    edit.SetMaxLength(10);
    edit.SetText(text);
    QLineEdit* line = edit.Line();
    line->setCursorPosition(cursor);
    // setSelection takes a start and a length, so this selects forward from the cursor. For
    // example, cursor 1 with 2 selected in "12345" selects "23". With a zero count the cursor
    // stays where it was put.
    if (selected > 0)
        line->setSelection(cursor, selected);
    return line;
}

struct PasteCase {
    const char* name;
    QString before;
    int cursor;
    int selected;  // characters selected from the cursor on
    QString pasted;
    QString after;
    int cursorAfter;
};

// Each PasteCase row becomes one test, named by the row's name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
class PasteLimit : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteLimit, InsertsWhatFits)
{
    const PasteCase& c = GetParam();
    QWidget parent;
    TEdit edit(&parent, QStringLiteral("Edit"));
    // The room left is 10 minus the characters kept outside the selection. In
    // InTheMiddleKeepsTheTail, "12345" leaves room for 5, so only "abcde" goes in and the cursor
    // ends at 2 + 5 = 7. In OverASelection, "23" is replaced, leaving room for 7, so "1abcdefg45"
    // results with the cursor at 1 + 7 = 8.
    QLineEdit* line = Prepare(edit, c.before, c.cursor, c.selected);
    int changes = 0;
    // OnChange is hooked only after Prepare, so the program's own SetText is not counted and only
    // the paste can bump the counter.
    edit.OnChange = [&] { ++changes; };
    QGuiApplication::clipboard()->setText(c.pasted);

    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(edit.Text(), c.after);
    EXPECT_EQ(line->cursorPosition(), c.cursorAfter);
    // Exactly one change when the paste altered the text and none when it inserted nothing. In
    // SameCharactersAsTheText the text still grows from 4 to 10, so one change is expected.
    EXPECT_EQ(changes, c.after == c.before ? 0 : 1);
    // Typing at the limit still stops.
    if (edit.Text().size() == 10) {
        QTest::keyClicks(line, QStringLiteral("z"));
        EXPECT_EQ(edit.Text(), c.after);
    }
}

// NoHalfCharacter leaves one UTF-16 unit of room after "123456789", so the pair does not go in and
// nothing from the paste is inserted. WholeCharacterThatFits leaves two units, so the pair fills
// the field to 10 and the trailing "x" is dropped.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units

INSTANTIATE_TEST_SUITE_P(
    Pastes, PasteLimit,
    ::testing::Values(PasteCase{"FitsWhole", "abc", 3, 0, "def", "abcdef", 6},
                      PasteCase{"IntoEmptyCutAtLimit", "", 0, 0, "abcdefghijklmno", "abcdefghij", 10},
                      PasteCase{"InTheMiddleKeepsTheTail", "12345", 2, 0, "abcdefgh", "12abcde345", 7},
                      PasteCase{"OverASelection", "12345", 1, 2, "abcdefghij", "1abcdefg45", 8},
                      PasteCase{"SameCharactersAsTheText", "aaaa", 0, 0, "aaaaaaaaaa", "aaaaaaaaaa", 6},
                      PasteCase{"FullFieldTakesNothing", "0123456789", 4, 0, "x", "0123456789", 4},
                      PasteCase{"NoHalfCharacter", "123456789", 9, 0, kSmile + "x", "123456789", 9},
                      PasteCase{"WholeCharacterThatFits", "12345678", 8, 0, kSmile + "x", "12345678" + kSmile, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The typing limit binds what the user adds, never what the program set: a
// field over its limit takes deletions, not insertions.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

struct LimitCase {
    const char* name;
    QString before;  // set by the program
    int cursor;
    int selected;  // characters selected from the cursor on
    std::vector<Stroke> keys;
    QString after;
};

// gtest calls this to print a parameter, so failures name the case rather than dumping the
// struct's bytes.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypingLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TypingLimit, BindsTheUsersInsertionsOnly)
{
    const LimitCase& c = GetParam();
    QWidget parent;
    TEdit edit(&parent, QStringLiteral("Edit"));
    QLineEdit* line = Prepare(edit, c.before, c.cursor, c.selected);

    // The strokes are sent one at a time, in order, as key clicks on the underlying QLineEdit.
    for (const Stroke& k : c.keys)
        QTest::keyClick(line, k.key, k.mods);

    // Both the wrapper's Text and the QLineEdit's own text must agree. Converting to std::string
    // makes gtest print them as readable text on failure.
    EXPECT_EQ(edit.Text().toStdString(), c.after.toStdString());
    EXPECT_EQ(line->text().toStdString(), c.after.toStdString());
}

const Stroke kType{Qt::Key_Z};
const Stroke kBackspace{Qt::Key_Backspace};
const Stroke kDelete{Qt::Key_Delete};
const Stroke kUndo{Qt::Key_Z, Qt::ControlModifier};
const Stroke kRedo{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
const Stroke kCut{Qt::Key_X, Qt::ControlModifier};
const QString kOver = QStringLiteral("abcdefghijklmno");  // 15, limit 10

// Worked rows: UnderTheLimitTakesUpToIt types four z's after 8 characters and only two fit.
// DeletedBelowTheLimitTakesUpToIt backspaces 15 characters down to 9, so one z fits and the second
// is refused. OverTheLimitTakesACut removes the selected "cde" from position 2, leaving 12
// characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypingLimit,
    ::testing::Values(
        LimitCase{"UnderTheLimitTakesUpToIt", "12345678", 8, 0, {kType, kType, kType, kType}, "12345678zz"},
        LimitCase{"AtTheLimitRefusesAnInsertion", "0123456789", 5, 0, {kType}, "0123456789"},
        LimitCase{"AtTheLimitTakesABackspace", "0123456789", 10, 0, {kBackspace, kType}, "012345678z"},
        LimitCase{"OverTheLimitRefusesAnInsertion", kOver, 15, 0, {kType}, kOver},
        LimitCase{"OverTheLimitRefusesAnInsertionInTheMiddle", kOver, 3, 0, {kType}, kOver},
        LimitCase{"OverTheLimitTakesABackspace", kOver, 15, 0, {kBackspace}, "abcdefghijklmn"},
        LimitCase{"OverTheLimitTakesADelete", kOver, 0, 0, {kDelete}, "bcdefghijklmno"},
        LimitCase{"OverTheLimitRefusesAnInsertionAfterADeletion", kOver, 15, 0, {kBackspace, kType}, "abcdefghijklmn"},
        LimitCase{"OverTheLimitRefusesTypingOverASelection", kOver, 2, 3, {kType}, kOver},
        LimitCase{"OverTheLimitTakesACut", kOver, 2, 3, {kCut}, "abfghijklmno"},
        LimitCase{"DeletedDownToTheLimitRefusesAnInsertion", kOver, 15, 0, {kBackspace, kBackspace, kBackspace, kBackspace,
                                                                            kBackspace, kType}, "abcdefghij"},
        LimitCase{"DeletedBelowTheLimitTakesUpToIt", kOver, 15, 0, {kBackspace, kBackspace, kBackspace, kBackspace,
                                                                    kBackspace, kBackspace, kType, kType}, "abcdefghiz"},
        LimitCase{"UndoBringsBackTheProgramsTextButNoInsertion", kOver, 15, 0, {kBackspace, kUndo, kType}, kOver},
        LimitCase{"RedoBringsBackADeletionButNoInsertion", kOver, 15, 0, {kBackspace, kUndo, kRedo, kType},
                  "abcdefghijklmn"}),
    [](const auto& info) { return std::string(info.param.name); });

class PasteIntoAdField : public AppTest {};

TEST_F(PasteIntoAdField, LongPasteFillsTheFieldToItsLimit)
{
    WriteSampleData();
    CreateForms();
    Advance(5000);
    // Each of these three fields gets a 300-character paste and keeps only the first 200.
    for (TEdit* e : {Form1->Edit1, Form1->Edit2, Form1->Edit4}) {
        e->SetText(QString());
        QGuiApplication::clipboard()->setText(QString(300, 'p'));
        QTest::keyClick(e->Line(), Qt::Key_V, Qt::ControlModifier);
        // The field's name is streamed into the failure message so a mismatch shows which field
        // failed.
        EXPECT_EQ(e->Text(), QString(200, 'p')) << e->Name().toStdString();
    }
    // The address field has no limit.
    Form1->Edit3->SetText(QString());
    // The clipboard still holds the 300-character text the loop set last.
    QTest::keyClick(Form1->Edit3->Line(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Form1->Edit3->Text(), QString(300, 'p'));
}

}  // namespace

// A main menu owns its bar until a form takes it; from then on the form's
// window does. Either way the bar goes exactly once, whichever of menu and
// form goes first.
TEST(MainMenuBar, OwnedBeforeAndAfterAFormTakesIt)
{
    {
        auto menu = std::make_unique<TMainMenu>(QStringLiteral("Loose"));
        menu->Add(QStringLiteral("File1"), QStringLiteral("&File"))->Add(QStringLiteral("Exit1"), QStringLiteral("&Exit"));
        menu->Build();
        // The QPointer becomes null when the QMenuBar is destroyed, so the test can see the
        // deletion without touching a dangling pointer.
        const QPointer<QMenuBar> bar = menu->Bar();
        // This menu was never given to a form, so destroying it must take the bar with it.
        menu.reset();
        EXPECT_TRUE(bar.isNull()) << "the bar outlived a menu never given to a form";
    }
    // Runs once with each order of destruction: menu first, then form first.
    for (bool formFirst : {false, true}) {
        SCOPED_TRACE(formFirst);
        auto form = std::make_unique<TForm>(QStringLiteral("Owner"));
        auto menu = std::make_unique<TMainMenu>(QStringLiteral("Main"));
        menu->Add(QStringLiteral("Help1"), QStringLiteral("&Help"));
        menu->Build();
        form->SetMenu(menu.get());
        const QPointer<QMenuBar> bar = menu->Bar();
        // After SetMenu, the bar's top-level window is the form's handle widget.
        EXPECT_EQ(bar->window(), form->Handle());
        if (formFirst) {
            form.reset();
            EXPECT_TRUE(bar.isNull());
            // The bar is already gone at this point, so destroying the menu must not delete it a
            // second time.
            menu.reset();
        } else {
            menu.reset();
            EXPECT_FALSE(bar.isNull()) << "the form's window owns it now";
            form.reset();
            EXPECT_TRUE(bar.isNull());
        }
    }
}
