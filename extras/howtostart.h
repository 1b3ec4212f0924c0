// The "How do I start?" window.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm2 : public TForm {
public:
    TForm2();
};

extern TForm2* Form2;
