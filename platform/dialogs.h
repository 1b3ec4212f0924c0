// Message boxes. Each waits in a nested message loop, so timers keep firing
// while it is open. Texts are shown as plain text. Tests install a handler
// that reads and answers the boxes instead.
#pragma once

#include <QString>
#include <functional>

namespace dialogs {
enum class Kind { Message, Warning, Error };
enum Result { Ok = 1, Cancel = 2 };
struct Request {
    Kind kind;
    QString caption;
    QString text;
};
using Handler = std::function<int(const Request&)>;
void SetHandler(Handler handler);  // empty restores real message boxes
int Show(const Request& request);

// The application title (TApplication's Title): the caption of the plain
// message and error boxes.
const QString& Title();
void SetTitle(const QString& title);
}  // namespace dialogs

// A plain message with one OK button, captioned with the application title.
void ShowMessage(const QString& text);
// The warning box with OK and Cancel; true for OK (closing it counts as Cancel).
bool WarningOkCancel(const QString& text, const QString& caption);
// An error box with an OK button, captioned with the application title.
void ShowErrorBox(const QString& text);
