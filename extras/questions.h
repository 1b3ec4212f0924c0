// The "Questions, Hints and Tips" window.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm11 : public TForm {
public:
    TForm11();
    void FormCreate() override;

    TStaticText* StaticText1;
    TMemo* Memo1;
    TButton* Button1;  // "Return"

    void Button1Click();

    // The questions and answers, line by line.
    static QStringList HelpLines();
};

extern TForm11* Form11;
