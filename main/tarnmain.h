// The main window: the ad, the advertising database, the submission center
// and the settings, with the submission engine behind them.
#pragma once

#include "main/sitepage.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/shell.h"
#include "platform/timers.h"
#include "platform/webbrowser.h"

#include <QTime>
#include <functional>
#include <memory>

// The one submission run the program has.
struct SubmissionRun {
    int CurrentSiteIndex = 0;
    bool SubmittingFlag = false;
    int SweepStep = 0;
    TColor SweepColour = 0;
    QTime RowTime;
    int BlinkPhase = 0;
    // Start is running (its offline question may be open).
    bool Starting = false;
    // The site whose page could not be built in this run, or -1.
    int FailedSite = -1;
};

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    // ---- page control and pages
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;  // "Your Advertisement"
    TTabSheet* TabSheet4;  // "Advertising Database (Networks and Sites)"
    TTabSheet* TabSheet2;  // "Submission Center"
    TTabSheet* TabSheet3;  // "Settings and Options"
    TMainMenu* MainMenu1;

    // ---- page 1
    TStaticText* StaticText3;
    TStaticText* StaticText6;
    TLabel* Label8;
    TLabel* Label6;
    TLabel* Label10;
    TLabel* Label15;
    TEdit* Edit6;
    TBitBtn* button8;
    TBitBtn* BitBtn6;
    TBitBtn* BitBtn3;
    TLabel* Label1;
    TEdit* Edit1;
    TLabel* Label2;
    TEdit* Edit2;
    TLabel* Label3;
    TEdit* Edit3;
    TLabel* Label4;
    TEdit* Edit4;
    TLabel* Label5;
    TComboBox* ComboBox1;
    TMemo* Memo2;
    TImage* Image19;
    TImage* Image5;
    TStatusBar* StatusBar1;
    TListBox* ListBox1;  // hidden: script addresses
    TListBox* ListBox3;  // hidden: the default ad during set-up
    TListBox* ListBox4;  // hidden: the start-up flag file

    // ---- page 2
    TStaticText* StaticText2;
    TEdit* Edit5;
    TScrollBar* ScrollBar1;
    TStaticText* StaticText1;
    TListBox* ListBox2;  // the site names
    TLabel* Label13;
    std::unique_ptr<TWebBrowser> WebBrowser2;
    TImage* Image18;
    TImage* Image6;
    TStatusBar* StatusBar2;
    TListBox* ListBox5;  // hidden: the script database
    TListBox* ListBox6;  // hidden: the page being built

    // ---- page 3
    TStaticText* StaticText5;
    TBitBtn* button2;
    TBitBtn* button3;
    TButton* Button9;
    TButton* Button10;
    TImage* Image1;
    TImage* Image2;
    TLabel* Label9;
    TImage* Image3;
    TImage* Image13;
    TLabel* Label11;
    TImage* Image8;
    TImage* Image7;
    TImage* Image12;
    TLabel* Label12;
    TLabel* Label7;
    TProgressBar* ProgressBar1;
    TImage* Image4;
    TStaticText* StaticText8;
    TListView* ListView1;
    TImage* Image17;
    TImage* Image9;
    TStatusBar* StatusBar3;

    // ---- page 4
    TStaticText* StaticText4;
    TPanel* Panel1;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn1;
    TBitBtn* SetupAutopost;
    TCheckBox* CheckBox1;
    TLabel* Label14;
    TBitBtn* BitBtn4;
    TImage* Image16;
    TImage* Image10;
    TStatusBar* StatusBar4;

    // ---- timers
    std::unique_ptr<TTimer> Timer1;  // submission step, 10 s
    std::unique_ptr<TTimer> Timer2;  // clock, 1 s
    std::unique_ptr<TTimer> Timer5;  // activity sweep, 100 ms
    std::unique_ptr<TTimer> Timer6;  // lamps, 800 ms
    std::unique_ptr<TTimer> Timer7;  // connection poll, 4 s

    // ---- menu items
    TMenuItem* File1;
    TMenuItem* Exit1;
    TMenuItem* Help1;
    TMenuItem* SetupAutopost1;
    TMenuItem* AdManager1;
    TMenuItem* Wizard1;
    TMenuItem* Help2;
    TMenuItem* HowdoIstart1;
    TMenuItem* QuestionsTipsandHints1;
    TMenuItem* N3;
    TMenuItem* About1;
    TMenuItem* Contact1;
    TMenuItem* N4;
    TMenuItem* VisitourHomepage1;
    TMenuItem* Checkforupdates1;
    TMenuItem* Checknow1;
    TMenuItem* RelatedProducts1;

    // ---- fields
    TNotifyIcon TrayIcon;
    int ProgramVersion = 0;
    QString ProgramFolder;
    SubmissionRun Run;

    // An ad field was typed into, or another ad loaded, since the start: only
    // then may the exit write replace the stored default ad.
    bool AdFieldsSet = false;
    void MarkAdSet() { AdFieldsSet = true; }

    // ---- set-up and shut-down
    void FormCreate() override;
    void FormClose() override;
    void FormDestroy() override;
    void Exit1Click();
    void BitBtn4Click();

    // ---- page builder
    // Where the marker lines of ListBox5 are; made when the database loads.
    sitepage::MarkerIndex ScriptIndex;
    void LoadScriptDatabase();  // "values.txt" into ListBox5, and its index
    void BuildSitePage(int i);
    void CutSiteBlock(int i);
    void FillPlaceholders();
    QString SubmissionPagePath() const;
    bool WebBrowser2NewWindow2();

    // ---- run control, step, displays
    bool CheckConnection();
    void Button1Click();   // Start
    void Button2Click();   // Stop
    void Button9Click();   // Pause
    void Button10Click();  // Resume
    void Timer1Timer();    // step
    void Timer2Timer();    // clock
    void Timer5Timer();    // sweep
    void Timer6Timer();    // lamps
    void Timer7Timer();    // connection poll
    void TabSheet1Show();
    void RestartSweep();
    void ClearSweep();

    // ---- commands: other windows, About, the maker's pages, site browser
    void Button8Click();
    void AdManager1Click();
    void Wizard1Click();
    void SetupAutopost1Click();
    void HowdoIstart1Click();
    void QuestionsTipsandHints1Click();
    void Checknow1Click();
    void About1Click();
    void Contact1Click();
    void VisitourHomepage1Click();
    void RelatedProducts1Click();
    void ScrollBar1Change();
    // Fits the site browser's range to the site list and shows its first site.
    void ResetSiteBrowser();
    static QString AboutText();

private:
    // Tells the lamps' visibility watch that the lamp timer ticked.
    std::function<void()> lampTicked_;

    void buildLayout();
    void buildMenu();
    void bindHandlers();
    void bindCommands();
};

extern TForm1* Form1;

// The sections an ad may be placed in, as every section box lists them.
QStringList AdSections();
