// Main window commands: the buttons and menu items that open the other
// windows, the About message, the maker's web pages and the site browser.
#include "adtools/admanager.h"
#include "adtools/adwizard.h"
#include "adtools/autopost.h"
#include "extras/howtostart.h"
#include "extras/questions.h"
#include "extras/updatecheck.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <algorithm>

namespace {
// Windows open beside the main window, never modally; showing an open one
// changes nothing (it is not raised and its show handling does not run).
void open(TForm* f)
{
    if (f)
        f->Show();
}
}  // namespace

void TForm1::bindCommands()
{
    button8->OnClick = [this] { Button8Click(); };
    BitBtn2->OnClick = [this] { Button8Click(); };
    AdManager1->OnClick = [this] { AdManager1Click(); };
    BitBtn6->OnClick = [this] { Wizard1Click(); };
    BitBtn1->OnClick = [this] { Wizard1Click(); };
    Wizard1->OnClick = [this] { Wizard1Click(); };
    BitBtn3->OnClick = [this] { SetupAutopost1Click(); };
    SetupAutopost->OnClick = [this] { SetupAutopost1Click(); };
    SetupAutopost1->OnClick = [this] { SetupAutopost1Click(); };
    HowdoIstart1->OnClick = [this] { HowdoIstart1Click(); };
    QuestionsTipsandHints1->OnClick = [this] { QuestionsTipsandHints1Click(); };
    Checknow1->OnClick = [this] { Checknow1Click(); };
    About1->OnClick = [this] { About1Click(); };
    Contact1->OnClick = [this] { Contact1Click(); };
    VisitourHomepage1->OnClick = [this] { VisitourHomepage1Click(); };
    RelatedProducts1->OnClick = [this] { RelatedProducts1Click(); };
    ScrollBar1->OnChange = [this] { ScrollBar1Change(); };
}

void TForm1::Button8Click()
{
    open(Form12);
}

void TForm1::AdManager1Click()
{
    open(Form12);
}

void TForm1::Wizard1Click()
{
    open(Form10);
}

void TForm1::SetupAutopost1Click()
{
    open(Form4);
}

void TForm1::HowdoIstart1Click()
{
    open(Form2);
}

void TForm1::QuestionsTipsandHints1Click()
{
    open(Form11);
}

void TForm1::Checknow1Click()
{
    // Only opens the window; its own button starts the check.
    open(Autoupdate);
}

QString TForm1::AboutText()
{
    return QStringLiteral("Tarnfly was made by %1, a web site run by Tarnfly Software Ltd. - contact us at %2")
        .arg(appinfo::MakerHost(), QString::fromLatin1(appinfo::kContactMail));
}

void TForm1::About1Click()
{
    ShowMessage(AboutText());
}

void TForm1::Contact1Click()
{
    shell::OpenUrl(appinfo::MakerUrl() + QStringLiteral("/contact.php"));
}

void TForm1::VisitourHomepage1Click()
{
    shell::OpenUrl(appinfo::MakerUrl());
}

void TForm1::RelatedProducts1Click()
{
    shell::OpenUrl(appinfo::MakerUrl() + QStringLiteral("/others.php"));
}

void TForm1::ResetSiteBrowser()
{
    const TStringList& sites = ListBox2->Items();
    ScrollBar1->SetPosition(0);
    ScrollBar1->SetMax(std::max(0, sites.Count() - 1));
    Edit5->SetText(sites.Count() > 0 ? sites.Strings(0) : QString());
}

void TForm1::ScrollBar1Change()
{
    // The range follows the site list, so every position has its line; an
    // empty list shows nothing rather than failing on each move.
    const TStringList& sites = ListBox2->Items();
    const int pos = ScrollBar1->Position();
    Edit5->SetText(pos >= 0 && pos < sites.Count() ? sites.Strings(pos) : QString());
}
