/*
 * Builds the fixed-size "how to start" window: a read-only, word-wrapped memo filled from
 * HelpLines, a picture loaded from the Qt resource path, and a Return button. Both Return and a
 * close request go through Button1Click, which only hides the window, so the one global instance
 * can be shown again.
 */
#include "extras/howtostart.h"

#include "main/appinfo.h"

#include <QPixmap>

TForm2* Form2 = nullptr;

TForm2::TForm2() : TForm(QStringLiteral("Form2"))
{
    SetCaption(QStringLiteral("Tarnfly. ") + appinfo::MakerHost());
    SetBorder(Border::Tool);
    SetClientSize(362, 385);
    SetColor(clWhite);

    Memo1 = Make<TMemo>(Client(), QStringLiteral("Memo1"));
    Memo1->SetBounds(8, 8, 345, 169);
    Memo1->SetWordWrap(true);
    Memo1->SetVerticalScrollBar(true);
    // HelpLines is static and is read here at construction, so the host and contact lines carry
    // whatever appinfo returns at that moment.
    Memo1->SetLines(HelpLines());
    Memo1->SetReadOnly(true);

    Image1 = Make<TImage>(Client(), QStringLiteral("Image1"));
    Image1->SetBounds(8, 176, 233, 201);
    Image1->SetPicture(QPixmap(QStringLiteral(":/howtostart.png")));

    Button1 = Make<TButton>(Client(), QStringLiteral("Button1"));
    Button1->SetBounds(248, 176, 105, 25);
    Button1->SetCaption(QStringLiteral("Return "));
    Button1->OnClick = [this] { Button1Click(); };
    OnCloseRequest = [this] { Button1Click(); };
}

void TForm2::Button1Click()
{
    Hide();
}

QStringList TForm2::HelpLines()
{
    // Each QString() entry becomes a blank line in the memo; the last two lines are composed from
    // appinfo rather than written out.
    return {
        QStringLiteral("Welcome to the Tarnfly."),
        QStringLiteral("Your ad consists of a title, a description, a URL,"),
        QStringLiteral("your e-mail address and a section where the ad is to"),
        QStringLiteral("be placed on the sites. Fill in all the fields on the"),
        QStringLiteral("main window, or run the Ad-Wizard from the menu Setup."),
        QString(),
        QStringLiteral("Once everything is set up, go to the Submission"),
        QStringLiteral("Center and start with the \"Start Submission\" button:"),
        QStringLiteral("Tarnfly then posts your ad to one site after another."),
        QString(),
        QString(),
        QStringLiteral("To have your ad posted at a set time of day, use the"),
        QStringLiteral("Autoposting feature: menu Setup, Autopost-Setup."),
        QString(),
        QStringLiteral("Thank you for choosing Tarnfly."),
        QString(),
        QStringLiteral("Happy promoting!"),
        appinfo::MakerHost(),
        QStringLiteral("Contact us at ") + QString::fromLatin1(appinfo::kContactMail),
    };
}
