// Activity sweep, lamps, clock and connection poll (to be completed).
#include "main/tarnmain.h"

void TForm1::Timer2Timer() {}
void TForm1::Timer5Timer() {}
void TForm1::Timer6Timer() {}
void TForm1::Timer7Timer() {}
void TForm1::TabSheet1Show() {}
void TForm1::RestartSweep() {}
void TForm1::ClearSweep() {}
