// The Autopost window: timed tasks that post an ad at a time of day.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/timers.h"

class TForm4 : public TForm {
public:
    TForm4();
    ~TForm4() override;

    TListView* ListView1;  // the tasks
    TListBox* ListBox1;    // ad file names
    TTimer* Timer1;        // the due-task check, 5 s
};

extern TForm4* Form4;
