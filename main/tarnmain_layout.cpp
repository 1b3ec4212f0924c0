// Main window controls: places, texts, colours, hints, pictures and the menu.
#include "main/appinfo.h"
#include "main/tarnmain.h"

#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Background of the getting-started memo. TColor keeps red in its low byte and blue in its high
// one, as kBlueMax (0xFF0000) in the display code shows; red and blue are equal here, so either
// byte order gives the same colour.
constexpr TColor kLightGreen = 0xC0DCC0;  // red 192, green 220, blue 192

// Pictures come from the Qt resource root, so art("banner.png") loads ":/banner.png"; a name not
// in the resources gives a null pixmap and the control shows no picture.
QPixmap art(const char* name)
{
    return QPixmap(QStringLiteral(":/") + QString::fromLatin1(name));
}

// A label at (x, y); with a size it keeps that size, without one it takes its text's.
TLabel* makeLabel(TForm* f, QWidget* page, const char* name, const QString& caption, int x, int y, int w = -1,
                  int h = -1)
{
    auto* l = f->Make<TLabel>(page, QString::fromLatin1(name));
    // Only the width decides which case applies, so a caller that gives a width must give a height
    // as well, or -1 reaches SetBounds as the height.
    if (w >= 0) {
        l->SetAutoSize(false);
        l->SetBounds(x, y, w, h);
    } else {
        l->SetBounds(x, y, 1, 1);
    }
    l->SetCaption(caption);
    return l;
}

TStaticText* makeStatic(TForm* f, QWidget* page, const char* name, const QString& caption, int x, int y, int w,
                        int h)
{
    auto* s = f->Make<TStaticText>(page, QString::fromLatin1(name));
    s->SetBounds(x, y, w, h);
    s->SetCaption(caption);
    return s;
}

TEdit* makeEdit(TForm* f, QWidget* page, const char* name, int x, int y, int w, int h)
{
    auto* e = f->Make<TEdit>(page, QString::fromLatin1(name));
    e->SetBounds(x, y, w, h);
    // Every edit box gets the sky blue background, including Edit5, which the database page makes
    // read-only.
    e->SetColor(clSkyBlue);
    return e;
}

TBitBtn* makeBitBtn(TForm* f, QWidget* page, const char* name, const QString& caption, const char* glyph, int x,
                    int y, int w, int h)
{
    auto* b = f->Make<TBitBtn>(page, QString::fromLatin1(name));
    b->SetBounds(x, y, w, h);
    b->SetCaption(caption);
    b->SetGlyph(art(glyph));
    return b;
}

TImage* makeImage(TForm* f, QWidget* page, const char* name, const char* picture, int x, int y, int w, int h,
                  bool shown = true)
{
    auto* i = f->Make<TImage>(page, QString::fromLatin1(name));
    i->SetBounds(x, y, w, h);
    // A null picture name leaves the image empty; Image4 is built that way because the activity
    // sweep draws straight onto its canvas.
    if (picture)
        i->SetPicture(art(picture));
    // Lamps that light only during a run or a blink pass false and start hidden.
    i->SetVisible(shown);
    return i;
}

// Status bars sit on the page's bottom edge, whatever the tab row's height.
TStatusBar* makeStatusBar(TForm* f, QWidget* page, const char* name)
{
    auto* s = f->Make<TStatusBar>(page, QString::fromLatin1(name));
    // The layout holds only the stretch and the bar: controls placed with SetBounds are not added
    // to it, so it leaves their positions alone. A widget takes one layout, so this is called once
    // per page.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // With the stretch above taking all spare height, the fixed 17 pixels keep the bar a single
    // row on the bottom edge.
    s->Widget()->setFixedHeight(17);
    layout->addWidget(s->Widget());
    return s;
}
}  // namespace

// Lets the lamp timer rest while its lamps can't be seen (tarnmain_display.cpp).
std::function<void()> WatchLampVisibility(TForm1* form);

QStringList AdSections()
{
    // Seven sections; the section box on the first page lists them and starts on the first,
    // Business.
    return {QStringLiteral("Business"), QStringLiteral("Computers"), QStringLiteral("Education"),
            QStringLiteral("Entertainment"), QStringLiteral("Government"), QStringLiteral("Personal"),
            QStringLiteral("Miscellaneous")};
}

void TForm1::buildLayout()
{
    SetCaption(QStringLiteral("Tarnfly - ") + appinfo::MakerHost());
    SetBorder(Border::Single, true);
    SetClientSize(623, 558);
    Handle()->setWindowIcon(QIcon(QStringLiteral(":/appicon.png")));

    PageControl1 = Make<TPageControl>(this, Client(), QStringLiteral("PageControl1"));
    PageControl1->SetBounds(0, 10, 625, 550);
    // The sheets are added in the order 1, 4, 2, 3, so object names do not follow tab order:
    // TabSheet2 is the third tab, the Submission Center, and TabSheet3 the fourth.
    TabSheet1 = PageControl1->AddPage(QStringLiteral("TabSheet1"), QStringLiteral("Your Advertisement"));
    TabSheet4 =
        PageControl1->AddPage(QStringLiteral("TabSheet4"), QStringLiteral("Advertising Database (Networks and Sites)"));
    TabSheet2 = PageControl1->AddPage(QStringLiteral("TabSheet2"), QStringLiteral("Submission Center"));
    TabSheet3 = PageControl1->AddPage(QStringLiteral("TabSheet3"), QStringLiteral("Settings and Options"));
    // TabSheet1Show, in the display code, turns on the connection poll Timer7 when this page
    // shows.
    PageControl1->SetActivePage(TabSheet1);
    PageControl1->Tabs()->tabBar()->setDrawBase(false);
    // Tabs drawn as buttons that light up under the mouse.
    PageControl1->Tabs()->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 3px 6px; margin-right: 2px; border: 1px solid #808080; "
                       "border-radius: 2px; background: #d4d0c8; color: black; }"
                       "QTabBar::tab:selected { background: #ffffff; border-style: inset; }"
                       "QTabBar::tab:hover { background: #e8f0ff; }"));
    // Each page's Window colour is set to clWindowColour, the palette role its background is drawn
    // from.
    for (int i = 0; i < PageControl1->PageCount(); ++i) {
        QWidget* page = PageControl1->Page(i)->Page();
        QPalette p = page->palette();
        p.setColor(QPalette::Window, ToQColor(clWindowColour));
        page->setPalette(p);
    }

    // ---- page 1 "Your Advertisement"
    QWidget* p1 = TabSheet1->Page();
    // Built before the clock: the clock's mask below is cut from this box's geometry.
    StaticText3 = makeStatic(this, p1, "StaticText3", QStringLiteral("Your Advertisement"), 272, 16, 96, 17);
    // CheckConnection replaces this text with the connection kind it finds, and the Timer7 poll
    // writes an offline notice here when the check fails.
    StaticText6 = makeStatic(this, p1, "StaticText6", QStringLiteral("Checking your Connection...please wait"), 424,
                             16, 191, 17);
    StaticText6->SetColor(clSkyBlue);
    Label8 = makeLabel(this, p1, "Label8", QStringLiteral("Tarnfly Version: ") + appinfo::VersionText(), 8, 8);
    Label6 = makeLabel(this, p1, "Label6", QStringLiteral("Built: 10th May 2006"), 8, 24);
    // The clock: Timer2Timer writes the date and time here on each tick, so the caption "Label10"
    // shows only until the first one.
    Label10 = makeLabel(this, p1, "Label10", QStringLiteral("Label10"), 216, 32, 193, 13);
    Label10->SetCentred(true);
    // A fixed size: the clock's text changes every second, and a label that
    // may change size makes the page lay itself out and repaint the tab row
    // and frame along with it.
    Label10->Widget()->setFixedSize(193, 13);
    // Opaque, so a tick repaints the clock alone and not the page behind it.
    // The one row it shares with the caption box above is left to that box.
    QWidget* clock = Label10->Widget();
    clock->setAutoFillBackground(true);
    // StaticText3 (272,16,96,17) ends on row 32, the first row of the clock at (216,32,193,13), so
    // the overlap is x 272 to 367 on row 32; moved by the clock's origin it is (56,0,96,1), the
    // strip the mask leaves out.
    const QRect shared = StaticText3->Widget()->geometry().intersected(clock->geometry());
    clock->setMask(QRegion(clock->rect()) - QRegion(shared.translated(-clock->pos())));
    Label15 = makeLabel(this, p1, "Label15", QStringLiteral("Selected Advertisement:"), 264, 64, 121, 13);
    Label15->SetCentred(true);
    Edit6 = makeEdit(this, p1, "Edit6", 264, 80, 121, 21);
    button8 = makeBitBtn(this, p1, "button8", QStringLiteral("Ad-Manager"), "btn_admanager.png", 0, 64, 129, 41);
    BitBtn6 = makeBitBtn(this, p1, "BitBtn6", QStringLiteral("Ad-Wizard"), "btn_adwizard.png", 0, 108, 129, 41);
    BitBtn3 = makeBitBtn(this, p1, "BitBtn3", QStringLiteral("Autopost"), "btn_autopost.png", 0, 152, 129, 41);
    Label1 = makeLabel(this, p1, "Label1", QStringLiteral("Title"), 192, 104);
    Edit1 = makeEdit(this, p1, "Edit1", 216, 104, 209, 21);
    Label2 = makeLabel(this, p1, "Label2", QStringLiteral("Description"), 160, 136);
    // The description is not written into the site page, which gets title, URL, email and section;
    // this text goes into the "Currently submitting Ad" caption during a run.
    Edit2 = makeEdit(this, p1, "Edit2", 216, 136, 209, 21);
    Label3 = makeLabel(this, p1, "Label3", QStringLiteral("URL"), 192, 168);
    Edit3 = makeEdit(this, p1, "Edit3", 216, 168, 209, 21);
    Label4 = makeLabel(this, p1, "Label4", QStringLiteral("Email"), 240, 200);
    Edit4 = makeEdit(this, p1, "Edit4", 272, 200, 153, 21);
    Label5 = makeLabel(this, p1, "Label5", QStringLiteral("Section"), 272, 232);
    // Its text is the section the page builder puts into each site page.
    ComboBox1 = Make<TComboBox>(p1, QStringLiteral("ComboBox1"));
    ComboBox1->SetBounds(312, 232, 113, 21);
    ComboBox1->SetColor(clSkyBlue);
    ComboBox1->SetItems(AdSections());
    ComboBox1->SetText(QStringLiteral("Business"));
    // Title, description and email are capped at 200 characters; the URL box Edit3 is not capped
    // here.
    for (TEdit* e : {Edit1, Edit2, Edit4})
        e->SetMaxLength(200);
    Edit1->SetHint(QStringLiteral("Please enter the Title of your Ad into this box!"));
    Edit2->SetHint(QStringLiteral("You can enter the description of your Ad here!"));
    Edit3->SetHint(QStringLiteral("This is the internet address you want to promote!"));
    Edit4->SetHint(QStringLiteral("Please enter your email address into this box!"));
    button8->SetHint(QStringLiteral("Click here to Manage, Create and Select unlimited Ads"));

    Memo2 = Make<TMemo>(p1, QStringLiteral("Memo2"));
    Memo2->SetBounds(136, 272, 297, 57);
    Memo2->SetColor(kLightGreen);
    Memo2->SetFontColor(clBlack);
    Memo2->SetBold(true);
    Memo2->SetWordWrap(true);
    Memo2->SetVerticalScrollBar(true);
    Memo2->SetLines({QStringLiteral("How to get started: "), QStringLiteral("1. click on the *Your Advertisement* "),
                     QStringLiteral("Panel, enter your details."), QStringLiteral("2. go to the "),
                     QStringLiteral("*Submission Center* panel."), QStringLiteral("3. click the *Start "),
                     QStringLiteral("Submission* button! It's that "), QStringLiteral("easy!")});
    Memo2->SetCentred(true);
    // The picture at (432,80) and the banner at (120,328) repeat in the same places on each page.
    Image19 = makeImage(this, p1, "Image19", "photo_pen.png", 432, 80, 185, 153);
    Image5 = makeImage(this, p1, "Image5", "banner.png", 120, 328, 377, 129);
    // setStatus in the run code writes the same text to all four status bars and to Label7.
    StatusBar1 = makeStatusBar(this, p1, "StatusBar1");
    // Made without a parent, these lists sit on no page and serve as line stores; ListBox1 holds
    // the script addresses, whose count is the number of sites a run posts to.
    ListBox1 = Make<TListBox>(nullptr, QStringLiteral("ListBox1"));
    ListBox3 = Make<TListBox>(nullptr, QStringLiteral("ListBox3"));
    ListBox4 = Make<TListBox>(nullptr, QStringLiteral("ListBox4"));

    // ---- page 2 "Advertising Database (Networks and Sites)"
    QWidget* p2 = TabSheet4->Page();
    StaticText2 = makeStatic(this, p2, "StaticText2", QStringLiteral("Advertising Database (Networks and Sites)"),
                             136, 8, 206, 17);
    Edit5 = makeEdit(this, p2, "Edit5", 120, 32, 233, 21);
    Edit5->SetReadOnly(true);
    ScrollBar1 = Make<TScrollBar>(p2, QStringLiteral("ScrollBar1"));
    ScrollBar1->SetBounds(128, 56, 217, 17);
    // No sites yet: one position, so a move never reads past the site list.
    ScrollBar1->SetMax(0);
    StaticText1 = makeStatic(this, p2, "StaticText1", QStringLiteral("Your Ad will be submitted to these Networks/Sites"),
                             112, 128, 239, 17);
    // Site names: a run names each report row from this list and selects the current site in it;
    // Button2Click and the run end select the first again.
    ListBox2 = Make<TListBox>(p2, QStringLiteral("ListBox2"));
    ListBox2->SetBounds(136, 148, 193, 105);
    ListBox2->SetColor(clSkyBlue);
    Label13 = makeLabel(this, p2, "Label13",
                        QStringLiteral("Note: Some sites may require manual submission or confirmation of email address."),
                        336, 196, 89, 69);
    Label13->SetWordWrap(true);
    Image18 = makeImage(this, p2, "Image18", "photo_server.png", 432, 80, 185, 153);
    Image6 = makeImage(this, p2, "Image6", "banner.png", 120, 328, 377, 129);
    StatusBar2 = makeStatusBar(this, p2, "StatusBar2");
    // ListBox5 holds the script database read from values.txt, ListBox6 the page lines a site's
    // block is cut into.
    ListBox5 = Make<TListBox>(nullptr, QStringLiteral("ListBox5"));
    ListBox6 = Make<TListBox>(nullptr, QStringLiteral("ListBox6"));

    // ---- page 3 "Submission Center"
    QWidget* p3 = TabSheet2->Page();
    StaticText5 = makeStatic(this, p3, "StaticText5", QStringLiteral("Submission Center"), 248, 8, 91, 17);
    button2 = makeBitBtn(this, p3, "button2", QStringLiteral("Start Submission"), "btn_start.png", 16, 48, 121, 41);
    button3 = makeBitBtn(this, p3, "button3", QStringLiteral("Stop Submission"), "btn_stop.png", 16, 96, 121, 41);
    Button9 = Make<TButton>(p3, QStringLiteral("Button9"));
    Button9->SetBounds(144, 48, 49, 17);
    Button9->SetCaption(QStringLiteral("Pause"));
    Button10 = Make<TButton>(p3, QStringLiteral("Button10"));
    Button10->SetBounds(144, 72, 49, 17);
    Button10->SetCaption(QStringLiteral("Resume"));
    // Lamps: three rows; the blinking lamps lie above the steady ones.
    Image1 = makeImage(this, p3, "Image1", "lamp_red.png", 216, 56, 17, 17);
    // Sibling widgets stack in creation order, so in each row the images made later lie over the
    // earlier ones when shown.
    Image2 = makeImage(this, p3, "Image2", "lamp_green.png", 217, 56, 17, 17, false);
    Label9 = makeLabel(this, p3, "Label9", QStringLiteral("Autopost not scheduled"), 240, 56, 249, 17);
    Label9->SetWordWrap(true);
    Image3 = makeImage(this, p3, "Image3", "lamp_green.png", 217, 72, 17, 17);
    // Timer6Timer shows this lamp on one phase and hides it on the other whether or not a run is
    // on, so this row blinks while the timer runs.
    Image13 = makeImage(this, p3, "Image13", "lamp_lit.png", 217, 72, 17, 17, false);
    Label11 = makeLabel(this, p3, "Label11", QStringLiteral("All systems running correctly"), 240, 72);
    // showSubmitting swaps this row: the green Image7 while a run is submitting, the red Image8
    // otherwise.
    Image8 = makeImage(this, p3, "Image8", "lamp_red.png", 216, 88, 17, 17);
    Image7 = makeImage(this, p3, "Image7", "lamp_green.png", 217, 88, 17, 17, false);
    // Lit on the blink's shown phase only while Run.SubmittingFlag is set; LampWatch stops the
    // blink timer while this page cannot be seen.
    Image12 = makeImage(this, p3, "Image12", "lamp_lit.png", 217, 88, 17, 17, false);
    Label12 = makeLabel(this, p3, "Label12", QStringLiteral("Currently not submitting"), 240, 88);
    Label7 = makeLabel(this, p3, "Label7", QStringLiteral("Status: -Inactive-"), 160, 120, 257, 13);
    Label7->SetCentred(true);
    ProgressBar1 = Make<TProgressBar>(p3, QStringLiteral("ProgressBar1"));
    ProgressBar1->SetBounds(176, 136, 233, 17);
    ProgressBar1->SetRange(0, 95);
    // The sweep canvas is 191 pixels wide: Timer5Timer's strip k covers x 2k-2 to 2k, so strip 1
    // is x 0 to 2 and strip 96 is the last that starts inside (190 < 191).
    Image4 = makeImage(this, p3, "Image4", nullptr, 200, 160, 191, 25);
    // Transparency takes the bottom-left colour, which ClearSweep paints across the whole bitmap,
    // so a cleared sweep shows the page behind it.
    Image4->SetTransparent(true);
    StaticText8 = makeStatic(this, p3, "StaticText8", QStringLiteral(" Submission status report"), 232, 208, 121, 17);
    ListView1 = Make<TListView>(p3, QStringLiteral("ListView1"));
    ListView1->SetBounds(120, 232, 377, 97);
    ListView1->SetColor(clWhite);
    // A row's box is ticked when its site is marked done and stays clear while it is submitting or
    // after it failed.
    ListView1->SetCheckBoxes(true);
    ListView1->SetGridLines(true);
    // Sub-item 0 is the site and sub-item 1 the status, the column the run code reads as
    // kStatusColumn.
    ListView1->AddColumn(QStringLiteral("Time"), 70);
    ListView1->AddColumn(QStringLiteral("Site"), 185);
    ListView1->AddColumn(QStringLiteral("Status"), 100);
    Image17 = makeImage(this, p3, "Image17", "photo_keyboard.png", 432, 80, 185, 153);
    Image17->SetStretch(true);
    Image9 = makeImage(this, p3, "Image9", "banner.png", 120, 328, 377, 129);
    StatusBar3 = makeStatusBar(this, p3, "StatusBar3");
    // Called after the lamps and TabSheet2 exist: the watch hangs on that page, and Timer6Timer
    // calls the returned function on each tick; once the page is gone the function does nothing.
    lampTicked_ = WatchLampVisibility(this);

    // ---- page 4 "Settings and Options"
    QWidget* p4 = TabSheet3->Page();
    StaticText4 = makeStatic(this, p4, "StaticText4", QStringLiteral("Settings and Options"), 240, 8, 102, 17);
    Panel1 = Make<TPanel>(p4, QStringLiteral("Panel1"));
    Panel1->SetBounds(184, 32, 209, 161);
    // Placed inside the panel, so (8,8) is relative to it, page position (192,40); the two buttons
    // below are children of the page inside the panel's area and, made later, lie over it.
    BitBtn2 = makeBitBtn(this, Panel1->Inside(), "BitBtn2", QStringLiteral("Ad-Manager"), "btn_admanager.png", 8, 8,
                         193, 41);
    BitBtn2->SetHint(QStringLiteral("Click here to Load an Ad"));
    BitBtn1 = makeBitBtn(this, p4, "BitBtn1", QStringLiteral("Ad-Wizard"), "btn_adwizard.png", 192, 92, 193, 41);
    SetupAutopost =
        makeBitBtn(this, p4, "SetupAutopost", QStringLiteral("Autopost Setup"), "btn_autopost.png", 192, 144, 193, 41);
    // The box has no caption of its own; Label14 beside it carries the text.
    CheckBox1 = Make<TCheckBox>(p4, QStringLiteral("CheckBox1"));
    CheckBox1->SetBounds(232, 198, 17, 17);
    CheckBox1->SetChecked(true);
    Label14 = makeLabel(this, p4, "Label14", QStringLiteral("Show tips on startup?"), 248, 200);
    BitBtn4 = makeBitBtn(this, p4, "BitBtn4", QStringLiteral("Save Settings"), "btn_savesettings.png", 232, 216, 113,
                         41);
    Image16 = makeImage(this, p4, "Image16", "photo_spanner.png", 432, 80, 185, 153);
    Image10 = makeImage(this, p4, "Image10", "banner.png", 120, 328, 377, 129);
    StatusBar4 = makeStatusBar(this, p4, "StatusBar4");
}

void TForm1::buildMenu()
{
    // Entries are added first and Build runs once they are all in, before SetMenu gives the menu
    // to the window.
    MainMenu1 = new TMainMenu(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->Add(QStringLiteral("File1"), QStringLiteral("&File"));
    Exit1 = File1->Add(QStringLiteral("Exit1"), QStringLiteral("&Exit"));
    Exit1->SetBitmap(art("menu_exit.png"));

    // Help1 carries the "&Setup" menu, while the Help menu is Help2; an & marks the next letter as
    // the access key.
    Help1 = MainMenu1->Add(QStringLiteral("Help1"), QStringLiteral("&Setup"));
    SetupAutopost1 = Help1->Add(QStringLiteral("SetupAutopost1"), QStringLiteral("&Autopost-Setup"));
    SetupAutopost1->SetBitmap(art("btn_autopost.png"));
    AdManager1 = Help1->Add(QStringLiteral("AdManager1"), QStringLiteral("&Ad-Manager"));
    AdManager1->SetBitmap(art("btn_admanager.png"));
    Wizard1 = Help1->Add(QStringLiteral("Wizard1"), QStringLiteral("&Ad-Wizard"));
    Wizard1->SetBitmap(art("btn_adwizard.png"));

    Help2 = MainMenu1->Add(QStringLiteral("Help2"), QStringLiteral("&Help"));
    HowdoIstart1 = Help2->Add(QStringLiteral("HowdoIstart1"), QStringLiteral("&How do I start?"));
    HowdoIstart1->SetBitmap(art("menu_howdoistart.png"));
    QuestionsTipsandHints1 =
        Help2->Add(QStringLiteral("QuestionsTipsandHints1"), QStringLiteral("&Questions, Tips and Hints"));
    QuestionsTipsandHints1->SetBitmap(art("menu_questions.png"));
    N3 = Help2->Add(QStringLiteral("N3"), QStringLiteral("-"));
    About1 = Help2->Add(QStringLiteral("About1"), QStringLiteral("&About"));
    About1->SetBitmap(art("menu_about.png"));
    Contact1 = Help2->Add(QStringLiteral("Contact1"), QStringLiteral("&Contact"));
    Contact1->SetBitmap(art("menu_questions.png"));
    N4 = Help2->Add(QStringLiteral("N4"), QStringLiteral("-"));
    VisitourHomepage1 = Help2->Add(QStringLiteral("VisitourHomepage1"), QStringLiteral("&Visit our Homepage"));
    VisitourHomepage1->SetBitmap(art("menu_homepage.png"));

    // Two top-level entries close the bar: Check for updates with a single Check now item, and
    // Related Products with no items.
    Checkforupdates1 = MainMenu1->Add(QStringLiteral("Checkforupdates1"), QStringLiteral("&Check for updates!"));
    Checknow1 = Checkforupdates1->Add(QStringLiteral("Checknow1"), QStringLiteral("&Check now!"));
    RelatedProducts1 = MainMenu1->Add(QStringLiteral("RelatedProducts1"), QStringLiteral("&Related Products"));
    MainMenu1->Build();
    SetMenu(MainMenu1);
}
