// The Ad-Manager, and the listing of the ad folder that it shares with Autopost.
#pragma once

#include "adtools/adrecord.h"
#include "platform/controls.h"
#include "platform/forms.h"

class TForm12 : public TForm {
public:
    TForm12();

    TLabel* Label4;      // "Advertisements"
    TListBox* ListBox1;  // ad names
    TButton* Button2;    // "Delete Advertisement"
    TGroupBox* GroupBox2;
    TLabel* Label3;      // "Name"
    TEdit* Edit2;        // name
    TLabel* Label9;      // "Title"
    TEdit* Edit7;        // title
    TLabel* Label8;      // "Description"
    TEdit* Edit6;        // description
    TLabel* Label7;      // "URL"
    TEdit* Edit5;        // URL
    TLabel* Label6;      // "Email"
    TEdit* Edit4;        // e-mail address
    TLabel* Label5;      // "Section"
    TComboBox* ComboBox1;  // section
    TButton* Button4;    // "New Advertisement"
    TButton* Button3;    // "Save Advertisement"
    TButton* Button1;    // "Close Window"

    void FormShow() override;
    void Button5Click();  // load the selected ad here and into the main window
    void ListBox1Click();
    void Button4Click();  // New
    void Button3Click();  // Save
    void Button2Click();  // Delete
    void Button1Click();  // Close
};

extern TForm12* Form12;

// Lists the ad folder into the given lists (either may be null), the
// Ad-Manager's first, and selects the first entry of each.
void ListAdFolder(TListBox* adManagerList, TListBox* autopostList);
