// The splash window: shown while the windows are created, then it hands over
// to the main window.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/timers.h"

#include <memory>

class TForm3 : public TForm {
public:
    TForm3();

    TImage* Image1;
    TLabel* Label1;
    TLabel* Label2;
    std::unique_ptr<TTimer> Timer1;  // the hand-over, 5 s after creation

    void FormCreate() override;
    void Timer1Timer();
    // Called once every window exists; runs a hand-over that came due earlier.
    void AllFormsReady();

private:
    void handOver();
    void paintNow();
    bool due_ = false;  // the hand-over came due before every window existed
};

extern TForm3* Form3;
