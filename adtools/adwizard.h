// The Ad-Wizard: creates one ad file from six answers, one step at a time.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <QString>
#include <QStringList>

class TForm10 : public TForm {
public:
    TForm10();

    TGroupBox* GroupBox1;
    TImage* Image1;            // the wizard
    TStaticText* StaticText1;  // the prompt
    TEdit* Edit1;              // the answer
    TComboBox* ComboBox1;      // the section
    TBitBtn* BitBtn1;          // the one button

    void FormCreate() override;
    void FormShow() override;
    void BitBtn1Click();
    // The way out of a wizard left half-way (it has no button for that): back
    // to the welcome step with the entry empty; nothing is written.
    void Leave();

private:
    QStringList answers_;  // title, description, URL, e-mail, until the last step writes them
};

extern TForm10* Form10;

// The step the next press runs (0 to 6).
extern int WizardStep;
// The ad file being created: AdPath(name + ".msg"), named at step 1, written
// whole at step 6.
extern QString WizardFile;
