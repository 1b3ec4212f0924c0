// Very long lines in the data files: lists, fields and status rows show a
// prefix of them, the program keeps them whole, and a run posts every site.
#include "main/tarnmain.h"
#include "platform/controls.h"
#include "tests/support/harness.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace {

// Longer than any control shows, short enough for a quick test.
const QString kLong = QStringLiteral("Long ") + QString(300000, QLatin1Char('x')) + QStringLiteral(" end");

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
    EXPECT_EQ(edit.Text(), kLong);
    EXPECT_EQ(combo.Text(), kLong);
    EXPECT_EQ(label.Caption(), kLong);
    EXPECT_EQ(row->Caption(), kLong);
    EXPECT_EQ(row->SubItem(0), kLong);
    // Refilling the box's list keeps its text, still shown as a prefix.
    combo.SetItems({QStringLiteral("Business"), QStringLiteral("Personal")});
    ExpectShownPrefix(static_cast<QComboBox*>(combo.Widget())->currentText(), kLong, "refilled combo");
    EXPECT_EQ(combo.Text(), kLong);
    row->SetSubItem(0, QStringLiteral("short"));
    EXPECT_EQ(row->Item()->text(1), QStringLiteral("short"));

    // Text that fits shows whole; the user's edit replaces what showed.
    edit.SetText(QStringLiteral("short"));
    EXPECT_EQ(edit.Line()->text(), QStringLiteral("short"));
    edit.SetText(kLong);
    edit.Line()->setCursorPosition(static_cast<int>(edit.Line()->text().size()));
    QTest::keyClicks(edit.Line(), QStringLiteral("!"));
    EXPECT_EQ(edit.Text(), edit.Line()->text());
    EXPECT_TRUE(edit.Text().endsWith(QLatin1Char('!')));
}

class LongLineTest : public AppTest {};

TEST_F(LongLineTest, ListsFieldsAndRowsShowAPrefixAndTheRunPostsEverySite)
{
    WriteSampleData(3);
    const QByteArray names = "Site 0\r\n" + kLong.toUtf8() + "\r\nSite 2\r\n";
    WriteFile(QStringLiteral("data.txt"), names);
    WriteFile(QStringLiteral("values.txt"), "<!--0-->\r\n<p>AAAA</p>\r\n<!--1-->\r\n<p>" + kLong.toUtf8() +
                                                " AAAA</p>\r\n<!--2-->\r\n<p>AAAA</p>\r\n<!--3-->\r\n");
    WriteFile(QStringLiteral("ads/standart.msg"),
              "My title\r\n" + kLong.toUtf8() + "\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n");
    CreateForms();
    TForm1* f = Form1;
    boxes.clear();

    // The site list and the site field.
    auto* list = static_cast<QListView*>(f->ListBox2->Widget());
    ExpectShownPrefix(list->model()->index(1, 0).data().toString(), kLong, "site list");
    EXPECT_EQ(f->ListBox2->Items().Strings(1), kLong);
    f->ScrollBar1->SetPosition(1);
    ExpectShownPrefix(f->Edit5->Line()->text(), kLong, "site field");
    EXPECT_EQ(f->Edit5->Text(), kLong);
    ExpectShownPrefix(f->Edit2->Line()->text(), kLong, "description field");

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

    Advance(20000);
    ASSERT_EQ(f->ListView1->Count(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f->ListView1->Item(r)->SubItem(1), QStringLiteral("Done")) << r;
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Submission completed successfully!"));
    EXPECT_EQ(f->WebBrowser2->NavigationCount(), 3);
    EXPECT_TRUE(boxes.empty());

    DestroyForms();
    EXPECT_EQ(ReadFile(QStringLiteral("data.txt")), names) << "the data file is never changed";
    EXPECT_EQ(ReadFile(QStringLiteral("ads/standart.msg")),
              "My title\r\n" + kLong.toUtf8() + "\r\nhttp://www.mysite.example\r\nme@mysite.example\r\nComputers\r\n")
        << "the default ad's long line is written back whole";
}

}  // namespace
