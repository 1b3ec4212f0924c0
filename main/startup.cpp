#include "main/startup.h"

#include "adtools/adwizard.h"
#include "adtools/admanager.h"
#include "adtools/autopost.h"
#include "extras/questions.h"
#include "extras/updatecheck.h"
#include "extras/howtostart.h"
#include "extras/tips.h"
#include "main/splash.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"
#include "platform/timers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QFont>
#include <QIcon>
#include <QStyleFactory>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

void PrepareApplication()
{
    // The widgets paint in software, and the hidden browser's pages are never
    // shown: the engine composites them in software, with no OpenGL of its own.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // When the application starts, the engine makes an OpenGL context for its
    // views to share unless one is in place; that alone maps the whole OpenGL
    // stack with its renderer threads. An empty one (never created, never used
    // with software compositing) stands in. This runs before the engine's own
    // start-up routine, which was registered when its library loaded.
    qAddPreRoutine([] { qt_gl_set_global_share_context(new QOpenGLContext(QCoreApplication::instance())); });
}

void InitApplication()
{
    // The pictures live in a static library; make sure they are linked in.
    Q_INIT_RESOURCE(assets);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Metrics close to the classic 8-point dialog font, so texts fit their
    // places: its height, and a little narrower than the sans face's own width.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStretch(92);
    QApplication::setFont(font);
    Application->SetTitle(appinfo::ApplicationTitle());
    Application->SetIcon(QIcon(QStringLiteral(":/appicon.png")));
    QApplication::setWindowIcon(Application->Icon());
}

void CreateAllForms()
{
    Application->CreateForm(Form3);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form4);
    Application->CreateForm(Form9);
    Application->CreateForm(Form10);
    Application->CreateForm(Form11);
    Application->CreateForm(Form12);
    Application->CreateForm(Autoupdate);
    Application->SetAllFormsCreated(true);
    Form3->AllFormsReady();
}

void DestroyAllForms()
{
    // Nothing may fire against a window being destroyed, nor behind the exit
    // write's error box.
    StopAllTimers();
    Application->DestroyForms();
}
