// The tips window: a notice and a random tip at start-up.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <functional>

class TForm9 : public TForm {
public:
    TForm9();

    TMemo* Memo1;
    TCheckBox* CheckBox1;
    TLabel* Label1;
    TButton* Button1;
    TListBox* ListBox1;  // hidden scratch list

    void FormCreate() override;
    void FormShow() override;
    void Button1Click();

    static QString Notice();
    static QString Tip(int n);  // n from 0 to 8
    // Draws the tip number, 0 to 8; tests replace it.
    static std::function<int()> DrawTip;
};

extern TForm9* Form9;
