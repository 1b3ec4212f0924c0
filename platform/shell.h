// The notification-area icon and opening web pages in the user's browser.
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
// Opens the address in the default browser; its result is not looked at.
void OpenUrl(const QString& url);
// Tests record the addresses instead.
void SetOpenUrlHandler(std::function<void(const QString&)> handler);
}  // namespace shell
