// The notification-area icon, and web pages opened in the user's browser.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;

class TNotifyIcon {
public:
    TNotifyIcon();
    ~TNotifyIcon();
    // The tip is cut to 63 characters, the room the icon's tip has.
    void Add(const QIcon& icon, const QString& tip);
    void Delete();  // no effect when the icon is gone already
    bool Present() const { return present_; }
    const QString& Tip() const { return tip_; }
    static QString CutTip(const QString& tip);

private:
    std::unique_ptr<QSystemTrayIcon> tray_;
    bool present_ = false;
    QString tip_;
};


namespace shell {
// Opens the address in the user's default web browser, outside the program,
// and does not wait; whether that worked is not reported.
void OpenUrl(const QString& url);
// Tests receive the addresses instead; an empty opener restores the browser.
using UrlOpener = std::function<void(const QString&)>;
void SetUrlOpener(UrlOpener opener);
}  // namespace shell
