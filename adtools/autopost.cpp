#include "adtools/autopost.h"

#include "adtools/admanager.h"
#include "adtools/adrecord.h"
#include "main/tarnmain.h"
#include "platform/sysutils.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTreeWidgetItem>

TForm4* Form4 = nullptr;

namespace {

constexpr int kTimeColumn = 0;  // sub-item index
// The date and minute a row last fired, kept on the row itself so that a
// removed row takes it along.
constexpr int kFiredRole = Qt::UserRole + 1;

const QString kScheduled = QStringLiteral("Scheduled");

// One or two ASCII digits within [lo, hi], or -1.
int smallNumber(const QString& text, int lo, int hi)
{
    if (text.isEmpty() || text.size() > 2)
        return -1;
    int v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v >= lo && v <= hi ? v : -1;
}

QStringList numbers(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return l;
}

TLabel* makeLabel(TForm4* f, QWidget* parent, const char* name, const QString& text, int x, int y)
{
    TLabel* l = f->Make<TLabel>(parent, QString::fromLatin1(name));
    l->SetFontColor(clBlack);
    l->SetCaption(text);
    l->SetBounds(x, y, l->Width(), l->Height());
    return l;
}

TButton* makeButton(TForm4* f, QWidget* parent, const char* name, const QString& text, int x, int y)
{
    TButton* b = f->Make<TButton>(parent, QString::fromLatin1(name));
    b->SetCaption(text);
    b->SetBounds(x, y, 81, 25);
    return b;
}

TComboBox* makeCombo(TForm4* f, QWidget* parent, const char* name, const QStringList& items, const QString& text,
                     int x, int y, int w)
{
    TComboBox* c = f->Make<TComboBox>(parent, QString::fromLatin1(name));
    c->SetItems(items);
    c->SetText(text);
    c->SetColor(clSkyBlue);
    c->SetBounds(x, y, w, 21);
    return c;
}

// A run goes on: a task's Start got past its question (or a run was already
// stepping), so the run's end switches the check on again.
bool runGoingOn()
{
    return Form1 && Form1->Run.SubmittingFlag && Form1->Timer1->Enabled();
}

}  // namespace

std::optional<QTime> ParseTaskTime(const QString& hour, const QString& minute, const QString& halfDay)
{
    const int h = smallNumber(hour, 1, 12);
    const int m = smallNumber(minute, 0, 59);
    const bool am = halfDay.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0;
    const bool pm = halfDay.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
    if (h < 0 || m < 0 || !(am || pm))
        return std::nullopt;
    // 12 AM is midnight, 12 PM noon.
    return QTime(h % 12 + (pm ? 12 : 0), m);
}

QString TaskTimeText(const QTime& t)
{
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2:00 %3")
        .arg(h12, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

std::optional<QTime> TaskTimeOfText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{2}):([0-9]{2}):00 (AM|PM)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return ParseTaskTime(m.captured(1), m.captured(2), m.captured(3));
}

TForm4::TForm4() : TForm(QStringLiteral("Form4"))
{
    SetCaption(QStringLiteral("Autopost Setup"));
    SetBorder(Border::Tool);
    SetClientSize(305, 371);

    GroupBox1 = Make<TGroupBox>(Client(), QStringLiteral("GroupBox1"));
    GroupBox1->SetCaption(QStringLiteral("Autopost Setup"));
    GroupBox1->SetBounds(0, 0, 305, 371);
    QWidget* g1 = GroupBox1->Inside();

    ListView1 = Make<TListView>(g1, QStringLiteral("ListView1"));
    ListView1->SetBounds(8, 16, 289, 185);
    ListView1->SetSmallImages({QPixmap(QStringLiteral(":/autopost_task.png"))});
    ListView1->AddColumn(QStringLiteral("Advert"), 100);
    ListView1->AddColumn(QStringLiteral("Time"), 90);
    ListView1->AddColumn(QStringLiteral("Status"), 80);
    ListView1->SetColumnImage(0, 0);
    ListView1->SetGridLines(true);
    ListView1->SetReadOnly(false);

    Button5 = makeButton(this, g1, "Button5", QStringLiteral("Add Task"), 8, 208);
    Button3 = makeButton(this, g1, "Button3", QStringLiteral("Remove Task"), 112, 208);
    Button2 = makeButton(this, g1, "Button2", QStringLiteral("Close Window"), 216, 208);

    GroupBox2 = Make<TGroupBox>(g1, QStringLiteral("GroupBox2"));
    GroupBox2->SetCaption(QStringLiteral("Add a task"));
    GroupBox2->SetBounds(8, 240, 289, 121);
    QWidget* g2 = GroupBox2->Inside();
    Label1 = makeLabel(this, g2, "Label1", QStringLiteral("Time of task (hh:mm):"), 8, 24);
    ComboBox1 = makeCombo(this, g2, "ComboBox1", numbers(1, 12), QStringLiteral("01"), 128, 20, 41);
    Label2 = makeLabel(this, g2, "Label2", QStringLiteral(":"), 172, 24);
    ComboBox2 = makeCombo(this, g2, "ComboBox2", numbers(0, 59), QStringLiteral("00"), 178, 20, 41);
    ComboBox3 = makeCombo(this, g2, "ComboBox3", {QStringLiteral("AM"), QStringLiteral("PM")}, QStringLiteral("AM"),
                          226, 20, 49);
    Label3 = makeLabel(this, g2, "Label3", QStringLiteral("Advert to post:"), 8, 56);
    ListBox1 = Make<TListBox>(g2, QStringLiteral("ListBox1"));
    ListBox1->SetBounds(128, 44, 153, 73);
    ListBox1->SetColor(clSkyBlue);

    Button4 = Make<TButton>(Client(), QStringLiteral("Button4"));
    Button4->SetCaption(QStringLiteral("Button4"));
    Button4->Hide();

    Timer1 = std::make_unique<TTimer>(5000, true, QStringLiteral("Form4.Timer1"));

    Button5->OnClick = [this] { Button5Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    OnCloseRequest = [this] { Button2Click(); };
    Button4->OnClick = [this] { Button4Click(); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm4::FormShow()
{
    ListAdFolder(nullptr, ListBox1);
}

void TForm4::Button5Click()
{
    // Nothing is appended before both the ad and the time are known to be good.
    const int sel = ListBox1->ItemIndex();
    if (sel < 0)
        RaiseListIndexError(sel);
    const QString ad = ListBox1->Items().Strings(sel);
    const std::optional<QTime> t = ParseTaskTime(ComboBox1->Text(), ComboBox2->Text(), ComboBox3->Text());
    if (!t)
        throw Exception(QStringLiteral("Please enter a valid time of task: an hour from 01 to 12, a minute from 00 "
                                       "to 59 and AM or PM."));
    TListItem* row = ListView1->Add();
    row->SetImageIndex(0);
    row->SetCaption(ad);
    row->AddSubItem(TaskTimeText(*t));
    row->AddSubItem(kScheduled);
}

void TForm4::Button3Click()
{
    const int sel = ListView1->ItemIndex();
    if (sel >= 0)
        ListView1->Delete(sel);
}

void TForm4::Button2Click()
{
    const bool scheduled = ListView1->Count() > 0;
    if (Form1) {
        Form1->Image2->SetVisible(scheduled);
        Form1->Image1->SetVisible(!scheduled);
        Form1->Label9->SetCaption(scheduled ? QStringLiteral("Autopost scheduled")
                                            : QStringLiteral("Autopost not scheduled"));
    }
    Hide();
}

void TForm4::Timer1Timer()
{
    Button4Click();
}

void TForm4::LoadTaskAd(const QString& adName)
{
    // The name may have been edited in place: only a file of the ad folder.
    if (!IsPlainFileName(adName))
        throw EInOutError(2);
    AdReader f(AdPath(adName));
    Form1->MarkAdSet();
    Form1->Edit1->SetText(f.Next());
    Form1->Edit2->SetText(f.Next());
    Form1->Edit3->SetText(f.Next());
    Form1->Edit4->SetText(f.Next());
    Form1->ComboBox1->SetText(f.Next());
    f.Close();
}

void TForm4::Button4Click()
{
    if (!Form1)
        return;
    // A Start still inside its question or error box is not entered again;
    // a task due meanwhile comes due at a later check of its minute.
    if (Form1->Run.Starting)
        return;
    const QDateTime now = sysclock::Now();
    const QTime nowMinute(now.time().hour(), now.time().minute());
    const QString firedKey = now.date().toString(Qt::ISODate) + nowMinute.toString(QStringLiteral(" HH:mm"));

    bool fired = false;
    // However the scan ends, a check whose tasks started no run goes on
    // checking; while a run goes on, its end switches the check on.
    const auto rearm = qScopeGuard([&] {
        if (fired && !runGoingOn())
            Timer1->SetEnabled(true);
    });
    const int n = ListView1->Count();
    // Rows may go while a started run's question is open.
    for (int i = 0; i < n && i < ListView1->Count(); ++i) {
        TListItem* row = ListView1->Item(i);
        if (row->SubItemCount() <= kTimeColumn)
            continue;
        const std::optional<QTime> t = TaskTimeOfText(row->SubItem(kTimeColumn));
        if (!t || *t != nowMinute)
            continue;
        // At most once a minute, so a Stop or a run end within the minute
        // does not post the same task again.
        QTreeWidgetItem* item = row->Item();
        if (item->data(0, kFiredRole).toString() == firedKey)
            continue;
        item->setData(0, kFiredRole, firedKey);
        fired = true;
        Timer1->SetEnabled(false);
        LoadTaskAd(row->Caption());
        Form1->Button1Click();
    }
}
