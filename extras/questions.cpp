#include "extras/questions.h"

TForm11* Form11 = nullptr;

TForm11::TForm11() : TForm(QStringLiteral("Form11"))
{
    SetCaption(QStringLiteral("Questions, Hints and Tips"));
    SetBorder(Border::Tool);
    SetClientSize(400, 300);
}

void TForm11::FormCreate()
{
    SetColor(clWindowColour);
}
