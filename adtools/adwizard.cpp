/*
 * The Ad-Wizard creates one ad file through a single button pressed seven times. The global
 * WizardStep selects what the next press does: step 0 shows the entry field, step 1 takes and
 * checks the name, steps 2 to 5 collect the title, description, URL and e-mail address into
 * answers_ and copy each into the main window, and step 6 writes them with the chosen section.
 * Leave, FormCreate and FormShow set WizardStep back to 0.
 */
#include "adtools/adwizard.h"

#include "adtools/adrecord.h"
#include "main/tarnmain.h"
#include "platform/dialogs.h"
#include "platform/fileops.h"
#include "platform/sysutils.h"

#include <QPixmap>

TForm10* Form10 = nullptr;
// This is shared state; each successful press adds one to it at the end of BitBtn1Click.
int WizardStep = 0;
QString WizardFile;

namespace {
const QString kWelcome = QStringLiteral("Welcome to the Ad-Wizard. It will help you to set up your Ad.");
}  // namespace

TForm10::TForm10() : TForm(QStringLiteral("Form10"))
{
    SetCaption(QStringLiteral("Ad-Wizard"));
    SetBorder(Border::Tool);
    SetClientSize(457, 163);

    GroupBox1 = Make<TGroupBox>(Client(), QStringLiteral("GroupBox1"));
    GroupBox1->SetBounds(0, 0, 457, 163);
    GroupBox1->SetCaption(QStringLiteral("Ad-Wizard"));
    QWidget* g = GroupBox1->Inside();

    Image1 = Make<TImage>(g, QStringLiteral("Image1"));
    Image1->SetBounds(8, 16, 121, 137);
    Image1->SetPicture(QPixmap(QStringLiteral(":/wizard.png")));

    // The prompt, the inputs and the button share one column, centred.
    StaticText1 = Make<TStaticText>(g, QStringLiteral("StaticText1"));
    StaticText1->SetBounds(152, 24, 289, 17);
    StaticText1->SetCaption(kWelcome);
    // One pixel smaller than the window's text, so the welcome fits the frame.
    StaticText1->SetFont(10);
    Edit1 = Make<TEdit>(g, QStringLiteral("Edit1"));
    Edit1->SetBounds(180, 56, 233, 21);
    Edit1->SetMaxLength(200);
    Edit1->Hide();
    ComboBox1 = Make<TComboBox>(g, QStringLiteral("ComboBox1"));
    ComboBox1->SetBounds(232, 56, 129, 21);
    ComboBox1->SetItems(AdSections());
    ComboBox1->SetText(QStringLiteral("Business"));
    ComboBox1->Hide();
    BitBtn1 = Make<TBitBtn>(g, QStringLiteral("BitBtn1"));
    BitBtn1->SetBounds(204, 104, 185, 41);
    BitBtn1->SetGlyph(QPixmap(QStringLiteral(":/btn_autopost.png")));
    BitBtn1->SetCaption(QStringLiteral("Continue to Step 1 ->"));
    BitBtn1->OnClick = [this] { BitBtn1Click(); };
    OnCloseRequest = [this] { Leave(); };
}

// Clearing answers_ and WizardFile as well as the controls means a later run cannot write an
// earlier run's answers or file.
void TForm10::Leave()
{
    // Nothing reached the disk yet: the file is written whole at the last step.
    answers_.clear();
    WizardFile.clear();
    WizardStep = 0;
    Edit1->SetText(QString());
    Edit1->Hide();
    ComboBox1->Hide();
    StaticText1->SetCaption(kWelcome);
    BitBtn1->SetCaption(QStringLiteral("Continue to Step 1 ->"));
    Hide();
}

void TForm10::FormCreate()
{
    WizardStep = 0;
}

void TForm10::FormShow()
{
    WizardStep = 0;
}

void TForm10::BitBtn1Click()
{
    // The entry is read before the switch, so each step handles what was typed in answer to the
    // prompt shown before this press.
    const QString entry = Edit1->Text();
    switch (WizardStep) {
    case 0:
        Edit1->Show();
        StaticText1->SetCaption(QStringLiteral("Please enter a name for your Ad"));
        BitBtn1->SetCaption(QStringLiteral("Continue to Step 2 ->"));
        break;
    case 1: {
        // Only a plain name in the ad folder; the file itself is written
        // whole at the end, so an interrupted wizard leaves no broken ad.
        RequireAdName(entry, entry + QStringLiteral(".msg"));
        const QString file = AdPath(entry + QStringLiteral(".msg"));
        CheckCanCreate(file);
        WizardFile = file;
        answers_.clear();
        Edit1->SetText(QString());
        StaticText1->SetCaption(QStringLiteral("Please enter the title of your Ad"));
        BitBtn1->SetCaption(QStringLiteral("Continue to Step 3 ->"));
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5: {
        struct Step {
            // This member pointer selects which of the main window's edits receives the entry.
            TEdit* TForm1::*field;
            const char* prompt;
            const char* caption;
        };
        static const Step steps[] = {
            {&TForm1::Edit1, "Please enter the description of your Ad", "Continue to Step 4 ->"},
            {&TForm1::Edit2, "Please enter the URL you are promoting", "Continue to Step 5 ->"},
            {&TForm1::Edit3, "Please enter your e-mail adress", "Continue to Step 6 ->"},
            {&TForm1::Edit4, "Please select the category of your Ad", "Finish Setup ->"},
        };
        // Steps 2 to 5 map to indexes 0 to 3. For example, step 3 (the description) uses steps[1]:
        // it fills Form1->Edit2 and then asks for the URL.
        const Step& s = steps[WizardStep - 2];
        // Cutting answers_ to the answers of earlier steps before appending keeps each answer at
        // index WizardStep minus 2. For example, at step 4 the list keeps the title and
        // description, and the URL is appended third.
        answers_ = answers_.mid(0, WizardStep - 2);
        answers_.append(entry);
        if (Form1) {
            Form1->MarkAdSet();  // the answers are the current ad, kept at exit
            (Form1->*s.field)->SetText(entry);
        }
        Edit1->SetText(QString());
        // At step 5 the text entry is hidden and the section combo box is shown in its place.
        if (WizardStep == 5)
            Edit1->Hide();
        StaticText1->SetCaption(QString::fromLatin1(s.prompt));
        BitBtn1->SetCaption(QString::fromLatin1(s.caption));
        if (WizardStep == 5)
            ComboBox1->Show();
        break;
    }
    case 6: {
        const QString section = ComboBox1->Text();
        QStringList lines = answers_;
        // Padding to four lines keeps the section on the fifth line of the file even when fewer
        // answers were collected.
        while (lines.size() < 4)
            lines.append(QString());
        lines.append(section);
        // The file is written only here, whole. If this raises, WizardStep stays at 6, so the next
        // press tries the write again.
        WriteAdFile(WizardFile, lines);
        if (Form1)
            Form1->ComboBox1->SetText(section);
        ComboBox1->Hide();
        Edit1->Hide();
        StaticText1->SetCaption(kWelcome);
        ShowMessage(QStringLiteral("You have successfully completed the Ad-Wizard. Thank you"));
        // The shared increment below then makes this 1; FormShow sets it back to 0 when the window
        // is shown again.
        WizardStep = 0;
        Hide();
        break;
    }
    default:
        // A step outside 0 to 6 returns without incrementing.
        return;
    }
    ++WizardStep;
}
