#include "extras/howtostart.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() : TForm(QStringLiteral("Form2"))
{
    SetCaption(QStringLiteral("How do I start?"));
    SetBorder(Border::Tool);
    SetClientSize(400, 300);
}
