// The notification-area icon.
#pragma once

#include <QIcon>
#include <QString>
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

