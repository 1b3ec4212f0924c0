/*
 * The Ad-Manager window lists the files of the ad folder, loads the chosen ad into its own fields
 * and into the main window's, and creates, saves and deletes ad files. The constructor builds the
 * controls, sets the tab order and connects the clicks. Save and Delete refresh this window's list
 * and the Autopost list from one read of the folder through ListAdFolder. Every path that changes
 * the selection ends in Button5Click, which reads the selected file's five lines in order (title,
 * description, URL, e-mail address, section).
 */
#include "adtools/admanager.h"

#include "adtools/autopost.h"
#include "main/tarnmain.h"
#include "platform/fileops.h"
#include "platform/sysutils.h"

#include <QWidget>

TForm12* Form12 = nullptr;

namespace {
// Autosize is off, so the label keeps the width and height given here.
TLabel* makeLabel(TForm* f, QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h)
{
    auto* l = f->Make<TLabel>(parent, QString::fromLatin1(name));
    l->SetAutoSize(false);
    l->SetBounds(x, y, w, h);
    l->SetFontColor(clBlack);
    l->SetFont(11, true);
    l->SetCaption(caption);
    return l;
}

// Every edit is 21 pixels high; the hint is set only when one is given.
TEdit* makeEdit(TForm* f, QWidget* parent, const char* name, int x, int y, int w, int maxLength, const char* hint)
{
    auto* e = f->Make<TEdit>(parent, QString::fromLatin1(name));
    e->SetBounds(x, y, w, 21);
    e->SetColor(clSkyBlue);
    e->SetMaxLength(maxLength);
    if (hint)
        e->SetHint(QString::fromLatin1(hint));
    return e;
}

TButton* makeButton(TForm* f, QWidget* parent, const char* name, const QString& caption, int x, int y, int w)
{
    auto* b = f->Make<TButton>(parent, QString::fromLatin1(name));
    b->SetBounds(x, y, w, 25);
    b->SetCaption(caption);
    return b;
}
}  // namespace

TForm12::TForm12() : TForm(QStringLiteral("Form12"))
{
    SetCaption(QStringLiteral("Ad-Manager"));
    SetBorder(Border::Tool);
    SetClientSize(437, 319);
    QWidget* c = Client();

    Label4 = makeLabel(this, c, "Label4", QStringLiteral("Advertisements"), 0, 8, 121, 13);
    Label4->SetCentred(true);
    ListBox1 = Make<TListBox>(c, QStringLiteral("ListBox1"));
    ListBox1->SetBounds(0, 24, 121, 193);
    ListBox1->SetColor(clSkyBlue);
    Button2 = makeButton(this, c, "Button2", QStringLiteral("Delete Advertisement"), 0, 224, 121);

    GroupBox2 = Make<TGroupBox>(c, QStringLiteral("GroupBox2"));
    GroupBox2->SetBounds(128, 0, 305, 281);
    GroupBox2->SetCaption(QStringLiteral("Advertisement"));
    // Controls placed in the group take coordinates relative to the group's inside.
    QWidget* g = GroupBox2->Inside();
    Label3 = makeLabel(this, g, "Label3", QStringLiteral("Name"), 80, 24, 105, 13);
    Label3->SetCentred(true);
    Edit2 = makeEdit(this, g, "Edit2", 80, 40, 105, 0, nullptr);
    // Each label sits on its field's row, level with the field's text.
    Label9 = makeLabel(this, g, "Label9", QStringLiteral("Title"), 8, 76, 70, 13);
    Edit7 = makeEdit(this, g, "Edit7", 80, 72, 209, 200, "Please enter the Title of your Ad into this box!");
    Label8 = makeLabel(this, g, "Label8", QStringLiteral("Description"), 8, 100, 70, 13);
    Edit6 = makeEdit(this, g, "Edit6", 80, 96, 209, 200, "You can enter the description of your Ad here!");
    Label7 = makeLabel(this, g, "Label7", QStringLiteral("URL"), 8, 124, 70, 13);
    Edit5 = makeEdit(this, g, "Edit5", 80, 120, 209, 0, "This is the internet address you want to promote!");
    Label6 = makeLabel(this, g, "Label6", QStringLiteral("Email"), 8, 148, 70, 13);
    Edit4 = makeEdit(this, g, "Edit4", 80, 144, 153, 200, "Please enter your email address into this box!");
    Label5 = makeLabel(this, g, "Label5", QStringLiteral("Section"), 8, 172, 70, 13);
    ComboBox1 = Make<TComboBox>(g, QStringLiteral("ComboBox1"));
    ComboBox1->SetBounds(80, 168, 113, 21);
    ComboBox1->SetColor(clSkyBlue);
    ComboBox1->SetItems(AdSections());
    ComboBox1->SetText(QStringLiteral("Business"));

    // Created after the group so they lie over its lower part.
    Button4 = makeButton(this, c, "Button4", QStringLiteral("New Advertisement"), 144, 248, 121);
    Button3 = makeButton(this, c, "Button3", QStringLiteral("Save Advertisement"), 280, 248, 121);
    Button1 = makeButton(this, c, "Button1", QStringLiteral("Close Window"), 296, 288, 137);

    // The chain runs down the fields top to bottom, then the list, then the buttons: New, Save,
    // Delete, Close. Each pair links one widget to the next, so eleven widgets need ten calls.
    const std::vector<QWidget*> tabOrder = {Edit2->Widget(),   Edit7->Widget(),   Edit6->Widget(),
                                            Edit5->Widget(),   Edit4->Widget(),   ComboBox1->Widget(),
                                            ListBox1->Widget(), Button4->Widget(), Button3->Widget(),
                                            Button2->Widget(), Button1->Widget()};
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    ListBox1->OnClick = [this] { ListBox1Click(); };
    Button4->OnClick = [this] { Button4Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    Button1->OnClick = [this] { Button1Click(); };
    // Closing from the frame takes the same path as the Close button and only hides the window.
    OnCloseRequest = [this] { Button1Click(); };
}

void TForm12::FormShow()
{
    // Only this window's list is refreshed here; Fill selects its first entry, and Button5Click
    // then loads that entry.
    ListAdFolder(ListBox1, nullptr);
    Button5Click();
}

// With no Form1, only this window's fields are filled. A missing file raises in AdReader's
// constructor, so the main window is not marked in that case.
void TForm12::Button5Click()
{
    // An empty folder is a normal state: nothing to load, nothing to report.
    const int index = ListBox1->ItemIndex();
    if (index < 0)
        return;
    // The name field is set first and the path is built from its text, so the file that is loaded
    // is the one the name field shows.
    Edit2->SetText(ListBox1->Items().Strings(index));
    AdReader f(AdPath(Edit2->Text()));
    // The main window now holds a chosen ad, which the exit write keeps.
    if (Form1)
        Form1->MarkAdSet();
    // Each line reaches both windows before the next is read.
    const std::pair<TEdit*, TEdit*> fields[] = {{Edit7, Form1 ? Form1->Edit1 : nullptr},
                                                {Edit6, Form1 ? Form1->Edit2 : nullptr},
                                                {Edit5, Form1 ? Form1->Edit3 : nullptr},
                                                {Edit4, Form1 ? Form1->Edit4 : nullptr}};
    for (const auto& [mine, main] : fields) {
        const QString line = f.Next();
        mine->SetText(line);
        if (main)
            main->SetText(line);
    }
    // The fifth line is the section. The main window's Edit6 receives the ad's name rather than a
    // line of the file.
    const QString section = f.Next();
    ComboBox1->SetText(section);
    if (Form1) {
        Form1->ComboBox1->SetText(section);
        Form1->Edit6->SetText(Edit2->Text());
    }
    f.Close();
}

void TForm12::ListBox1Click()
{
    Button5Click();
}

// Nothing is written here. Saving without editing the name creates a file named "New". The section
// returns to the constructor's default.
void TForm12::Button4Click()
{
    Edit2->SetText(QStringLiteral("New"));
    for (TEdit* e : {Edit7, Edit6, Edit5, Edit4})
        e->SetText(QString());
    ComboBox1->SetText(QStringLiteral("Business"));
}

void TForm12::Button3Click()
{
    const QString name = Edit2->Text();
    // The ad name is the file name itself, with no extension added, so it is checked both as a
    // plain name and as a listed file name. A refused name raises before anything is written.
    RequireAdName(name, name);
    WriteAdFile(AdPath(name), {Edit7->Text(), Edit6->Text(), Edit5->Text(), Edit4->Text(), ComboBox1->Text()});
    // Both lists are refreshed so Autopost can offer the new ad straight away.
    ListAdFolder(ListBox1, Form4 ? Form4->ListBox1 : nullptr);
    // The ad just saved is the one the user means to post.
    const int saved = ListBox1->Items().IndexOf(name);
    // IndexOf returns -1 when the listing does not show the name; the selection then stays on the
    // first entry that Fill chose.
    if (saved >= 0)
        ListBox1->SetItemIndex(saved);
    Button5Click();
}

void TForm12::Button2Click()
{
    const int index = ListBox1->ItemIndex();
    if (index < 0)
        return;
    const QString entry = ListBox1->Items().Strings(index);
    // The default ad is never deleted, because the main window loads it at start-up and writes it
    // back at exit.
    if (entry == kDefaultAdName)
        return;
    DeleteFile(AdPath(entry));  // a refused deletion shows in the listing
    ListAdFolder(ListBox1, Form4 ? Form4->ListBox1 : nullptr);
    // After the refresh the first entry is loaded. If the folder is now empty, Button5Click
    // returns early and the fields keep their last contents.
    Button5Click();
}

void TForm12::Button1Click()
{
    Hide();
}

namespace {
void Fill(TListBox* list, const QStringList& names)
{
    // A null list is skipped, which lets a caller refresh only one of the two windows.
    if (!list)
        return;
    list->Items().Assign(names);
    // An empty listing sets no index.
    if (!names.isEmpty())
        list->SetItemIndex(0);
}
}  // namespace

void ListAdFolder(TListBox* adManagerList, TListBox* autopostList)
{
    // The folder is read once, so both lists receive the same names.
    const QStringList names = ListAds();
    Fill(adManagerList, names);
    Fill(autopostList, names);
}
