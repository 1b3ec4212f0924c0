/*
 * Feeds pointer and key events to the X server through its XTEST extension, on a display
 * connection opened on first use and kept for the process. A display without XTEST counts as no
 * display, and every call then returns false.
 */
#include "tests/support/xinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
// A connection of its own: the program's is Qt's, and the strokes must come
// from outside it as a keyboard's do.
Display* display()
{
    // A function-local static is set up only once, even when several threads call at the same
    // time.
    static Display* const d = [] {
        Display* opened = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (opened && !XTestQueryExtension(opened, &event, &error, &major, &minor)) {
            XCloseDisplay(opened);
            opened = nullptr;
        }
        return opened;
    }();
    return d;
}
}  // namespace

namespace xinput {
bool Available()
{
    return display() != nullptr;
}

bool Click(QPoint global)
{
    Display* d = display();
    if (!d)
        return false;
    // Moves the pointer and presses and releases button 1 there. XSync waits until the server has
    // handled the events.
    XTestFakeMotionEvent(d, DefaultScreen(d), global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return true;
}

bool Keys(const QStringList& names)
{
    Display* d = display();
    if (!d)
        return false;
    for (const QString& name : names) {
        // An unknown key name, or one with no key on this keyboard, stops the call with false.
        // Keys named before it have already been sent.
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (code == 0)
            return false;
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    return true;
}
}  // namespace xinput
