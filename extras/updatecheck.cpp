#include "extras/updatecheck.h"

TAutoupdate* Autoupdate = nullptr;

TAutoupdate::TAutoupdate() : TForm(QStringLiteral("Autoupdate"))
{
    SetCaption(QStringLiteral("Check for updates"));
    SetBorder(Border::Tool);
    SetClientSize(400, 200);
}

void TAutoupdate::FormCreate()
{
    SetColor(clWindowColour);
}
