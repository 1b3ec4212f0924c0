// Site page builder (to be completed).
#include "main/tarnmain.h"

void TForm1::BuildSitePage(int) {}
void TForm1::CutSiteBlock(int) {}
void TForm1::FillPlaceholders() {}
QString TForm1::SubmissionPagePath() const
{
    return ProgramFolder + QStringLiteral("sss.html");
}
bool TForm1::WebBrowser2NewWindow2()
{
    return true;
}
