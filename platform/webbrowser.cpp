#include "platform/webbrowser.h"

#include "platform/forms.h"
#include "platform/sysutils.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include <algorithm>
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

// The page never shows anything and never opens anything of its own.
class HiddenPage : public QWebEnginePage {
public:
    HiddenPage(QWebEngineProfile* profile, TWebBrowser* owner) : QWebEnginePage(profile), owner_(owner) {}

    // The file the program navigated to; the only local file the page may show.
    QUrl allowedFile;

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        if (owner_->OnNewWindow)
            Dispatch([this] { owner_->OnNewWindow(); });
        return nullptr;
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // Sites' own navigations go ahead; other local files stay out of reach.
        if (!url.isLocalFile())
            return true;
        const auto bare = QUrl::RemoveQuery | QUrl::RemoveFragment;
        return url.adjusted(bare) == allowedFile.adjusted(bare);
    }

    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    TWebBrowser* owner_;
};

}  // namespace

struct TWebBrowser::Engine {
    // The page goes before its profile.
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<HiddenPage> page;
    ~Engine() { page.reset(); }
};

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
    return engine_ ? engine_->page.get() : nullptr;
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
    if (!add.isEmpty()) {
        const QString flags = qEnvironmentVariable(kFlagsVar);
        if (!flags.isEmpty())
            add.prepend(flags);
        qputenv(kFlagsVar, add.join(QLatin1Char(' ')).toLocal8Bit());
    }

    auto e = std::make_unique<Engine>();
    // No storage name: cookies, cache and storage live in memory only.
    e->profile = std::make_unique<QWebEngineProfile>();
    QWebEngineProfile* profile = e->profile.get();
    QWebEngineSettings* s = profile->settings();
    // The local page's whole job is to post to a remote site...
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // ...and it must read no other local file.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Pages carry no charset and are written in UTF-8. The engine recognises
    // UTF-8 from the bytes of any non-ASCII text; this default is for what it
    // cannot tell (6.4 still reads all-ASCII pages as windows-1252, which
    // reads ASCII the same).
    s->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    // Nothing shows an icon; no extra requests to the sites for one.
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });

    e->page = std::make_unique<HiddenPage>(profile, this);
    HiddenPage* page = e->page.get();
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::fullScreenRequested,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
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
    const QUrl url = QUrl::fromLocalFile(filePath);
    engine_->page->allowedFile = url;
    engine_->page->load(url);
}
