// The Ad-Manager.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm12 : public TForm {
public:
    TForm12();
};

extern TForm12* Form12;
