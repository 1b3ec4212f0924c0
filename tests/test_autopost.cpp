// Autopost: the task list, the due-task check in virtual time and what a due
// task does to the main window and its run.
#include "adtools/autopost.h"
#include "main/tarnmain.h"
#include "platform/timers.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

// The day SetClock(QTime) puts the virtual clock on; tests that need the next day use
// kToday.addDays(1), so a task's once-a-day rule can be seen to reset.
const QDate kToday(2026, 12, 17);
// The main window's Label9 shows one of these two texts, and ExpectLamp compares them together
// with the two lamp images.
const QString kNotScheduled = QStringLiteral("Autopost not scheduled");
const QString kScheduled = QStringLiteral("Autopost scheduled");
// Put into Edit1 before a check, so that a task which does not fire leaves this title, while a
// loaded ad's title ("Alpha title", "Beta title") would replace it.
const QString kDefaultTitle = QStringLiteral("My title");

// Each test gets the harness's sample data plus alpha.msg and beta.msg, with f the autopost window
// and m the main window. Time passes only through SetClock and Advance.
class AutopostTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData(3);
        // The two extra ads sit beside the sample's standart.msg, so the ad list reads alpha.msg,
        // beta.msg, standart.msg.
        WriteAd("alpha.msg", "Alpha");
        WriteAd("beta.msg", "Beta");
        CreateForms();
        // The form pointers are copied only after CreateForms has run.
        f = Form4;
        m = Form1;
        // Boxes recorded while setting up are dropped, so tests that expect no box start from an
        // empty record.
        boxes.clear();
    }

    void WriteAd(const QString& name, const QByteArray& tag)
    {
        WriteFile(QStringLiteral("ads/") + name, tag + " title\r\n" + tag + " description\r\nhttp://" + tag.toLower() +
                                                     ".example\r\n" + tag.toLower() + "@mail.example\r\n" + tag +
                                                     " section\r\n");
    }

    // As the user does it: open the window, pick the ad, type the time, "Add Task".
    void AddTask(const QString& ad, const QString& hour, const QString& minute, const QString& halfDay)
    {
        // Show lists the ad folder afresh and selects row 0, so the ad is looked up by name each
        // time instead of by a remembered index.
        f->Show();
        const int i = f->ListBox1->Items().IndexOf(ad);
        // An ASSERT inside this helper only returns from AddTask; the calling test goes on, and
        // its own checks then fail.
        ASSERT_GE(i, 0) << ad.toStdString();
        f->ListBox1->SetItemIndex(i);
        // The texts are set as typed rather than picked from the lists, so values outside the
        // lists, such as "13" or "5 ", reach Add Task's parsing.
        f->ComboBox1->SetText(hour);
        f->ComboBox2->SetText(minute);
        f->ComboBox3->SetText(halfDay);
        f->Button5->Click();
    }

    // Sets the clock; the check's next tick comes five seconds later.
    static void SetClock(const QDateTime& at) { virtualtime::Enable(at); }
    // From SetClock(QTime(10, 0, 58)), Advance(5000) makes the check run at 10:01:03 on kToday.
    static void SetClock(const QTime& at) { SetClock(QDateTime(kToday, at)); }

    // Joins the caption and every sub-item with '|', giving for example "beta.msg|01:05:00
    // PM|Scheduled".
    QString Row(int i) const
    {
        const TListItem* r = f->ListView1->Item(i);
        QString s = r->Caption();
        for (int c = 0; c < r->SubItemCount(); ++c)
            s += QLatin1Char('|') + r->SubItem(c);
        return s;
    }

    // A run counts only while the submitting flag is set and the main window's Timer1 is enabled;
    // either one alone is not enough.
    bool RunGoingOn() const { return m->Run.SubmittingFlag && m->Timer1->Enabled(); }

    void ExpectLamp(bool scheduled) const
    {
        // Image2 and Image1 always show opposite states, and the caption must agree with them.
        EXPECT_EQ(m->Image2->Visible(), scheduled);
        EXPECT_EQ(m->Image1->Visible(), !scheduled);
        EXPECT_EQ(m->Label9->Caption(), scheduled ? kScheduled : kNotScheduled);
    }

    TForm4* f = nullptr;
    TForm1* m = nullptr;
};

// ---- the window

TEST_F(AutopostTest, WindowLayout)
{
    EXPECT_EQ(f->Caption(), "Autopost Setup");
    EXPECT_EQ(f->ClientWidth(), 305);
    EXPECT_EQ(f->ClientHeight(), 371);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->GroupBox1->Caption(), "Autopost Setup");
    EXPECT_EQ(f->GroupBox2->Caption(), "Add a task");

    struct Size {
        TControl* c;
        int w, h;
    } sizes[] = {{f->GroupBox1, 305, 371}, {f->ListView1, 289, 185}, {f->Button5, 81, 25}, {f->Button3, 81, 25},
                 {f->Button2, 81, 25},     {f->GroupBox2, 289, 121}, {f->ListBox1, 153, 73}};
    // Each control is traced by name, so a failing size points to the control.
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.c->Name().toStdString());
        EXPECT_EQ(s.c->Width(), s.w);
        EXPECT_EQ(s.c->Height(), s.h);
    }
    // Top to bottom: the list, the three buttons in a row, the group.
    EXPECT_LT(f->ListView1->Top() + f->ListView1->Height(), f->Button5->Top());
    EXPECT_EQ(f->Button3->Top(), f->Button5->Top());
    EXPECT_EQ(f->Button2->Top(), f->Button5->Top());
    // 81 is the buttons' width, so each button's right edge must end before the next one's left
    // edge.
    EXPECT_LT(f->Button5->Left() + 81, f->Button3->Left());
    EXPECT_LT(f->Button3->Left() + 81, f->Button2->Left());
    EXPECT_LT(f->Button5->Top() + 25, f->GroupBox2->Top());
    // 371 is the client height checked above, so the lower group must end inside the window.
    EXPECT_LE(f->GroupBox2->Top() + f->GroupBox2->Height(), 371);
    EXPECT_EQ(f->Button5->Caption(), "Add Task");
    EXPECT_EQ(f->Button3->Caption(), "Remove Task");
    EXPECT_EQ(f->Button2->Caption(), "Close Window");
    EXPECT_FALSE(f->Button4->Visible());

    QTreeWidget* tree = f->ListView1->Tree();
    // Three columns are asserted first, because the loop below reads columns 0 to 2.
    ASSERT_EQ(tree->columnCount(), 3);
    const struct {
        const char* caption;
        int width;
    } cols[] = {{"Advert", 100}, {"Time", 90}, {"Status", 80}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(tree->headerItem()->text(c), cols[c].caption);
        EXPECT_EQ(tree->columnWidth(c), cols[c].width);
    }
    EXPECT_FALSE(tree->headerItem()->icon(0).isNull()) << "the task picture in the Advert header";

    // Hours run "01" to "12" and minutes "00" to "59", each padded to two digits with '0'.
    QStringList hours, minutes;
    for (int i = 1; i <= 12; ++i)
        hours << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i <= 59; ++i)
        minutes << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(f->ComboBox1->Items(), hours);
    EXPECT_EQ(f->ComboBox2->Items(), minutes);
    EXPECT_EQ(f->ComboBox3->Items(), (QStringList{"AM", "PM"}));
    EXPECT_EQ(f->ComboBox1->Text(), "01");
    EXPECT_EQ(f->ComboBox2->Text(), "00");
    EXPECT_EQ(f->ComboBox3->Text(), "AM");
    EXPECT_EQ(f->Label1->Caption(), "Time of task (hh:mm):");
    EXPECT_EQ(f->Label3->Caption(), "Advert to post:");
    for (TControl* c : std::initializer_list<TControl*>{f->ComboBox1, f->ComboBox2, f->ComboBox3, f->ListBox1})
        EXPECT_EQ(FromQColor(c->Widget()->palette().color(QPalette::Base)), clSkyBlue) << c->Name().toStdString();

    // The check runs from program start, whether or not the window is shown.
    EXPECT_TRUE(f->Timer1->Enabled());
    // This 5000 ms interval is the five-second tick that SetClock and every Advance(5000) below
    // count on.
    EXPECT_EQ(f->Timer1->Interval(), 5000);
}

// Whether captions fit their own controls is checked for every form in
// test_captions; here, the labels' texts against the boxes beside them.
TEST_F(AutopostTest, LabelsStayClearOfTheirBoxes)
{
    // Labels neither leave their group nor run under the boxes beside them.
    const int groupWidth = f->GroupBox2->Width();
    const struct {
        TLabel* label;
        TControl* next;
    } rows[] = {{f->Label1, f->ComboBox1}, {f->Label2, f->ComboBox2}, {f->Label3, f->ListBox1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label->Caption().toStdString());
        const QFontMetrics fm(r.label->Widget()->font());
        // The label's right edge is its left edge plus the caption's advance width in the label's
        // own font.
        const int right = r.label->Left() + fm.horizontalAdvance(r.label->Caption());
        EXPECT_LE(right, r.next->Left());
        EXPECT_LE(right, groupWidth);
    }
    // The three boxes stand in a row without overlapping, and the last box and the ad list stay
    // inside the group's width.
    EXPECT_LE(f->ComboBox1->Left() + f->ComboBox1->Width(), f->ComboBox2->Left());
    EXPECT_LE(f->ComboBox2->Left() + f->ComboBox2->Width(), f->ComboBox3->Left());
    EXPECT_LE(f->ComboBox3->Left() + f->ComboBox3->Width(), groupWidth);
    EXPECT_LE(f->ListBox1->Left() + f->ListBox1->Width(), groupWidth);
}

TEST_F(AutopostTest, ShowListsTheAdFolderAfresh)
{
    f->Show();
    // The folder is listed in name order with row 0 selected.
    EXPECT_EQ(f->ListBox1->Items().Lines(), (QStringList{"alpha.msg", "beta.msg", "standart.msg"}));
    EXPECT_EQ(f->ListBox1->ItemIndex(), 0);
    // Row 2 is selected before closing, so the next Show can be seen to reset the selection to 0
    // rather than keep it.
    f->ListBox1->SetItemIndex(2);
    f->Button2->Click();
    WriteAd("aardvark.msg", "Aardvark");
    f->Show();
    // "aardvark.msg" sorts before "alpha.msg", so the new file showing first proves the list was
    // read again.
    EXPECT_EQ(f->ListBox1->Items().Strings(0), "aardvark.msg");
    EXPECT_EQ(f->ListBox1->Items().Count(), 4);
    EXPECT_EQ(f->ListBox1->ItemIndex(), 0);
    EXPECT_EQ(f->ListView1->Count(), 0) << "showing leaves the tasks alone";
}

// ---- Add Task and Remove Task

TEST_F(AutopostTest, AddTaskTakesTimesInEveryUsualFormAndRefusesOthers)
{
    // Accepted: an hour of 1 to 12 with one or two digits, a minute of 0 to 59, and AM or PM in
    // any letter case. The row shows zero-padded seconds, so {"1", "5", "pm"} becomes "01:05:00
    // PM". Refused: zero, 13, 60, three digits, surrounding spaces, empty texts, other spellings,
    // signs, letters and non-ASCII digits.
    const struct {
        const char *hour, *minute, *half;
        const char* row;  // nullptr: refused
    } cases[] = {
        {"01", "00", "AM", "01:00:00 AM"},  // the initial texts
        {"1", "5", "pm", "01:05:00 PM"},    {"12", "0", "Am", "12:00:00 AM"},
        {"9", "59", "PM", "09:59:00 PM"},   {"12", "30", "pM", "12:30:00 PM"},
        {"0", "00", "AM", nullptr},         {"13", "00", "AM", nullptr},
        {"10", "60", "AM", nullptr},        {"001", "00", "AM", nullptr},
        {"10", "5 ", "AM", nullptr},        {"", "00", "AM", nullptr},
        {"10", "", "AM", nullptr},          {"10", "00", "", nullptr},
        {"10", "00", "A.M.", nullptr},      {"10", "00", "AM ", nullptr},
        {"-1", "00", "PM", nullptr},        {"1a", "00", "PM", nullptr},
        {"\xef\xbc\x91", "00", "PM", nullptr},  // a full-width digit one
    };
    f->Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1|%2|%3").arg(c.hour, c.minute, c.half).toStdString());
        // The list and the box record are cleared for every case, so Count and ErrorTexts measure
        // this case alone.
        f->ListView1->Clear();
        boxes.clear();
        AddTask(QStringLiteral("beta.msg"), QString::fromUtf8(c.hour), QString::fromUtf8(c.minute),
                QString::fromUtf8(c.half));
        if (c.row) {
            EXPECT_TRUE(boxes.empty());
            ASSERT_EQ(f->ListView1->Count(), 1);
            EXPECT_EQ(Row(0), QStringLiteral("beta.msg|%1|Scheduled").arg(QLatin1String(c.row)));
            EXPECT_EQ(f->ListView1->Item(0)->ImageIndex(), 0);
            EXPECT_FALSE(f->ListView1->Item(0)->Item()->icon(0).isNull());
        } else {
            EXPECT_EQ(f->ListView1->Count(), 0);
            ASSERT_EQ(ErrorTexts().size(), 1u);
            // The refusal names the allowed hour range, written either as 1 to 12 or as 01 to 12.
            EXPECT_TRUE(ErrorTexts()[0].contains(QStringLiteral("1 to 12")) ||
                        ErrorTexts()[0].contains(QStringLiteral("01 to 12")))
                << ErrorTexts()[0].toStdString();
        }
    }
    // The same ad and time may stand in several rows.
    f->ListView1->Clear();
    // "1", "0", "am" reads as the same 01:00 AM, yet a second row is still added. The lamp stays
    // off because Close Window was not clicked.
    AddTask(QStringLiteral("alpha.msg"), "01", "00", "AM");
    AddTask(QStringLiteral("alpha.msg"), "1", "0", "am");
    EXPECT_EQ(f->ListView1->Count(), 2);
    ExpectLamp(false);
}

TEST_F(AutopostTest, AddTaskWithNoAdSelectedAppendsNothing)
{
    // With every ad removed, Show leaves the list empty and the selection at -1.
    for (const char* ad : {"alpha.msg", "beta.msg", "standart.msg"})
        Remove(QStringLiteral("ads/") + QLatin1String(ad));
    f->Show();
    ASSERT_EQ(f->ListBox1->ItemIndex(), -1);
    // Even an invalid hour such as "99" yields only the list-index error, so the missing ad is met
    // before the time is checked.
    for (const char* hour : {"01", "99"}) {
        SCOPED_TRACE(hour);
        boxes.clear();
        f->ComboBox1->SetText(QString::fromLatin1(hour));
        f->Button5->Click();
        EXPECT_EQ(ErrorTexts(), std::vector<QString>{"List index out of bounds (-1)"});
        EXPECT_EQ(f->ListView1->Count(), 0);
    }
}

TEST_F(AutopostTest, RemoveTaskTakesTheSelectedRowOnly)
{
    AddTask(QStringLiteral("alpha.msg"), "01", "00", "AM");
    AddTask(QStringLiteral("beta.msg"), "02", "00", "AM");
    AddTask(QStringLiteral("standart.msg"), "03", "00", "AM");
    // With no row selected, Remove Task removes nothing.
    f->ListView1->SetItemIndex(-1);
    f->Button3->Click();
    EXPECT_EQ(f->ListView1->Count(), 3) << "no selection, nothing removed";
    f->ListView1->SetItemIndex(1);
    f->Button3->Click();
    ASSERT_EQ(f->ListView1->Count(), 2);
    // The removal also drops the selection, so a second click finds nothing to remove.
    f->Button3->Click();
    EXPECT_EQ(f->ListView1->Count(), 2) << "the removed row took the selection with it";
    EXPECT_EQ(Row(0), "alpha.msg|01:00:00 AM|Scheduled");
    EXPECT_EQ(Row(1), "standart.msg|03:00:00 AM|Scheduled");
    EXPECT_TRUE(boxes.empty());
    ExpectLamp(false);
}

TEST_F(AutopostTest, LampAndTextChangeOnlyAtCloseWindow)
{
    f->Show();
    // Closing with no tasks leaves the lamp off.
    f->Button2->Click();
    EXPECT_FALSE(f->Visible());
    ExpectLamp(false);

    f->Show();
    AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
    ExpectLamp(false);
    // Only Close Window turns the lamp on; adding the task above did not.
    f->Button2->Click();
    EXPECT_FALSE(f->Visible());
    ExpectLamp(true);

    // A task firing leaves the lamp as it is.
    SetClock(QTime(10, 0, 58));
    // The check runs at 10:01:03, inside the task's minute, so the task loads its ad.
    Advance(5000);
    ASSERT_EQ(m->Edit1->Text(), "Alpha title");
    ExpectLamp(true);

    f->Show();
    f->ListView1->SetItemIndex(0);
    // Removing the last task leaves the lamp on until the window is closed.
    f->Button3->Click();
    ExpectLamp(true);
    f->Button2->Click();
    ExpectLamp(false);
}

// ---- the due-task check

TEST_F(AutopostTest, DueAtTheTasksMinuteOfTheLocalDay)
{
    // 12 AM is hour 0 and 12 PM is noon. A task is due anywhere from second 0 to 59 of its minute,
    // so for 10:30 AM both 10:29:59 and 10:31:00 miss.
    const struct {
        const char *hour, *minute, *half;
        QTime check;
        bool due;
    } cases[] = {
        {"12", "05", "AM", QTime(0, 5, 0), true},     {"12", "05", "AM", QTime(12, 5, 0), false},
        {"12", "05", "PM", QTime(12, 5, 59), true},   {"12", "05", "PM", QTime(0, 5, 30), false},
        {"12", "00", "AM", QTime(0, 0, 0), true},     {"12", "00", "PM", QTime(12, 0, 0), true},
        {"12", "00", "AM", QTime(12, 0, 0), false},   {"1", "0", "am", QTime(1, 0, 10), true},
        {"1", "0", "am", QTime(13, 0, 10), false},    {"7", "45", "pm", QTime(19, 45, 5), true},
        {"11", "59", "PM", QTime(23, 59, 59), true},  {"10", "30", "AM", QTime(10, 29, 59), false},
        {"10", "30", "AM", QTime(10, 31, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1:%2 %3 at %4").arg(c.hour, c.minute, c.half, c.check.toString()).toStdString());
        m->Button2Click();  // no run, the check on
        m->Edit1->SetText(kDefaultTitle);
        f->ListView1->Clear();
        AddTask(QStringLiteral("alpha.msg"), QString::fromLatin1(c.hour), QString::fromLatin1(c.minute),
                QString::fromLatin1(c.half));
        ASSERT_EQ(f->ListView1->Count(), 1);
        // Starting five seconds early puts the single tick exactly at c.check.
        SetClock(QDateTime(kToday, c.check).addSecs(-5));
        Advance(5000);
        EXPECT_EQ(m->Edit1->Text(), c.due ? "Alpha title" : kDefaultTitle);
        EXPECT_EQ(RunGoingOn(), c.due);
        EXPECT_EQ(f->Timer1->Enabled(), !c.due) << "a task's run holds the check off";
    }
}

TEST_F(AutopostTest, DueTaskLoadsItsAdAndStartsARun)
{
    // The file has only three lines, so the mail and section fields are loaded as empty.
    WriteFile(QStringLiteral("ads/short.msg"), "Short title\r\nShort description\r\nhttp://short.example\r\n");
    AddTask(QStringLiteral("short.msg"), "10", "01", "AM");
    m->Edit4->SetText(QStringLiteral("typed@mail.example"));
    m->Edit6->SetText(QStringLiteral("standart.msg"));
    SetClock(QTime(10, 0, 58));
    Advance(5000);
    EXPECT_EQ(m->Edit1->Text(), "Short title");
    EXPECT_EQ(m->Edit2->Text(), "Short description");
    EXPECT_EQ(m->Edit3->Text(), "http://short.example");
    EXPECT_EQ(m->Edit4->Text(), "") << "a line the file lacks reads as empty";
    EXPECT_EQ(m->ComboBox1->Text(), "");
    // Edit6 keeps the main window's selected ad name; the task does not write its own name there.
    EXPECT_EQ(m->Edit6->Text(), "standart.msg") << "the selected ad's name is not the task's";
    EXPECT_EQ(m->Label12->Caption(), "Currently submitting Ad: Short description");
    EXPECT_EQ(m->Label7->Caption(), "Now posting to Network 1 of 3");
    EXPECT_EQ(Row(0), "short.msg|10:01:00 AM|Scheduled") << "the row stays as it was";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AutopostTest, TaskFiresOnceADayAcrossStopAndRunEnd)
{
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "Stop within the minute" : "run end within the minute");
        m->Button2Click();
        f->ListView1->Clear();
        AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
        SetClock(QTime(10, 0, 58));
        Advance(5000);  // 10:01:03
        ASSERT_EQ(m->Edit1->Text(), "Alpha title");
        m->Edit1->SetText(QStringLiteral("typed since"));
        if (stop) {
            // Stop is clicked at 10:01:08, still inside the task's minute.
            Advance(5000);
            m->button3->Click();
            EXPECT_TRUE(f->Timer1->Enabled());
        } else {
            Advance(30000);  // three sites: the run ends at 10:01:33
            ASSERT_EQ(m->Label7->Caption(), "Submission completed successfully!");
            EXPECT_TRUE(f->Timer1->Enabled());
        }
        // Sixty seconds take the checks past 10:02, so any repeat within the minute would have
        // shown in Edit1.
        Advance(60000);  // every later check of the minute, and past it
        EXPECT_EQ(m->Edit1->Text(), "typed since");
        EXPECT_FALSE(RunGoingOn());
        EXPECT_TRUE(f->Timer1->Enabled());

        // The next day it comes due again.
        SetClock(QDateTime(kToday.addDays(1), QTime(10, 0, 58)));
        // The check at 10:01:03 of the next day fires the same task again.
        Advance(5000);
        EXPECT_EQ(m->Edit1->Text(), "Alpha title");
        EXPECT_TRUE(RunGoingOn());
    }
}

TEST_F(AutopostTest, CheckComesBackOnWhenADueTaskStartsNoRun)
{
    // Each failure stops the task before a run begins: a missing file, a file that cannot be read,
    // or a Cancel answer at the connection question.
    enum Failure { MissingAd, ReadOnlyAd, Cancelled };
    for (Failure fail : {MissingAd, ReadOnlyAd, Cancelled}) {
        SCOPED_TRACE(fail);
        m->Button2Click();
        m->Edit1->SetText(kDefaultTitle);
        f->ListView1->Clear();
        // The ad is rewritten each round, since MissingAd deleted it in an earlier round.
        WriteAd("alpha.msg", "Alpha");
        AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
        AddTask(QStringLiteral("beta.msg"), "10", "02", "AM");
        f->Button2->Click();
        boxes.clear();
        if (fail == MissingAd)
            Remove(QStringLiteral("ads/alpha.msg"));
        if (fail == ReadOnlyAd) {
            // Only owner-write is left, so an ordinary user cannot read the file.
            QFile::setPermissions(Path(QStringLiteral("ads/alpha.msg")), QFileDevice::WriteOwner);
            QFile probe(Path(QStringLiteral("ads/alpha.msg")));
            if (probe.open(QIODevice::ReadOnly))
                continue;  // root reads any file: nothing to refuse here
        }
        if (fail == Cancelled) {
            // Offline, Start asks whether to continue, and the queued Cancel answers it.
            SetOnline(false, 0);
            answers = {dialogs::Cancel};
        }
        SetClock(QTime(10, 0, 58));
        Advance(5000);  // alpha due at 10:01:03
        switch (fail) {
        case MissingAd:
            EXPECT_EQ(ErrorTexts(), std::vector<QString>{"File not found."});
            EXPECT_EQ(m->Edit1->Text(), kDefaultTitle);
            break;
        case ReadOnlyAd:
            EXPECT_EQ(ErrorTexts(), std::vector<QString>{"File access denied."});
            EXPECT_EQ(m->Edit1->Text(), kDefaultTitle);
            break;
        case Cancelled:
            EXPECT_EQ(BoxTexts(),
                      (std::vector<QString>{"Your are NOT online, continue ?", "Submission has been canceled"}));
            EXPECT_EQ(m->Edit1->Text(), "Alpha title");
            break;
        }
        EXPECT_FALSE(RunGoingOn());
        EXPECT_TRUE(f->Timer1->Enabled()) << "the next task must not be missed";
        ExpectLamp(true);
        // Read permission comes back so that the next round's WriteAd and load can read the file.
        QFile::setPermissions(Path(QStringLiteral("ads/alpha.msg")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // The failed task does not come back within its minute; the next one comes due.
        const size_t seen = boxes.size();
        // 10:01:58 is still alpha's minute; an unchanged box count shows it was not tried again.
        Advance(55000);  // 10:01:58
        EXPECT_EQ(boxes.size(), seen);
        // Going online lets beta's run start without the question.
        SetOnline(true, 0);
        Advance(5000);  // beta due at 10:02:03
        EXPECT_EQ(m->Edit1->Text(), "Beta title");
        EXPECT_TRUE(RunGoingOn());
        EXPECT_FALSE(f->Timer1->Enabled());
    }
}

// Both tasks load in list order during one check, and beta's load replaces alpha's. A single run
// remains, for beta.
TEST_F(AutopostTest, TwoTasksDueAtOneCheckStartInListOrder)
{
    AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
    AddTask(QStringLiteral("beta.msg"), "10", "01", "AM");
    SetOnline(false, 0);
    std::vector<QString> titlesAsked;
    // Called while a dialog is open. Each warning records the title loaded at that moment, one per
    // task.
    whileOpen = [&](const dialogs::Request& r) {
        if (r.kind == dialogs::Kind::Warning)
            titlesAsked.push_back(m->Edit1->Text());
    };
    SetClock(QTime(10, 0, 58));
    Advance(5000);
    EXPECT_EQ(titlesAsked, (std::vector<QString>{"Alpha title", "Beta title"}));
    EXPECT_EQ(m->Edit1->Text(), "Beta title");
    EXPECT_EQ(m->Label12->Caption(), "Currently submitting Ad: Beta description");
    EXPECT_EQ(m->ListView1->Count(), 1);
    EXPECT_TRUE(RunGoingOn());
    EXPECT_FALSE(f->Timer1->Enabled());
    // Thirty seconds end the run, which switches the check back on.
    Advance(30000);
    EXPECT_EQ(m->Label7->Caption(), "Submission completed successfully!");
    EXPECT_TRUE(f->Timer1->Enabled()) << "the run end switches the check on";
}

TEST_F(AutopostTest, TaskDueDuringARunStartedByHandRestartsIt)
{
    AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
    SetClock(QTime(10, 0, 50));
    Advance(5000);  // a check at 10:00:55 finds nothing due
    // The run is started by hand at 10:00:55 with the default title.
    m->button2->Click();
    ASSERT_TRUE(RunGoingOn());
    EXPECT_EQ(m->Edit1->Text(), kDefaultTitle);
    Advance(5000);  // the check at 10:01:00
    EXPECT_EQ(m->Edit1->Text(), "Alpha title");
    // The restarted run carries the check's time, 10:01:00, and starts again at site 0.
    EXPECT_EQ(m->Run.RowTime, QTime(10, 1, 0)) << "the run began again";
    EXPECT_EQ(m->ListView1->Count(), 1);
    EXPECT_EQ(m->Run.CurrentSiteIndex, 0);
    EXPECT_FALSE(f->Timer1->Enabled());
}

TEST_F(AutopostTest, TaskWhoseMinutePassesWhileTheCheckIsOffIsMissedThatDay)
{
    AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
    AddTask(QStringLiteral("beta.msg"), "10", "02", "AM");
    SetClock(QTime(10, 0, 58));
    Advance(5000);  // alpha's run starts, the check goes off
    // While paused, neither the run nor the check advances.
    m->Button9->Click();  // paused: the run and the check rest
    Advance(120000);      // beta's minute passes
    EXPECT_EQ(m->Edit1->Text(), "Alpha title");
    m->Button10->Click();
    Advance(30000);  // the run ends at 10:03:33 and switches the check on
    ASSERT_TRUE(f->Timer1->Enabled());
    // The check is back on from 10:03:33, but beta's 10:02 is already past, so beta does not run
    // that day.
    Advance(60000);
    EXPECT_EQ(m->Edit1->Text(), "Alpha title");
    // The tick at 10:02:03 the next day falls in beta's minute.
    SetClock(QDateTime(kToday.addDays(1), QTime(10, 1, 58)));
    Advance(5000);
    EXPECT_EQ(m->Edit1->Text(), "Beta title");
}

TEST_F(AutopostTest, TaskDueWhileStartsBoxIsOpenDoesNotEnterStart)
{
    enum Box { Question, StartError };
    for (Box box : {Question, StartError}) {
        SCOPED_TRACE(box == Question ? "the connection question" : "Start's error box");
        m->Button2Click();
        m->Edit1->SetText(kDefaultTitle);
        f->ListView1->Clear();
        AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
        boxes.clear();
        // The site list is kept so it can be restored at the end of the round.
        const QStringList sites = m->ListBox2->Items().Lines();
        if (box == Question)
            SetOnline(false, 0);
        else
            m->ListBox2->Items().Clear();  // Start refuses with its error box
        SetClock(QTime(10, 0, 58));
        int opened = 0;
        // Only the first box runs this. Ten seconds pass while it is open, moving the clock from
        // 10:00:58 to 10:01:08 across two ticks in alpha's minute. Start must not be entered
        // again, and Edit1 must keep the default title.
        whileOpen = [&](const dialogs::Request&) {
            if (opened++)
                return;
            Advance(10000);  // the task's minute comes while the box waits
            EXPECT_EQ(opened, 1) << "Start was entered again";
            EXPECT_EQ(m->Edit1->Text(), kDefaultTitle) << "the ad being started is not replaced";
        };
        m->button2->Click();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(RunGoingOn(), box == Question);
        // Once the box is closed, the task comes due at the next check of its minute.
        Advance(5000);
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(m->Edit1->Text(), "Alpha title");
        EXPECT_EQ(RunGoingOn(), box == Question);
        // Only after Start refuses is the check left on, because no run began to hold it off.
        EXPECT_EQ(f->Timer1->Enabled(), box == StartError);
        whileOpen = nullptr;
        SetOnline(true, 0);
        // The site list and the online state are restored for the next round.
        m->ListBox2->Items().Assign(sites);
    }
}

TEST_F(AutopostTest, AdNameEditedInPlaceIsTheOneLoaded)
{
    AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
    QTreeWidget* tree = f->ListView1->Tree();
    f->ListView1->SetItemIndex(0);
    // Only the name is editable.
    tree->setCurrentItem(f->ListView1->Item(0)->Item(), 1);
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(tree->findChildren<QLineEdit*>().size(), 0);
    tree->setCurrentItem(f->ListView1->Item(0)->Item(), 0);
    QTest::keyClick(tree, Qt::Key_F2);
    const QList<QLineEdit*> editors = tree->findChildren<QLineEdit*>();
    ASSERT_EQ(editors.size(), 1);
    editors[0]->setText(QStringLiteral("beta.msg"));
    QTest::keyClick(editors[0], Qt::Key_Return);
    QApplication::processEvents();  // the view takes the text in a queued call
    EXPECT_EQ(Row(0), "beta.msg|10:01:00 AM|Scheduled");

    SetClock(QTime(10, 0, 58));
    Advance(5000);
    // The due task loads whatever name the row holds now.
    EXPECT_EQ(m->Edit1->Text(), "Beta title");
}

TEST_F(AutopostTest, EditedNameOutsideTheAdFolderFailsLikeAMissingFile)
{
    // "../outside.msg" is written beside the ad folder, so that file really exists.
    WriteAd("../outside.msg", "Outside");
    WriteAd("sub/inner.msg", "Inner");
    // Each name leaves the ad folder or names nothing in it: a parent path, a subfolder, the
    // absolute path of the file written above, a backslash path, ".." and an empty name.
    const QString names[] = {
        QStringLiteral("../outside.msg"), QStringLiteral("sub/inner.msg"), Path(QStringLiteral("outside.msg")),
        QStringLiteral("sub\\inner.msg"), QStringLiteral(".."),             QStringLiteral(""),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        m->Button2Click();
        m->Edit1->SetText(kDefaultTitle);
        f->ListView1->Clear();
        AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
        // The caption is set directly, as an in-place edit would set it.
        f->ListView1->Item(0)->SetCaption(name);
        boxes.clear();
        SetClock(QTime(10, 0, 58));
        Advance(5000);
        // Even names whose files exist fail with the missing-file text, and no run starts.
        EXPECT_EQ(ErrorTexts(), std::vector<QString>{"File not found."});
        EXPECT_EQ(m->Edit1->Text(), kDefaultTitle);
        EXPECT_FALSE(RunGoingOn());
        EXPECT_TRUE(f->Timer1->Enabled());
    }
}

// Writes the window's picture when TARNFLY_SHOTS names a folder.
TEST_F(AutopostTest, Screenshot)
{
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString out = qEnvironmentVariable("TARNFLY_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TARNFLY_SHOTS to a folder to write screenshots";
    QDir().mkpath(out);
    AddTask(QStringLiteral("alpha.msg"), "10", "01", "AM");
    AddTask(QStringLiteral("beta.msg"), "12", "30", "PM");
    // The window is grabbed with its two tasks listed and saved as autopost.png in the named
    // folder.
    f->Handle()->grab().save(out + QStringLiteral("/autopost.png"));
}

}  // namespace
