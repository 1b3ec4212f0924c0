// The hidden browser that loads the submission pages: a real engine page with
// no view, in a profile of its own that keeps nothing on disk.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWebEnginePage;
class WebEngineHost;

class TWebBrowser {
public:
    TWebBrowser();
    ~TWebBrowser();
    TWebBrowser(const TWebBrowser&) = delete;
    TWebBrowser& operator=(const TWebBrowser&) = delete;

    // Loads the file at this path; does not wait for it. The engine starts on
    // the first call; raises when it cannot start in this environment.
    void Navigate(const QString& filePath);
    const QString& LastNavigated() const { return last_; }
    int NavigationCount() const { return navigations_; }

    // Told of every request to open a new window (script, link or form aimed
    // at one). The hidden browser opens none: each such request is refused.
    std::function<void()> OnNewWindow;
    // Told of every Navigate, before the engine gets it.
    std::function<void(const QString& filePath)> OnNavigate;

    // The engine page, or nullptr before the first navigation (or without engine).
    QWebEnginePage* Page() const;

    // Off: navigations are recorded but no engine starts. For tests that run
    // where the engine cannot (e.g. as root with its sandbox on).
    static void SetEngineEnabled(bool on);
    static bool EngineEnabled();

    // Why the engine cannot start here, or empty when it can.
    static QString EngineStartProblem();

private:
    void startEngine();
    std::unique_ptr<WebEngineHost> engine_;
    QString last_;
    int navigations_ = 0;
};
