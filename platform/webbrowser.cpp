#include "platform/webbrowser.h"

#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/webbrowser_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool& engineEnabled()
{
    static bool on = true;
    return on;
}

const char kFlagsVar[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The flag as a word of the engine's flags or of the command line; with
// `anyValue`, also as "flag=value".
bool chromiumFlagGiven(const QString& flag, bool anyValue = false)
{
    const QStringList words =
        qEnvironmentVariable(kFlagsVar).split(QLatin1Char(' '), Qt::SkipEmptyParts) + QCoreApplication::arguments();
    const QString withValue = flag + QLatin1Char('=');
    return std::any_of(words.begin(), words.end(),
                       [&](const QString& w) { return w == flag || (anyValue && w.startsWith(withValue)); });
}

}  // namespace

TWebBrowser::TWebBrowser() = default;

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::SetEngineEnabled(bool on)
{
    engineEnabled() = on;
}

bool TWebBrowser::EngineEnabled()
{
    return engineEnabled();
}

QString TWebBrowser::EngineStartProblem()
{
    // The engine ends the whole process when started as root with its sandbox on.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
        !chromiumFlagGiven(QStringLiteral("--no-sandbox")))
        return QStringLiteral("The web browser engine cannot run as root with its sandbox on "
                              "(set QTWEBENGINE_DISABLE_SANDBOX=1)");
    return {};
}

QWebEnginePage* TWebBrowser::Page() const
{
    return engine_ ? engine_->Page() : nullptr;
}

void TWebBrowser::startEngine()
{
    const QString problem = EngineStartProblem();
    if (!problem.isEmpty())
        throw Exception(problem);

    // The engine reads its flags once, when the first profile is made.
    QStringList add;
    // A page without a view counts as hidden, and hidden pages get their
    // script timers slowed to once a second; submission pages rely on timers.
    const QString noThrottle = QStringLiteral("--disable-background-timer-throttling");
    if (!chromiumFlagGiven(noThrottle))
        add << noThrottle;
    // One renderer process serves every page of the run: moving from the
    // local page to a site and back would otherwise start a new process each
    // time. The page holds only the generated page and what sites send back,
    // in a profile that keeps nothing, so sharing the process isolates
    // nothing worth keeping apart.
    if (!chromiumFlagGiven(QStringLiteral("--renderer-process-limit"), true))
        add << QStringLiteral("--renderer-process-limit=1");
    // Without the sandbox the engine's zygotes only hold memory: one of the
    // two never starts anything here (no GPU or utility process runs apart),
    // and the single renderer of a run can as well be started directly.
    const bool noSandbox = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
                           chromiumFlagGiven(QStringLiteral("--no-sandbox"));
    if (noSandbox && !chromiumFlagGiven(QStringLiteral("--no-zygote")))
        add << QStringLiteral("--no-zygote");
    if (!add.isEmpty()) {
        const QString flags = qEnvironmentVariable(kFlagsVar);
        if (!flags.isEmpty())
            add.prepend(flags);
        qputenv(kFlagsVar, add.join(QLatin1Char(' ')).toLocal8Bit());
    }

    // The engine's libraries load only now, with the module that uses them:
    // a program that never navigates never maps them.
    void* module = ::dlopen(TARNFLY_ENGINE_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                               QFileInfo(QStringLiteral(TARNFLY_ENGINE_MODULE)).fileName();
        module = ::dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!module)
        throw Exception(QStringLiteral("The web browser engine cannot be loaded: ") + QString::fromLocal8Bit(::dlerror()));
    // Never unloaded: the engine cannot start twice in one process.
    auto create = reinterpret_cast<CreateWebEngine>(::dlsym(module, "tarnfly_create_web_engine"));
    if (!create)
        throw Exception(QStringLiteral("The web browser engine cannot be loaded: ") + QString::fromLocal8Bit(::dlerror()));
    std::unique_ptr<WebEngineHost> e(create([this] {
        if (OnNewWindow)
            Dispatch([this] { OnNewWindow(); });
    }));
    engine_ = std::move(e);
}

void TWebBrowser::Navigate(const QString& filePath)
{
    if (engineEnabled() && !engine_)
        startEngine();
    ++navigations_;
    last_ = filePath;
    if (OnNavigate)
        OnNavigate(filePath);
    if (!engine_)
        return;
    engine_->Load(filePath);
}
