#include "adtools/adwizard.h"

TForm10* Form10 = nullptr;

TForm10::TForm10() : TForm(QStringLiteral("Form10"))
{
    SetCaption(QStringLiteral("Ad-Wizard"));
    SetBorder(Border::Tool);
    SetClientSize(400, 300);
}
