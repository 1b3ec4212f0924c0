/*
 * Keeps the notification-area icon as a Qt tray icon that exists only while added on a system with
 * a tray. It opens addresses through a replaceable function held in a function-local static, or
 * otherwise through the desktop's default handler.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QUrl>

TNotifyIcon::TNotifyIcon() = default;

TNotifyIcon::~TNotifyIcon() = default;

QString TNotifyIcon::CutTip(const QString& tip)
{
    return tip.left(63);
}

void TNotifyIcon::Add(const QIcon& icon, const QString& tip)
{
    tip_ = CutTip(tip);
    // Set before the tray check, so Present() reports the icon as added even where no tray exists.
    present_ = true;
    // Without a notification area there is simply no icon.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = std::make_unique<QSystemTrayIcon>(icon);
    tray_->setToolTip(tip_);
    tray_->show();
}

void TNotifyIcon::Delete()
{
    present_ = false;
    if (tray_) {
        tray_->hide();
        tray_.reset();
    }
}

namespace shell {
namespace {
UrlOpener& opener()
{
    static UrlOpener o;
    return o;
}
}  // namespace

void SetUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

void OpenUrl(const QString& url)
{
    if (opener()) {
        opener()(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}
}  // namespace shell
