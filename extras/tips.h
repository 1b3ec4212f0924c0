// The tips window: a notice and a random tip at start-up.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

#include <functional>
#include <optional>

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

// The start-up flag file "tips.txt": its first line, "Checkbox1" or
// "Checkbox0", says whether the tips window opens at start-up.
extern const QString kTipsFlagFile;
// Saves the flag through `list`, which then holds its one line, as the tips
// window's OK and the main window's Save Settings do.
void SaveTipsFlag(TListBox* list, bool showTips);
// What a first line of the file says: show the tips, do not, or nothing.
std::optional<bool> TipsFlagOf(const QString& firstLine);
