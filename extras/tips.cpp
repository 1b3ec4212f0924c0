/*
 * Builds the tips window and keeps its start-up flag file. At each showing FormShow draws a number
 * through DrawTip, then appends the purchase notice, a blank line and that tip to the memo. OK and
 * a close request both go to Button1Click, which writes the check box's state through SaveTipsFlag
 * using the hidden list and then hides the window. TipsFlagOf reads the flag back from the file's
 * first line.
 */
#include "extras/tips.h"

#include "main/appinfo.h"
#include "platform/textfile.h"

#include <chrono>
#include <random>

TForm9* Form9 = nullptr;

// A fresh mt19937 is seeded from the system clock's tick count on each call, and the inclusive
// range 0 to 8 matches exactly the cases Tip answers; replacing DrawTip lets a caller choose the
// tip shown.
std::function<int()> TForm9::DrawTip = [] {
    // Seeded from the clock at every showing.
    std::mt19937 gen(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return std::uniform_int_distribution<int>(0, 8)(gen);
};

TForm9::TForm9() : TForm(QStringLiteral("Form9"))
{
    SetCaption(QStringLiteral("Tips"));
    SetBorder(Border::Tool);
    SetStayOnTop(true);
    SetClientSize(443, 182);

    Memo1 = Make<TMemo>(Client(), QStringLiteral("Memo1"));
    Memo1->SetBounds(56, 0, 329, 129);
    Memo1->SetWordWrap(true);

    CheckBox1 = Make<TCheckBox>(Client(), QStringLiteral("CheckBox1"));
    CheckBox1->SetBounds(152, 135, 17, 17);
    // Checked from construction, so saving without touching it keeps the tips on at start-up.
    CheckBox1->SetChecked(true);

    Label1 = Make<TLabel>(Client(), QStringLiteral("Label1"));
    Label1->SetAutoSize(false);
    Label1->SetBounds(168, 136, 96, 13);
    Label1->SetTransparent(true);
    Label1->SetCaption(QStringLiteral("Show tips on startup"));

    Button1 = Make<TButton>(Client(), QStringLiteral("Button1"));
    Button1->SetBounds(128, 152, 185, 25);
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->OnClick = [this] { Button1Click(); };
    OnCloseRequest = [this] { Button1Click(); };

    ListBox1 = Make<TListBox>(nullptr, QStringLiteral("ListBox1"));
}

void TForm9::FormCreate()
{
    SetColor(clWindowColour);
}

QString TForm9::Notice()
{
    const QString host = appinfo::MakerHost();
    // %1 appears twice, and the single arg fills both places with the host.
    return QStringLiteral("If you did not buy this Software from %1, please stop using it at once, have your "
                          "order refunded and buy it from %1. Please contact support@tarnfly.example and tell "
                          "us where you bought it.")
        .arg(host);
}

QString TForm9::Tip(int n)
{
    switch (n) {
    case 0:
        return QStringLiteral("Did you know that this Software has an autopost feature? It will automatically post "
                              "your Ads to the Advertising Networks whenever you wish to have it submitted. To try "
                              "it out, go to Settings->Autopost setup");
    case 1:
        return QStringLiteral("Did you know that you can save and load multiple ads, so you do not have to reenter "
                              "them each time? Just use the Load Ad and Save Ad buttons above the Ad boxes!");
    case 2:
        return QStringLiteral("Did you know that you can add even more Advertising scripts to this Software? Just "
                              "use the add button on the Advertising Database screen!");
    case 3:
        return QStringLiteral("Did you know that %1 is updated weekly? Why not have a look at %1 now?")
            .arg(appinfo::MakerHost());
    case 4:
        return QStringLiteral("Did you know that this Software has won many awards? It is very easy to use and a "
                              "very effective promotion tool!");
    case 5:
        return QStringLiteral("Did you know that this Software has an Ad-Wizard? It can automatically set up your "
                              "Ads for you! Just go to Settings->Ad-Wizard");
    case 6:
        return QStringLiteral("Did you know that you can change the Font style of your Ads? Just go to "
                              "Settings->Font setup");
    case 7:
        return QStringLiteral("Did you know that You can see which Advertising- Networks and Sites are used for "
                              "submission under the *Advertising- Networks and Sites* Panel?");
    case 8:
        return QStringLiteral("Did you know that the *Settings* panel allows you to set up your submission and the "
                              "software?");
    // Any number outside 0 to 8 yields an empty string, so the memo would get an empty line.
    default: return {};
    }
}

void TForm9::FormShow()
{
    const int n = DrawTip();
    Memo1->AddLine(Notice());
    Memo1->AddLine(QString());
    Memo1->AddLine(Tip(n));
}

void TForm9::Button1Click()
{
    // The flag is saved before hiding, so a window closed from its title bar records the check box
    // too.
    SaveTipsFlag(ListBox1, CheckBox1->Checked());
    Hide();
}

const QString kTipsFlagFile = QStringLiteral("tips.txt");

namespace {
const QString kShow = QStringLiteral("Checkbox1");
const QString kDoNotShow = QStringLiteral("Checkbox0");
}  // namespace

void SaveTipsFlag(TListBox* list, bool showTips)
{
    list->Items().Clear();
    // The list holds exactly one line afterwards, so that line is the file's first line and
    // carries the flag.
    list->Items().Add(showTips ? kShow : kDoNotShow);
    WriteLinesAtomically(kTipsFlagFile, list->Items().Lines(), WriteErrors::Creation);
}

std::optional<bool> TipsFlagOf(const QString& firstLine)
{
    // Only an exact, case-sensitive match counts: "checkbox1" or "Checkbox1 " with a trailing
    // blank gives nullopt, leaving the choice to the caller.
    if (firstLine == kShow)
        return true;
    if (firstLine == kDoNotShow)
        return false;
    return std::nullopt;
}
