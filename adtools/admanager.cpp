#include "adtools/Unit12.h"

TForm12* Form12 = nullptr;

TForm12::TForm12() : TForm(QStringLiteral("Form12"))
{
    SetCaption(QStringLiteral("Ad-Manager"));
    SetBorder(Border::Tool);
    SetClientSize(400, 300);
}
