// The "Questions, Hints and Tips" window.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm11 : public TForm {
public:
    TForm11();
    void FormCreate() override;
};

extern TForm11* Form11;
