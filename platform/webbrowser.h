// The hidden browser that loads the submission pages.
#pragma once

#include <QString>
#include <functional>

class TWebBrowser {
public:
    TWebBrowser();
    ~TWebBrowser();
    TWebBrowser(const TWebBrowser&) = delete;
    TWebBrowser& operator=(const TWebBrowser&) = delete;
    // Loads the file at this path; does not wait for it.
    void Navigate(const QString& filePath);
    const QString& LastNavigated() const { return last_; }

private:
    QString last_;
};
