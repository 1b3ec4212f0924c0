// The controls the windows are built from, as thin classes over Qt widgets.
// Texts are always shown as plain text.
#pragma once

#include "platform/classes.h"
#include "platform/dispatch.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QCheckBox;
class QComboBox;
class QListView;
class QTreeWidget;
class QTreeWidgetItem;
class QProgressBar;
class QScrollBar;
class QTabWidget;
class QFrame;
class QMenuBar;
class QMenu;
class QAction;

// What a control shows of a very long text set by the program: a prefix of
// this many characters, so that measuring and drawing it stays quick. The
// control keeps the whole text for the program. A field showing only a prefix
// takes no edits from the user (an edit of the prefix would drop the hidden
// rest) and says so in its tooltip, until the program sets a text that fits.
inline constexpr qsizetype kShownTextChars = 4096;
QString ShownText(const QString& text);
// What a control showing a prefix of `whole` tells the user; empty for a
// null `whole` (the control shows its whole text).
QString ShownPrefixNote(const QString& whole);

// Colour value as blue * 65536 + green * 256 + red.
using TColor = unsigned;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clWindowColour = 10053120;  // red 0, green 102, blue 153
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// What a page control watches of the form it sits on: whether the form is
// open, and each time it opens (after the form's show handler).
class TFormEvents {
public:
    virtual bool Visible() const = 0;
    virtual void AddShowListener(std::function<void()> f) = 0;

protected:
    ~TFormEvents() = default;
};

class TControl {
public:
    TControl(QWidget* widget, const QString& name);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const QString& Name() const { return name_; }
    QWidget* Widget() const { return widget_; }
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetHint(const QString& hint);
    QString Hint() const;
    void SetColor(TColor c);  // background
    void SetFontColor(TColor c);
    void SetFont(int pixelSize, bool bold = false);

protected:
    // A note shown in the tooltip below the hint; empty for none.
    void SetNote(const QString& note);
    QWidget* widget_;
    QString name_;
    bool visible_ = true;

private:
    void showToolTip();
    QString note_;
};

class TLabel : public TControl {
public:
    TLabel(QWidget* parent, const QString& name);
    void SetCaption(const QString& text);
    QString Caption() const;
    // Without a fixed size a label takes the size of its text.
    void SetAutoSize(bool on) { autoSize_ = on; }
    void SetCentred(bool on);
    void SetWordWrap(bool on);
    void SetTransparent(bool on);

private:
    QLabel* label_;
    bool autoSize_ = true;
    QString full_;  // the whole caption when the label shows a prefix of it
};

// Framed caption: centred text in a sunken border.
class TStaticText : public TControl {
public:
    TStaticText(QWidget* parent, const QString& name);
    void SetCaption(const QString& text);
    QString Caption() const;

private:
    QLabel* label_;
};

class TEdit : public TControl {
public:
    TEdit(QWidget* parent, const QString& name);
    QString Text() const;
    void SetText(const QString& text);  // not bound by MaxLength
    // Limits what the user types or pastes (a paste inserts what fits); 0
    // means no limit. A text set by the program may be longer: the user then
    // deletes from it but adds nothing.
    void SetMaxLength(int n);
    void SetReadOnly(bool on);
    // The user changed the text (typing, pasting).
    std::function<void()> OnChange;
    QLineEdit* Line() const { return edit_; }

private:
    QLineEdit* edit_;
    bool readOnly_ = false;
    // The whole text while the field shows a prefix of it (a very long text
    // set by the program); the field is read-only meanwhile.
    QString full_;
};

class TMemo : public TControl {
public:
    TMemo(QWidget* parent, const QString& name);
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void AddLine(const QString& line);
    void SetCentred(bool on);
    void SetBold(bool on);
    void SetWordWrap(bool on);
    void SetVerticalScrollBar(bool on);
    // Typing changes nothing; the text can still be selected and copied.
    void SetReadOnly(bool on);
    QTextEdit* Editor() const { return edit_; }

private:
    QTextEdit* edit_;
    bool centred_ = false;
};

class TButton : public TControl {
public:
    TButton(QWidget* parent, const QString& name);
    void SetCaption(const QString& text);
    QString Caption() const;
    // A picture to the left of the caption.
    void SetGlyph(const QPixmap& pm);
    void Click();  // as if the user clicked
    std::function<void()> OnClick;

private:
    QPushButton* button_;
};
using TBitBtn = TButton;

class TCheckBox : public TControl {
public:
    TCheckBox(QWidget* parent, const QString& name);
    bool Checked() const;
    void SetChecked(bool on);
    std::function<void()> OnClick;

private:
    QCheckBox* box_;
};

class TComboBox : public TControl {
public:
    TComboBox(QWidget* parent, const QString& name);
    QString Text() const;
    void SetText(const QString& text);
    void SetItems(const QStringList& items);
    QStringList Items() const;
    std::function<void()> OnChange;  // user edits or picks

private:
    QComboBox* combo_;
    // As TEdit's. Meanwhile a pick from the open list still replaces the
    // whole text; keys and the wheel do not step through the list.
    QString full_;
    class StepGuard;
    StepGuard* guard_;  // owned by the box; keeps keys and the wheel from stepping
};

// A list box. Without a parent it is a hidden list: a plain line list with no
// widget behind it.
class TListBox : public TControl {
public:
    TListBox(QWidget* parent, const QString& name);
    ~TListBox() override;
    TStringList& Items() { return items_; }
    const TStringList& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    // Selecting by program does not run OnClick; an index outside the list
    // raises "List index out of bounds (%d)".
    void SetItemIndex(int index);
    std::function<void()> OnClick;  // the user changed the selection

private:
    struct Model;
    void itemsChanged();
    TStringList items_;
    int itemIndex_ = -1;
    QListView* view_ = nullptr;
    Model* model_ = nullptr;
    bool programmatic_ = false;
};

class TListView;

class TListItem {
public:
    explicit TListItem(QTreeWidgetItem* item, const TListView* owner = nullptr);
    QString Caption() const;
    void SetCaption(const QString& text);
    int SubItemCount() const { return static_cast<int>(subItems_.size()); }
    QString SubItem(int i) const;      // raises for a missing entry
    void SetSubItem(int i, const QString& text);  // raises for a missing entry
    void AddSubItem(const QString& text);
    bool Checked() const;
    void SetChecked(bool on);
    // A picture of the owner's small images in front of the caption; -1 for none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    QTreeWidgetItem* Item() const { return item_; }

private:
    friend class TListView;
    // Whether the owner lets the user edit the caption in place; a caption
    // showing only a prefix is not editable meanwhile.
    void allowEdit(bool on);
    QTreeWidgetItem* item_;
    const TListView* owner_;
    bool editAllowed_ = false;
    QString caption_;  // the whole caption when the row shows a prefix of it
    QStringList subItems_;
    int imageIndex_ = -1;
};

// Report list: rows with columns, optional check boxes.
class TListView : public TControl {
public:
    TListView(QWidget* parent, const QString& name);
    ~TListView() override;
    void AddColumn(const QString& caption, int width);
    void SetCheckBoxes(bool on) { checkBoxes_ = on; }
    void SetGridLines(bool on);
    int Count() const { return static_cast<int>(rows_.size()); }
    TListItem* Add();
    TListItem* Item(int i) const;  // raises "List index out of bounds (%d)"
    void Delete(int i);             // raises "List index out of bounds (%d)"
    void Clear();
    // The selected row, or -1.
    int ItemIndex() const;
    void SetItemIndex(int index);  // -1 clears the selection
    // Without read-only the user may edit a row's caption in place (a click on
    // the selected row, or F2); the other columns stay as they are.
    void SetReadOnly(bool on);
    // Pictures for the rows and the column headers.
    void SetSmallImages(const QList<QPixmap>& images) { images_ = images; }
    QPixmap SmallImage(int index) const;  // null outside the list
    void SetColumnImage(int column, int index);
    QTreeWidget* Tree() const { return tree_; }

private:
    QTreeWidget* tree_;
    bool checkBoxes_ = false;
    bool readOnly_ = true;
    QList<QPixmap> images_;
    std::vector<std::unique_ptr<TListItem>> rows_;
};

// Drawing surface of an image's bitmap.
class TCanvas {
public:
    explicit TCanvas(std::function<void()> changed) : changed_(std::move(changed)) {}
    QImage& Bitmap() { return image_; }
    const QImage& Bitmap() const { return image_; }
    TColor BrushColor() const { return brush_; }
    void SetBrushColor(TColor c) { brush_ = c; }
    void SetPenColor(TColor c) { pen_ = c; }
    // Outline in the pen colour, fill in the brush colour; right and bottom exclusive.
    void Rectangle(int left, int top, int right, int bottom);
    TColor Pixel(int x, int y) const;

private:
    friend class TImage;
    QImage image_;
    TColor brush_ = clWhite;
    TColor pen_ = clBlack;
    std::function<void()> changed_;
};

class TImage : public TControl {
public:
    TImage(QWidget* parent, const QString& name);
    ~TImage() override;
    void SetPicture(const QPixmap& pm);
    const QPixmap& Picture() const { return picture_; }
    void SetStretch(bool on);
    // Pixels of the bitmap's bottom-left colour are not drawn.
    void SetTransparent(bool on);
    // The image's own bitmap, created white at its size on first use.
    TCanvas& Canvas();
    // What the control shows, for tests and screenshots.
    QImage Rendered() const;

private:
    struct View;
    View* view_;
    QPixmap picture_;
    bool stretch_ = false;
    bool transparent_ = false;
    TCanvas canvas_;
};

class TProgressBar : public TControl {
public:
    TProgressBar(QWidget* parent, const QString& name);
    int Position() const { return position_; }
    void SetPosition(int p);  // past the maximum shows a full bar
    int Max() const { return max_; }
    void SetRange(int min, int max);

private:
    QProgressBar* bar_;
    int position_ = 0;
    int min_ = 0, max_ = 100;
};

class TScrollBar : public TControl {
public:
    TScrollBar(QWidget* parent, const QString& name);
    int Position() const;
    void SetPosition(int p);
    int Max() const;
    void SetMax(int m);
    std::function<void()> OnChange;  // every change of the position

private:
    QScrollBar* bar_;
};

class TStatusBar : public TControl {
public:
    TStatusBar(QWidget* parent, const QString& name);
    QString SimpleText() const;
    void SetSimpleText(const QString& text);

private:
    QLabel* label_;
};

class TPanel : public TControl {
public:
    TPanel(QWidget* parent, const QString& name);
    QWidget* Inside() const { return widget_; }
};

// A framed group with a caption; its controls are placed inside it.
class TGroupBox : public TControl {
public:
    TGroupBox(QWidget* parent, const QString& name);
    void SetCaption(const QString& text);
    QString Caption() const;
    QWidget* Inside() const { return widget_; }
};

class TPageControl;
class TTabSheet {
public:
    TTabSheet(TPageControl* owner, const QString& name, const QString& caption);
    const QString& Name() const { return name_; }
    QWidget* Page() const { return page_; }
    QString Caption() const { return caption_; }
    std::function<void()> OnShow;  // the page became visible

private:
    QString name_;
    QString caption_;
    QWidget* page_;
};

class TPageControl : public TControl {
public:
    TPageControl(TFormEvents* form, QWidget* parent, const QString& name);
    ~TPageControl() override;
    TTabSheet* AddPage(const QString& name, const QString& caption);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Page(int i) const { return pages_.at(static_cast<size_t>(i)).get(); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    QTabWidget* Tabs() const { return tabs_; }

private:
    void pageShown();
    TFormEvents* form_;
    QTabWidget* tabs_;
    std::vector<std::unique_ptr<TTabSheet>> pages_;
};

class TMenuItem {
public:
    TMenuItem(const QString& name, const QString& caption);
    ~TMenuItem();
    const QString& Name() const { return name_; }
    const QString& Caption() const { return caption_; }
    TMenuItem* Add(const QString& name, const QString& caption);
    void SetBitmap(const QPixmap& pm);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Item(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    QAction* Action() const { return action_; }
    QMenu* Menu() const { return menu_; }
    void Click();
    std::function<void()> OnClick;

private:
    friend class TMainMenu;
    void bindInto(QMenu* parentMenu);
    QString name_;
    QString caption_;
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> items_;
    QPixmap bitmap_;
};

// The menu keeps its bar until a form takes it (TForm::SetMenu); the form's
// window owns it from then on.
class TMainMenu {
public:
    explicit TMainMenu(const QString& name);
    ~TMainMenu();
    TMainMenu(const TMainMenu&) = delete;
    TMainMenu& operator=(const TMainMenu&) = delete;
    QMenuBar* Bar() const;
    // Top-level items; an item with a handler and no sub-items acts at once.
    TMenuItem* Add(const QString& name, const QString& caption);
    // Binds the items to Qt once they are all added.
    void Build();
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Item(int i) const { return items_.at(static_cast<size_t>(i)).get(); }

private:
    QString name_;
    QPointer<QMenuBar> bar_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};
