// Every caption fits its control at the control's own place and size, in the
// font the program uses.
#include "adtools/adwizard.h"
#include "extras/howtostart.h"
#include "extras/questions.h"
#include "extras/tips.h"
#include "main/splash.h"
#include "main/tarnmain.h"
#include "tests/support/harness.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {
QString visibleText(QString text)
{
    // "&" marks the access letter and takes no room ("&&" shows one "&").
    return text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&').replace('\x01', '&');
}

// Captions of the window that are cut off, each with what it needs and has.
QStringList cutCaptions(TForm* form)
{
    QStringList cut;
    QWidget* top = form->Handle();
    for (QLabel* l : top->findChildren<QLabel*>()) {
        if (l->text().isEmpty())
            continue;
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        QRect need;
        if (l->wordWrap())
            need = fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap | l->alignment(), l->text());
        else
            need = QRect(0, 0, fm.horizontalAdvance(l->text()), fm.height());
        if (need.width() > room.width() || need.height() > room.height())
            cut << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(l->objectName(), l->text())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height());
    }
    for (QPushButton* b : top->findChildren<QPushButton*>()) {
        if (b->text().isEmpty())
            continue;
        const QFontMetrics fm(b->font());
        // The caption, the picture beside it, and the button's frame.
        int need = fm.horizontalAdvance(visibleText(b->text())) + 8;
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        if (need > b->width() || fm.height() > b->height() - 2)
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4").arg(b->objectName(), b->text()).arg(need).arg(b->width());
    }
    for (QCheckBox* c : top->findChildren<QCheckBox*>()) {
        if (c->text().isEmpty())
            continue;
        if (c->sizeHint().width() > c->width())
            cut << QStringLiteral("%1 \"%2\"").arg(c->objectName(), c->text());
    }
    for (QTabWidget* t : top->findChildren<QTabWidget*>()) {
        // All tabs in one row, none shortened.
        if (t->tabBar()->sizeHint().width() > t->width())
            cut << QStringLiteral("%1 tabs: need %2, have %3")
                       .arg(t->objectName())
                       .arg(t->tabBar()->sizeHint().width())
                       .arg(t->width());
    }
    return cut;
}
}  // namespace

class CaptionsTest : public AppTest {
public:
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSampleData();
        CreateForms();
        // Every page shown once, so the status bars have their width.
        Advance(5000);
        for (int i = 0; i < Form1->PageControl1->PageCount(); ++i)
            Form1->PageControl1->SetActivePage(Form1->PageControl1->Page(i));
    }
};

// Every form of the application as it is created, and the Ad-Wizard at each
// of its steps (its prompt and its button change from step to step).
TEST_F(CaptionsTest, EveryCaptionFitsItsControl)
{
    ASSERT_EQ(Application->Forms().size(), 9u);
    for (TForm* f : Application->Forms()) {
        SCOPED_TRACE(f->Name().toStdString());
        const QStringList cut = cutCaptions(f);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    }

    Form10->Show();
    const QString answers[] = {"", "captions", "Title", "Description", "http://www.mysite.example", "me@mysite.example"};
    for (const QString& answer : answers) {
        Form10->Edit1->SetText(answer);
        Form10->BitBtn1->Click();
        SCOPED_TRACE(Form10->BitBtn1->Caption().toStdString());
        const QStringList cut = cutCaptions(Form10);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    }
    EXPECT_EQ(Form10->BitBtn1->Caption(), QStringLiteral("Finish Setup ->"));
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(CaptionsTest, TheCheckFindsACutCaption)
{
    // The check itself: a frame narrower than its text is reported.
    Form11->StaticText1->SetBounds(120, 8, 60, 17);
    EXPECT_EQ(cutCaptions(Form11).size(), 1);
    Form1->Label13->SetBounds(336, 196, 89, 30);
    EXPECT_EQ(cutCaptions(Form1).size(), 1);
}
