// Main window: set-up at creation, the data files, and shut-down.
#include "main/tarnmain.h"

#include "adtools/adrecord.h"
#include "extras/tips.h"
#include "main/appinfo.h"
#include "platform/sysutils.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() : TForm(QStringLiteral("Form1"))
{
    Timer1 = std::make_unique<TTimer>(10000, false, QStringLiteral("Form1.Timer1"));
    Timer2 = std::make_unique<TTimer>(1000, true, QStringLiteral("Form1.Timer2"));
    Timer5 = std::make_unique<TTimer>(100, false, QStringLiteral("Form1.Timer5"));
    Timer6 = std::make_unique<TTimer>(800, true, QStringLiteral("Form1.Timer6"));
    Timer7 = std::make_unique<TTimer>(4000, false, QStringLiteral("Form1.Timer7"));
    WebBrowser2 = std::make_unique<TWebBrowser>();
    buildLayout();
    buildMenu();
    bindHandlers();
    bindCommands();
}

TForm1::~TForm1()
{
    // The timers and the browser go first, as members, before the window's controls.
    delete MainMenu1;
}

void TForm1::bindHandlers()
{
    button2->OnClick = [this] { Button1Click(); };
    button3->OnClick = [this] { Button2Click(); };
    Button9->OnClick = [this] { Button9Click(); };
    Button10->OnClick = [this] { Button10Click(); };
    BitBtn4->OnClick = [this] { BitBtn4Click(); };
    Exit1->OnClick = [this] { Exit1Click(); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    Timer5->OnTimer = [this] { Timer5Timer(); };
    Timer6->OnTimer = [this] { Timer6Timer(); };
    Timer7->OnTimer = [this] { Timer7Timer(); };
    TabSheet1->OnShow = [this] { TabSheet1Show(); };
    WebBrowser2->OnNewWindow = [this] { Dispatch([this] { WebBrowser2NewWindow2(); }); };
    // Typing sets an ad the exit write may keep.
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->OnChange = [this] { MarkAdSet(); };
    ComboBox1->OnChange = [this] { MarkAdSet(); };
}

void TForm1::FormCreate()
{
    ProgramFolder = ExecutableFolder();
    ProgramVersion = appinfo::kProgramVersion;
    Run.SubmittingFlag = false;
    Run.BlinkPhase = 0;
    TrayIcon.Add(Application->Icon(), Application->Title());
    SetColor(clWindowColour);
    ProgressBar1->SetColor(clWhite);  // the bar's border

    // Each file loads on its own, so one missing file does not leave the
    // others unloaded; each failure is shown with its own message.
    auto load = [](TListBox* list, const QString& name) {
        bool ok = false;
        Dispatch([&] {
            list->Items().Clear();
            list->Items().LoadFromFile(name);
            ok = true;
        });
        return ok;
    };
    const bool urlsOk = load(ListBox1, QStringLiteral("urls.txt"));
    const bool namesOk = load(ListBox2, QStringLiteral("data.txt"));
    const bool adOk = load(ListBox3, AdPath(kDefaultAdName));
    bool scriptsOk = false;
    Dispatch([&] {
        LoadScriptDatabase();
        scriptsOk = true;
    });

    // The site browser's range fits the site list whatever loaded.
    ResetSiteBrowser();
    bool sitesOk = false;
    if (namesOk)
        Dispatch([&] {
            Edit5->SetText(ListBox2->Items().Strings(0));
            sitesOk = true;
        });
    if (urlsOk && sitesOk && adOk && scriptsOk)
        for (TStatusBar* s : {StatusBar1, StatusBar2, StatusBar3, StatusBar4})
            s->SetSimpleText(QStringLiteral("Datasets loaded, ready for submission!"));
    if (sitesOk)
        ListBox2->SetItemIndex(0);
    if (adOk) {
        Dispatch([&] {
            const TStringList& ad = ListBox3->Items();
            Edit1->SetText(ad.Strings(0));
            Edit2->SetText(ad.Strings(1));
            Edit3->SetText(ad.Strings(2));
            Edit4->SetText(ad.Strings(3));
            ComboBox1->SetText(ad.Strings(4));
            Edit6->SetText(kDefaultAdName);
        });
    }
}

void TForm1::FormClose()
{
    TrayIcon.Delete();
    Application->Terminate();
}

void TForm1::Exit1Click()
{
    Application->Terminate();
}

void TForm1::FormDestroy()
{
    sitepage::RemoveOwnPages();
    // Every timer is off by now (DestroyAllForms), so nothing fires behind
    // this write's error box. The stored default ad is replaced only by an ad
    // the user set: one nobody touched stays exactly as stored, whatever its
    // number of lines, and a set-up that stopped early writes nothing.
    if (AdFieldsSet)
        WriteAdFile(AdPath(kDefaultAdName),
                    {Edit1->Text(), Edit2->Text(), Edit3->Text(), Edit4->Text(), ComboBox1->Text()});
    TrayIcon.Delete();
}

void TForm1::BitBtn4Click()
{
    SaveTipsFlag(ListBox4, CheckBox1->Checked());
}
