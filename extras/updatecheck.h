// The update window.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TAutoupdate : public TForm {
public:
    TAutoupdate();
    void FormCreate() override;
};

extern TAutoupdate* Autoupdate;
