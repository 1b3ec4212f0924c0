/*
 * Routes every box through Show, which hands the request to an installed handler if one is set and
 * otherwise runs a modal QMessageBox. The three free functions build requests, captioned either
 * with the shared title or with the given caption. Handler and title are function-local statics,
 * created on first use.
 */
#include "platform/dialogs.h"

#include <QMessageBox>

namespace dialogs {
namespace {
Handler& handler()
{
    static Handler h;
    return h;
}

QString& title()
{
    static QString t;
    return t;
}
}  // namespace

const QString& Title()
{
    return title();
}

void SetTitle(const QString& t)
{
    title() = t;
}

void SetHandler(Handler h)
{
    handler() = std::move(h);
}

int Show(const Request& r)
{
    // The handler's int is returned as is, without mapping to Ok or Cancel.
    if (handler())
        return handler()(r);
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.kind) {
    case Kind::Message:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Any outcome other than the Ok button, including Escape or closing the box, yields Cancel.
    return box.exec() == QMessageBox::Ok ? Ok : Cancel;
}
}  // namespace dialogs

void ShowMessage(const QString& text)
{
    dialogs::Show({dialogs::Kind::Message, dialogs::Title(), text});
}

bool WarningOkCancel(const QString& text, const QString& caption)
{
    return dialogs::Show({dialogs::Kind::Warning, caption, text}) == dialogs::Ok;
}

void ShowErrorBox(const QString& text)
{
    dialogs::Show({dialogs::Kind::Error, dialogs::Title(), text});
}
