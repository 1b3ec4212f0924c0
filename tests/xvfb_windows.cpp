// The whole program on a real X display (a virtual one in CI): the splash,
// the hand-over, every page, and every button and menu item that opens a
// window, clicked with the mouse at its place. Each window and each menu is
// also read back from the screen, which must show what the widget paints.
// Each window is pictured when TARNFLY_SHOTS names a folder.
#include "adtools/admanager.h"
#include "adtools/adwizard.h"
#include "adtools/autopost.h"
#include "extras/howtostart.h"
#include "extras/questions.h"
#include "extras/tips.h"
#include "extras/updatecheck.h"
#include "main/appinfo.h"
#include "main/splash.h"
#include "main/tarnmain.h"
#include "platform/shell.h"
#include "tests/support/harness.h"
#include "tests/support/xinput.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <map>

namespace {
QString shotFolder()
{
    return qEnvironmentVariable("TARNFLY_SHOTS");
}

// The window alone, and the whole screen with it.
void picture(QWidget* window, const QString& name)
{
    const QString out = shotFolder();
    if (out.isEmpty())
        return;
    QDir().mkpath(out);
    QCoreApplication::processEvents();
    window->grab().save(QStringLiteral("%1/%2.png").arg(out, name));
    if (QScreen* s = QGuiApplication::primaryScreen())
        s->grabWindow(0).save(QStringLiteral("%1/screen_%2.png").arg(out, name));
}

// What the screen shows at the widget's place, read from the root window.
QImage onScreen(QWidget* w)
{
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {};
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return s->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when the screen shows, at the widget's place, what the widget paints;
// otherwise what differs. The screen may lag a paint behind, so both are read
// again until they agree or two seconds have passed.
QString screenMismatch(QWidget* w)
{
    QString why;
    const bool same = QTest::qWaitFor(
        [&] {
            const QImage painted = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage shown = onScreen(w);
            if (painted.size() != shown.size()) {
                why = QStringLiteral("%1: painted %2x%3, the screen gives %4x%5")
                          .arg(w->objectName())
                          .arg(painted.width())
                          .arg(painted.height())
                          .arg(shown.width())
                          .arg(shown.height());
                return false;
            }
            int differ = 0;
            QPoint first;
            for (int y = 0; y < painted.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                for (int x = 0; x < painted.width(); ++x)
                    if ((a[x] ^ b[x]) & 0xFFFFFF) {
                        if (differ++ == 0)
                            first = QPoint(x, y);
                    }
            }
            if (differ == 0)
                return true;
            why = QStringLiteral("%1: %2 of %3 pixels differ from the screen, the first at (%4,%5): painted %6, shown %7")
                      .arg(w->objectName())
                      .arg(differ)
                      .arg(painted.width() * painted.height())
                      .arg(first.x())
                      .arg(first.y())
                      .arg(QColor(painted.pixel(first)).name(), QColor(shown.pixel(first)).name());
            return false;
        },
        2000);
    return same ? QString() : why;
}

bool exposed(TForm* f)
{
    return QTest::qWaitForWindowExposed(f->Handle(), 5000);
}

void clickAt(QWidget* w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

void clickButton(TButton* b)
{
    clickAt(b->Widget(), b->Widget()->rect().center());
}

// Opens the item's menu on the menu bar and clicks the item in it; a
// top-level item is clicked on the bar itself.
bool chooseFromMenu(TMenuItem* top, TMenuItem* item)
{
    QMenuBar* bar = Form1->MainMenu1->Bar();
    clickAt(bar, bar->actionGeometry(top->Action()).center());
    if (!item)
        return true;
    QMenu* menu = top->Menu();
    if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    if (!QTest::qWaitForWindowExposed(menu, 5000))
        return false;
    EXPECT_EQ(screenMismatch(menu), QString()) << item->Name().toStdString();
    clickAt(menu, menu->actionGeometry(item->Action()).center());
    return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
}

// The main window's page that holds the control, made active by a click on its tab.
void showPageOf(TControl* c)
{
    QTabWidget* tabs = Form1->PageControl1->Tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(c->Widget()) && tabs->currentIndex() != i)
            clickAt(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
}
}  // namespace

class WholeProgram : public AppTest {
public:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        AppTest::SetUp();
        WriteSampleData(5);
        WriteFile(QStringLiteral("tips.txt"), "Checkbox1\r\n");
    }
};

TEST_F(WholeProgram, EveryWindowOpensFromItsPlaces)
{
    CreateForms();
    ASSERT_TRUE(exposed(Form3));
    EXPECT_EQ(screenMismatch(Form3->Handle()), QString());
    picture(Form3->Handle(), QStringLiteral("splash"));

    Advance(5000);
    ASSERT_FALSE(Form3->Visible());
    ASSERT_TRUE(exposed(Form1));
    ASSERT_TRUE(exposed(Form9));
    EXPECT_EQ(screenMismatch(Form9->Handle()), QString());
    picture(Form9->Handle(), QStringLiteral("tips"));
    Form9->Hide();

    QTabWidget* tabs = Form1->PageControl1->Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        clickAt(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
        ASSERT_EQ(tabs->currentIndex(), i);
        EXPECT_EQ(screenMismatch(Form1->Handle()), QString()) << "page " << i + 1;
        picture(Form1->Handle(), QStringLiteral("main_page%1").arg(i + 1));
    }

    struct Opener {
        const char* name;
        TButton* button;    // or a menu item:
        TMenuItem* top;
        TMenuItem* item;
        TForm* target;
    };
    const Opener openers[] = {
        {"admanager_button8", Form1->button8, nullptr, nullptr, Form12},
        {"admanager_BitBtn2", Form1->BitBtn2, nullptr, nullptr, Form12},
        {"admanager_menu", nullptr, Form1->Help1, Form1->AdManager1, Form12},
        {"adwizard_BitBtn6", Form1->BitBtn6, nullptr, nullptr, Form10},
        {"adwizard_BitBtn1", Form1->BitBtn1, nullptr, nullptr, Form10},
        {"adwizard_menu", nullptr, Form1->Help1, Form1->Wizard1, Form10},
        {"autopost_BitBtn3", Form1->BitBtn3, nullptr, nullptr, Form4},
        {"autopost_SetupAutopost", Form1->SetupAutopost, nullptr, nullptr, Form4},
        {"autopost_menu", nullptr, Form1->Help1, Form1->SetupAutopost1, Form4},
        {"howtostart_menu", nullptr, Form1->Help2, Form1->HowdoIstart1, Form2},
        {"questions_menu", nullptr, Form1->Help2, Form1->QuestionsTipsandHints1, Form11},
        {"update_menu", nullptr, Form1->Checkforupdates1, Form1->Checknow1, Autoupdate},
    };
    std::map<TForm*, int> shown;
    for (const Opener& o : openers)
        if (!shown.count(o.target)) {
            shown[o.target] = 0;
            o.target->AddShowListener([&shown, t = o.target] { ++shown[t]; });
        }
    QStringList pictured;
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.name);
        ASSERT_FALSE(o.target->Visible());
        const int before = shown[o.target];
        auto open = [&] {
            if (o.button) {
                showPageOf(o.button);
                clickButton(o.button);
            } else {
                ASSERT_TRUE(chooseFromMenu(o.top, o.item));
            }
        };
        open();
        ASSERT_TRUE(o.target->Visible());
        ASSERT_TRUE(exposed(o.target));
        EXPECT_EQ(screenMismatch(o.target->Handle()), QString());
        EXPECT_TRUE(Form1->Visible());
        EXPECT_EQ(shown[o.target], before + 1);
        if (!pictured.contains(o.target->Name())) {
            pictured << o.target->Name();
            picture(o.target->Handle(), o.target->Name());
        }
        open();  // again, on the open window: nothing changes
        EXPECT_EQ(shown[o.target], before + 1);
        o.target->Hide();
    }

    // The maker's pages go to the browser, never a window of ours.
    QStringList pages;
    shell::SetUrlOpener([&pages](const QString& url) { pages << url; });
    ASSERT_TRUE(chooseFromMenu(Form1->Help2, Form1->VisitourHomepage1));
    ASSERT_TRUE(chooseFromMenu(Form1->Help2, Form1->Contact1));
    ASSERT_TRUE(chooseFromMenu(Form1->RelatedProducts1, nullptr));
    const QString site = appinfo::MakerUrl();
    EXPECT_EQ(pages, (QStringList{site, site + "/contact.php", site + "/others.php"}));

    // The About box, as the user sees it: pictured, then closed with its OK.
    dialogs::SetHandler({});
    bool sawAbout = false;
    QString aboutMismatch;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            sawAbout = true;
            aboutMismatch = screenMismatch(box);
            picture(box, QStringLiteral("about"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start();
    QTimer::singleShot(10000, [&] {
        // Never leave the run hanging behind a box nobody closes.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
    });
    ASSERT_TRUE(chooseFromMenu(Form1->Help2, Form1->About1));
    poll.stop();
    EXPECT_TRUE(sawAbout);
    EXPECT_EQ(aboutMismatch, QString());
    EXPECT_EQ(pictured.size(), 6) << pictured.join(' ').toStdString();
}

// Keys from the keyboard reach the field the user clicked into, in the
// windows opened from the main one as in the main window: clicks and keys
// go through the X server, which decides where each key goes.
TEST_F(WholeProgram, TypingReachesTheFieldClickedInto)
{
    ASSERT_TRUE(xinput::Available()) << "no XTEST on this display";
    CreateForms();
    Advance(5000);
    ASSERT_TRUE(exposed(Form1));
    Form9->Hide();

    auto centre = [](TControl* c) { return c->Widget()->mapToGlobal(c->Widget()->rect().center()); };
    struct Case {
        const char* name;
        TButton* opener;  // none: the main window itself
        TForm* window;
        TButton* first;  // clicked in the window before the field shows
        TEdit* edit;
    };
    const Case cases[] = {
        {"admanager", Form1->button8, Form12, nullptr, Form12->Edit2},
        {"adwizard", Form1->BitBtn6, Form10, Form10->BitBtn1, Form10->Edit1},
        {"main", nullptr, Form1, nullptr, Form1->Edit1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.opener) {
            showPageOf(c.opener);
            ASSERT_TRUE(xinput::Click(centre(c.opener)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.window->Visible(); }, 5000));
            ASSERT_TRUE(exposed(c.window));
        }
        if (c.first) {
            ASSERT_TRUE(xinput::Click(centre(c.first)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.edit->Widget()->isVisible(); }, 5000));
        }
        QWidget* field = c.edit->Widget();
        ASSERT_TRUE(xinput::Click(centre(c.edit)));
        EXPECT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }, 5000));
        const QString before = c.edit->Text();
        ASSERT_TRUE(xinput::Keys({QStringLiteral("End"), QStringLiteral("x"), QStringLiteral("y")}));
        const QString want = before + QStringLiteral("xy");
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.edit->Text() == want; }, 5000))
            << "want " << want.toStdString() << ", has " << c.edit->Text().toStdString();
        if (c.opener)
            c.window->Hide();  // out of the way of the next opener
    }
}

// The screen check itself: a window that is shown but whose paint never
// reaches the screen is reported; the same window on the screen is not.
TEST_F(WholeProgram, ScreenCheckReportsAWindowThatNeverReachesTheScreen)
{
    for (bool reachesScreen : {false, true}) {
        SCOPED_TRACE(reachesScreen);
        QWidget w;
        w.setObjectName(QStringLiteral("Painted"));
        w.setAttribute(Qt::WA_DontShowOnScreen, !reachesScreen);
        w.setAutoFillBackground(true);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, QColor(0, 102, 153));
        w.setPalette(p);
        w.setGeometry(100, 100, 200, 120);
        w.show();
        if (reachesScreen) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 5000));
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.isVisible());
        const QString mismatch = screenMismatch(&w);
        if (reachesScreen)
            EXPECT_EQ(mismatch, QString());
        else
            EXPECT_TRUE(mismatch.contains(QLatin1String("pixels differ"))) << mismatch.toStdString();
    }
}
