// The Ad-Manager, and the listing of the ad folder that it shares with Autopost.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm12 : public TForm {
public:
    TForm12();
};

extern TForm12* Form12;

// Lists the ad folder "ads" into the given lists (either may be null), the
// Ad-Manager's first, and selects the first entry of each.
void ListAdFolder(TListBox* adManagerList, TListBox* autopostList);

// An ad's name names a file in the ad folder only: no folders, no "." or "..".
bool IsPlainFileName(const QString& name);
