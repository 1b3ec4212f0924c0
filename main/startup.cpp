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
#include <QFont>
#include <QIcon>
#include <QStyleFactory>
#include <csignal>

namespace {

QtMessageHandler previousHandler = nullptr;

void quietAboutNoGl(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("Cannot create platform OpenGL context")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

}  // namespace

void PrepareApplication()
{
    // A write past the file-size limit (ulimit -f) then fails with EFBIG and
    // is shown like any failed write, instead of ending the program unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nothing the program shows draws with OpenGL: the widgets paint in
    // software, and the hidden browser's pages are never shown, so the engine
    // composites them in software. Without a GL integration in the X platform
    // neither the application nor the engine loads a driver (the engine would
    // otherwise map the whole Mesa stack at its first page). A user's choice
    // of integration stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        // The engine still asks for a context to share while the application
        // starts; that the platform has none is expected, not worth a warning.
        previousHandler = qInstallMessageHandler(quietAboutNoGl);
    }
    // The widgets' pixels go to the X server through the connection rather
    // than shared memory: a repaint of an area still being read from the
    // shared segment (the clock's, every second) otherwise first waits for a
    // round trip to the server. A user's choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // The engine's library loads after the application exists (at the first
    // navigation); it wants contexts shared, though none is ever made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void InitApplication()
{
    // The application has started: messages go their usual way again.
    if (previousHandler) {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
    }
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
