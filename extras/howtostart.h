// The "How do I start?" window.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm2 : public TForm {
public:
    TForm2();

    TMemo* Memo1;
    TImage* Image1;
    TButton* Button1;  // "Return "

    void Button1Click();

    // The help text, line by line.
    static QStringList HelpLines();
};

extern TForm2* Form2;
