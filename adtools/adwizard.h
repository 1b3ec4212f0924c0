// The Ad-Wizard.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm10 : public TForm {
public:
    TForm10();
};

extern TForm10* Form10;
