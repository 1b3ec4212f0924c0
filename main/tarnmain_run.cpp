// Submission run control and step (to be completed).
#include "main/tarnmain.h"

bool TForm1::CheckConnection()
{
    return true;
}
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
void TForm1::Button9Click() {}
void TForm1::Button10Click() {}
void TForm1::Timer1Timer() {}
