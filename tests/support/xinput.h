// Real input through the X server (its XTEST extension): the pointer and the
// keyboard as a user drives them. The server, not the program, decides which
// window each key reaches, so these show what a user's typing does.
#pragma once

#include <QPoint>
#include <QStringList>

namespace xinput {
// False when no X display or no XTEST extension is there.
bool Available();
// Moves the pointer to a place on the screen and clicks the left button.
bool Click(QPoint global);
// Presses and releases each key in turn, unshifted, named as X names keys
// ("End", "x").
// No key is left held, whatever the program does with the strokes.
bool Keys(const QStringList& names);
}  // namespace xinput
