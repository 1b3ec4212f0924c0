// The two help windows: their texts, picture and return buttons.
#include "extras/howtostart.h"
#include "extras/questions.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

class HelpTest : public AppTest {
public:
    // The base SetUp runs first. Then sample data, the forms and 5000 virtual milliseconds give
    // each help test the same started program.
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData();
        CreateForms();
        Advance(5000);
    }
};

// The parts are getters rather than pointers because kHelpWindows is built at namespace scope,
// before any SetUp has created Form1, Form2 or Form11. The lambdas read those globals only when a
// test calls them.
struct HelpWindow {
    const char* name;
    std::function<TForm*()> form;
    std::function<TMemo*()> memo;
    std::function<TButton*()> ret;
    std::function<TMenuItem*()> opener;
};

// Lets gtest name a failing parameter by its name field.
void PrintTo(const HelpWindow& c, std::ostream* os)
{
    *os << c.name;
}

const HelpWindow kHelpWindows[] = {
    {"HowDoIStart", [] { return static_cast<TForm*>(Form2); }, [] { return Form2->Memo1; },
     [] { return Form2->Button1; }, [] { return Form1->HowdoIstart1; }},
    {"Questions", [] { return static_cast<TForm*>(Form11); }, [] { return Form11->Memo1; },
     [] { return Form11->Button1; }, [] { return Form1->QuestionsTipsandHints1; }},
};

class EachHelpWindow : public HelpTest, public ::testing::WithParamInterface<HelpWindow> {};

// Typing, backspace, return and a paste must each leave the text unchanged, while select-all and
// copy still work.
TEST_P(EachHelpWindow, TextIsReadOnlyButCanBeCopied)
{
    const HelpWindow& c = GetParam();
    c.opener()->Action()->trigger();
    ASSERT_TRUE(c.form()->Visible());
    QTextEdit* editor = c.memo()->Editor();
    const QStringList before = c.memo()->Lines();
    editor->setFocus();
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c.memo()->Lines(), before);

    // The clipboard is cleared first, so a value left over from an earlier paste cannot make the
    // copy check pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    // The copied text must be the memo's lines joined by newlines.
    EXPECT_EQ(QApplication::clipboard()->text(), before.join('\n'));
}

TEST_P(EachHelpWindow, ReturnHidesAndKeepsTheWindowAsItWas)
{
    const HelpWindow& c = GetParam();
    c.opener()->Action()->trigger();
    ASSERT_TRUE(c.form()->Visible());
    QTextEdit* editor = c.memo()->Editor();
    QTextCursor cursor = editor->textCursor();
    // Selects characters 5 to 12. The same selected text must be there again once the window is
    // reopened.
    cursor.setPosition(5);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    const QString selected = editor->textCursor().selectedText();

    // Clicks the underlying QPushButton directly, so the click goes through Qt's own button
    // signal.
    static_cast<QPushButton*>(c.ret()->Widget())->click();
    EXPECT_FALSE(c.form()->Visible());
    EXPECT_TRUE(c.form()->Handle()->isHidden());
    EXPECT_TRUE(Form1->Visible());

    c.opener()->Action()->trigger();
    EXPECT_TRUE(c.form()->Visible());
    // The same selection after reopening shows the window was hidden and shown again rather than
    // rebuilt.
    EXPECT_EQ(editor->textCursor().selectedText(), selected);
}

// Runs every EachHelpWindow test once for each entry of kHelpWindows.
INSTANTIATE_TEST_SUITE_P(Both, EachHelpWindow, ::testing::ValuesIn(kHelpWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpTest, HowDoIStartWindow)
{
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form2->Caption(), "Tarnfly. " + appinfo::MakerHost());
    EXPECT_EQ(Form2->ClientWidth(), 362);
    EXPECT_EQ(Form2->ClientHeight(), 385);
    EXPECT_EQ(Form2->Color(), clWhite);
    EXPECT_EQ(Form2->Button1->Caption(), "Return ");  // with its trailing blank
    EXPECT_EQ(Form2->Image1->Picture().size(), QSize(226, 196));
    struct Place {
        TControl* c;
        int x, y, w, h;
    } places[] = {{Form2->Memo1, 8, 8, 345, 169}, {Form2->Image1, 8, 176, 233, 201}, {Form2->Button1, 248, 176, 105, 25}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.c->Name().toStdString());
        EXPECT_EQ(QRect(p.c->Left(), p.c->Top(), p.c->Width(), p.c->Height()), QRect(p.x, p.y, p.w, p.h));
    }
    // Picture drawn at the top left, not stretched.
    const QImage shown = Form2->Image1->Rendered();
    // The top-left pixel matches the picture's own, and (230, 198) lies past the 226x196 picture
    // but inside the 233x201 image. Being transparent there shows the picture is drawn at its own
    // size, not stretched.
    EXPECT_EQ(shown.pixelColor(0, 0), Form2->Image1->Picture().toImage().pixelColor(0, 0));
    EXPECT_EQ(shown.pixelColor(230, 198).alpha(), 0);

    const QStringList lines = Form2->Memo1->Lines();
    ASSERT_EQ(lines.size(), 19);
    EXPECT_TRUE(lines[0].startsWith("Welcome to the Tarnfly."));
    // Indices are zero-based, so the message adds one to name the line as a reader counts it.
    for (int empty : {5, 9, 10, 13, 15})
        EXPECT_EQ(lines[empty], "") << "line " << empty + 1;
    EXPECT_TRUE(lines[6].contains("Submission"));
    EXPECT_TRUE(lines[12].contains("Setup"));
    EXPECT_EQ(lines[17], appinfo::MakerHost());
    EXPECT_TRUE(lines[18].contains(QString::fromLatin1(appinfo::kContactMail)));
}

TEST_F(HelpTest, QuestionsWindow)
{
    EXPECT_FALSE(Form11->Visible());
    EXPECT_EQ(Form11->Caption(), "Questions, Hints and Tips");
    EXPECT_EQ(Form11->StaticText1->Caption(), "Questions, Hints and Tips");
    EXPECT_EQ(Form1->QuestionsTipsandHints1->Caption(), "&Questions, Tips and Hints");
    EXPECT_EQ(Form11->Button1->Caption(), "Return");
    EXPECT_EQ(Form11->ClientWidth(), 385);
    EXPECT_EQ(Form11->ClientHeight(), 316);
    EXPECT_EQ(Form11->Color(), clWindowColour);
    struct Place {
        TControl* c;
        int x, y, w, h;
    } places[] = {{Form11->StaticText1, 120, 8, 125, 17},
                  {Form11->Memo1, 8, 32, 369, 225},
                  {Form11->Button1, 112, 280, 129, 25}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.c->Name().toStdString());
        EXPECT_EQ(QRect(p.c->Left(), p.c->Top(), p.c->Width(), p.c->Height()), QRect(p.x, p.y, p.w, p.h));
    }

    const QStringList lines = Form11->Memo1->Lines();
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], "");
    // Questions start at the margin with their number; everything else is
    // indented two to four blanks; a blank line before each answer and item.
    const QRegularExpression indented("^ {2,4}\\S");
    // Counts the questions. Each unindented line must carry the next number, as in "1. " then "2.
    // ", and must follow an empty line.
    int item = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString& l = lines[i];
        SCOPED_TRACE(l.toStdString());
        if (l.isEmpty())
            continue;
        if (!l.startsWith(' ')) {
            ++item;
            EXPECT_TRUE(l.startsWith(QString::number(item) + ". "));
            EXPECT_EQ(lines[i - 1], "");
        } else {
            EXPECT_TRUE(indented.match(l).hasMatch());
        }
    }
    // Exactly three numbered questions are expected.
    EXPECT_EQ(item, 3);
    // At least one mail address on example.com must appear somewhere in the text.
    EXPECT_TRUE(lines.join(' ').contains(QRegularExpression("\\b[\\w.]+@example\\.com\\b")));
}

TEST_F(HelpTest, EveryAddressShownIsOnAReservedDomain)
{
    QStringList texts = Form2->Memo1->Lines() + Form11->Memo1->Lines();
    texts << Form2->Caption() << TForm1::AboutText() << Form1->Caption() << Application->Title();
    const QRegularExpression address("[\\w.-]+@[\\w.-]+|www\\.[\\w.-]+");
    int seen = 0;
    for (const QString& t : texts) {
        auto it = address.globalMatch(t);
        while (it.hasNext()) {
            const QString a = it.next().captured();
            ++seen;
            EXPECT_TRUE(a.endsWith(".example") || a.endsWith("example.com")) << a.toStdString();
        }
    }
    // Requiring at least four matches keeps the test from passing because the pattern matched
    // nothing.
    EXPECT_GE(seen, 4);
}
