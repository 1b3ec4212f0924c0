// Between TWebBrowser and the browser engine, which lives in a module loaded
// at the first navigation: until then neither the engine's libraries nor the
// OpenGL dispatch libraries they link are in the process.
#pragma once

#include <QString>
#include <functional>

class QWebEnginePage;

class WebEngineHost {
public:
    virtual ~WebEngineHost() = default;
    // Loads the file at this path into the hidden page; the only local file it may show.
    virtual void Load(const QString& filePath) = 0;
    virtual QWebEnginePage* Page() const = 0;
};

// The module's one entry, "tarnfly_create_web_engine": a hidden page in a
// profile that keeps nothing. `onNewWindow` hears of every refused window.
using CreateWebEngine = WebEngineHost* (*)(std::function<void()> onNewWindow);
