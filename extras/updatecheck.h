// The update window: checks the maker's site for a newer version and
// downloads its installer with a progress display.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/httpclient.h"

#include <memory>

class TAutoupdate : public TForm {
public:
    TAutoupdate();
    ~TAutoupdate() override;

    TLabel* Label3;
    TProgressBar* ProgressBar1;
    TLabel* Label1;
    TLabel* Label2;
    TButton* Button1;
    TButton* Button2;
    TMemo* Memo1;  // never visible: receives the version file
    std::unique_ptr<THttpClient> IdHTTP1;

    // The site both files come from; tests point it at a loopback server.
    QString SiteUrl;

    void FormCreate() override;
    void Button1Click();
    void Button2Click();
    void IdHTTP1Work(qint64 count);
    // The progress display for `count` bytes read of `total` (-1: not announced).
    void ShowProgress(qint64 count, qint64 total);

    bool Checking() const { return checking_; }

private:
    void runCheck();
    bool checking_ = false;
};

extern TAutoupdate* Autoupdate;
