// The browser engine's side of TWebBrowser, built as a module of its own.
#include "platform/webbrowser_engine.h"

#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include <memory>

namespace {

// The page never shows anything and never opens anything of its own.
class HiddenPage : public QWebEnginePage {
public:
    HiddenPage(QWebEngineProfile* profile, std::function<void()> onNewWindow)
        : QWebEnginePage(profile), onNewWindow_(std::move(onNewWindow))
    {
    }

    // The file the program navigated to; the only local file the page may show.
    QUrl allowedFile;

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        onNewWindow_();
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
    std::function<void()> onNewWindow_;
};

class Engine : public WebEngineHost {
public:
    explicit Engine(std::function<void()> onNewWindow);
    ~Engine() override { page.reset(); }  // the page goes before its profile

    void Load(const QString& filePath) override
    {
        const QUrl url = QUrl::fromLocalFile(filePath);
        page->allowedFile = url;
        page->load(url);
    }
    QWebEnginePage* Page() const override { return page.get(); }

private:
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<HiddenPage> page;
};

Engine::Engine(std::function<void()> onNewWindow)
{
    // No storage name: cookies, cache and storage live in memory only.
    profile = std::make_unique<QWebEngineProfile>();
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
    QObject::connect(profile.get(), &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });

    page = std::make_unique<HiddenPage>(profile.get(), std::move(onNewWindow));
    HiddenPage* p = page.get();
    QObject::connect(p, &QWebEnginePage::featurePermissionRequested,
                     [p](const QUrl& origin, QWebEnginePage::Feature feature) {
                         p->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(p, &QWebEnginePage::fileSystemAccessRequested,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(p, &QWebEnginePage::registerProtocolHandlerRequested,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(p, &QWebEnginePage::fullScreenRequested,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) WebEngineHost* tarnfly_create_web_engine(
    std::function<void()> onNewWindow)
{
    return new Engine(std::move(onNewWindow));
}
