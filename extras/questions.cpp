/*
 * Builds the fixed-size questions window: a heading, a read-only scrolling memo holding the
 * HelpLines text and a Return button. Return and a close request both call Button1Click, which
 * hides the window rather than ending it, so the global instance keeps its state for the next
 * showing.
 */
#include "extras/questions.h"

TForm11* Form11 = nullptr;

TForm11::TForm11() : TForm(QStringLiteral("Form11"))
{
    SetCaption(QStringLiteral("Questions, Hints and Tips"));
    SetBorder(Border::Tool);
    SetClientSize(385, 316);

    StaticText1 = Make<TStaticText>(Client(), QStringLiteral("StaticText1"));
    StaticText1->SetBounds(120, 8, 125, 17);
    StaticText1->SetCaption(QStringLiteral("Questions, Hints and Tips"));

    Memo1 = Make<TMemo>(Client(), QStringLiteral("Memo1"));
    Memo1->SetBounds(8, 32, 369, 225);
    Memo1->SetWordWrap(true);
    Memo1->SetVerticalScrollBar(true);
    // The memo is filled first and then made read-only, so the answers can be scrolled but not
    // edited.
    Memo1->SetLines(HelpLines());
    Memo1->SetReadOnly(true);

    Button1 = Make<TButton>(Client(), QStringLiteral("Button1"));
    Button1->SetBounds(112, 280, 129, 25);
    Button1->SetCaption(QStringLiteral("Return"));
    Button1->OnClick = [this] { Button1Click(); };
    OnCloseRequest = [this] { Button1Click(); };
}

void TForm11::FormCreate()
{
    // Only here is the form colour set; the constructor leaves it at its default.
    SetColor(clWindowColour);
}

void TForm11::Button1Click()
{
    Hide();
}

QStringList TForm11::HelpLines()
{
    // Answers are indented three blanks under their numbered question, and the QString() entries
    // give the blank lines between them.
    return {
        QString(),
        QStringLiteral("1. I would like to submit my site every day. Is that"),
        QStringLiteral("   advisable, and do two to three submissions a day"),
        QStringLiteral("   cause any problems?"),
        QString(),
        QStringLiteral("   No problem at all. We suggest about three"),
        QStringLiteral("   submissions a day."),
        QString(),
        QStringLiteral("2. Will submitting every day get me accused of spamming?"),
        QString(),
        QStringLiteral("   No. The advertising sites that Tarnfly uses are"),
        QStringLiteral("   dedicated to ad posting."),
        QString(),
        QStringLiteral("3. Ads bring e-mail back. Should the returning e-mails,"),
        QStringLiteral("   say two to three thousand a day, go to an address"),
        QStringLiteral("   where they are easily deleted? Should I route all"),
        QStringLiteral("   incoming e-mail from ads@example.com to the trash?"),
        QString(),
        QStringLiteral("   There will not be that many e-mails, but do open a"),
        QStringLiteral("   free e-mail account just for the returns."),
    };
}
