/*
 * Wraps Qt widgets in controls with one shared base: each constructor creates its widget, keeps it
 * in `widget_` and casts it to the concrete type it just made, and TControl handles geometry,
 * visibility, colours, fonts and the tooltip. Text controls whose text is longer than
 * kShownTextChars show only a prefix, keep the whole text in a field that is null otherwise, read
 * back the whole text, lock editing and add a length note to the tooltip. TListBox shows a
 * TStringList through a list model that is reset on every change of the list. Menus are built in
 * two steps: items are added first, then Build creates the Qt actions.
 */
#include "platform/controls.h"

#include "platform/sysutils.h"

#include <QAbstractListModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>

// Cuts the text to kShownTextChars UTF-16 units; a text at or under the limit comes back
// unchanged.
QString ShownText(const QString& text)
{
    if (text.size() <= kShownTextChars)
        return text;
    qsizetype n = kShownTextChars;
    // The last kept unit starts a surrogate pair whose second half lies past the cut, so it is
    // dropped too and the prefix ends one unit short rather than on half a character.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString ShownPrefixNote(const QString& whole)
{
    // A null text means the whole text shows, and then the tooltip gets no note.
    if (whole.isNull())
        return {};
    // For example, "a" followed by one emoji is three units but counts as 2 characters.
    qsizetype chars = 0;  // a surrogate pair is one character
    for (qsizetype i = 0; i < whole.size(); ++i)
        if (!(whole.at(i).isLowSurrogate() && i > 0 && whole.at(i - 1).isHighSurrogate()))
            ++chars;
    // The English locale groups the digits the same way whatever the system locale is, for example
    // 12,345.
    return QStringLiteral("This text is %1 characters long; only the start is shown.")
        .arg(QLocale(QLocale::English).toString(chars));
}

namespace {
// What a control shows of `text`; `whole` keeps the text when only a prefix
// of it shows, and is null otherwise.
QString shownKeepingWhole(const QString& text, QString& whole)
{
    // `whole` is non-null exactly when ShownText will cut, so Text() and Caption() can read the
    // widget whenever nothing was cut.
    whole = text.size() > kShownTextChars ? text : QString();
    return ShownText(text);
}
}  // namespace

QColor ToQColor(TColor c)
{
    // TColor holds red in its lowest byte, green in the next and blue in the third: 0xC8D0D4 gives
    // red 0xD4, green 0xD0 and blue 0xC8.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c)
{
    // The reverse packing; alpha is dropped, so a round trip keeps only the three colour bytes.
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) | (static_cast<TColor>(c.blue()) << 16);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(QWidget* widget, const QString& name) : widget_(widget), name_(name)
{
    // The widget may be null: TListBox without a parent has none, and TImage sets its view later.
    // Every member below checks for this before using it.
    if (widget_)
        widget_->setObjectName(name);
}

TControl::~TControl() = default;

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (widget_)
        widget_->setGeometry(left, top, width, height);
}

int TControl::Left() const
{
    return widget_ ? widget_->x() : 0;
}
int TControl::Top() const
{
    return widget_ ? widget_->y() : 0;
}
int TControl::Width() const
{
    return widget_ ? widget_->width() : 0;
}
int TControl::Height() const
{
    return widget_ ? widget_->height() : 0;
}

void TControl::SetVisible(bool v)
{
    // The flag is kept even without a widget, so a list box with no view still answers as hidden.
    visible_ = v;
    if (widget_)
        widget_->setVisible(v);
}

void TControl::SetHint(const QString& hint)
{
    if (!widget_)
        return;
    // The hint is kept as a dynamic property on the widget, and Hint() reads it back from there;
    // with no widget the hint is lost.
    widget_->setProperty("hintText", hint);
    showToolTip();
}

void TControl::SetNote(const QString& note)
{
    note_ = note;
    showToolTip();
}

void TControl::showToolTip()
{
    if (!widget_)
        return;
    // The hint and the note each take a line, empty ones are left out, and an empty result clears
    // the tooltip.
    QStringList lines;
    for (const QString& l : {Hint(), note_})
        if (!l.isEmpty())
            lines.append(l);
    // The text is HTML-escaped and wrapped in a pre-whitespace paragraph: the tooltip is shown as
    // rich text, the line break survives and no text of the caller is read as markup.
    widget_->setToolTip(lines.isEmpty() ? QString()
                                        : QStringLiteral("<p style='white-space:pre'>%1</p>")
                                              .arg(lines.join(QLatin1Char('\n')).toHtmlEscaped()));
}

QString TControl::Hint() const
{
    return widget_ ? widget_->property("hintText").toString() : QString();
}

void TControl::SetColor(TColor c)
{
    if (!widget_)
        return;
    // Base, Window and Button are all set so that edits, frames and buttons each take the colour
    // from their own role.
    QPalette p = widget_->palette();
    p.setColor(QPalette::Base, ToQColor(c));
    p.setColor(QPalette::Window, ToQColor(c));
    p.setColor(QPalette::Button, ToQColor(c));
    widget_->setPalette(p);
    // Without auto-fill, a plain widget does not paint its Window colour at all.
    widget_->setAutoFillBackground(true);
}

void TControl::SetFontColor(TColor c)
{
    if (!widget_)
        return;
    QPalette p = widget_->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    p.setColor(QPalette::Text, ToQColor(c));
    p.setColor(QPalette::ButtonText, ToQColor(c));
    widget_->setPalette(p);
}

void TControl::SetFont(int pixelSize, bool bold)
{
    if (!widget_)
        return;
    QFont f = widget_->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    widget_->setFont(f);
}

// ---------------------------------------------------------------- labels

TLabel::TLabel(QWidget* parent, const QString& name) : TControl(new QLabel(parent), name)
{
    label_ = static_cast<QLabel*>(widget_);
    // Plain text, so a caption with angle brackets shows as typed.
    label_->setTextFormat(Qt::PlainText);
    SetFontColor(clWhite);
}

void TLabel::SetCaption(const QString& text)
{
    // The label shows the prefix and `full_` keeps the whole caption, which Caption() prefers when
    // it is non-null.
    label_->setText(shownKeepingWhole(text, full_));
    // With autoSize_ set, the label is resized to fit the new text.
    if (autoSize_)
        label_->adjustSize();
}

QString TLabel::Caption() const
{
    return full_.isNull() ? label_->text() : full_;
}

void TLabel::SetCentred(bool on)
{
    label_->setAlignment(on ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool on)
{
    label_->setWordWrap(on);
    // Wrapped text keeps its top alignment, added to whatever horizontal alignment was set before.
    label_->setAlignment(label_->alignment() | Qt::AlignTop);
}

void TLabel::SetTransparent(bool on)
{
    // A transparent label simply does not fill its background.
    label_->setAutoFillBackground(!on);
}

TStaticText::TStaticText(QWidget* parent, const QString& name) : TControl(new QLabel(parent), name)
{
    label_ = static_cast<QLabel*>(widget_);
    label_->setTextFormat(Qt::PlainText);
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_->setAlignment(Qt::AlignCenter);
    SetColor(clWhite);
    SetFontColor(clBlack);
}

void TStaticText::SetCaption(const QString& text)
{
    label_->setText(text);
}

QString TStaticText::Caption() const
{
    return label_->text();
}

// ---------------------------------------------------------------- edits

namespace {
// Binds what the user types or pastes; text set by the program may be longer.
// A paste that does not fit whole inserts what fits, as typing stops at the
// limit; a change that inserts nothing that fits is refused. A field over the
// limit takes deletions, and undo or redo may bring back a text it held since
// the program set its text; nothing else.
//
// Only a change the user makes may be found Invalid: the line edit then takes
// it back. Were any other text (the program's, one brought back by undo)
// found Invalid, the line edit would let the next change through unchecked.
class LengthValidator : public QValidator {
public:
    // Parented to the edit, so it is destroyed with it. Every text change, including the program's
    // own, passes through held, so before_ always holds the text the next user change starts from.
    LengthValidator(int max, QLineEdit* edit) : QValidator(edit), max_(max), edit_(edit)
    {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { held(t); });
        held(edit->text());
    }

    // The program sets the field's text between these two.
    void BeginProgramText()
    {
        // While the program sets text, validate accepts anything. Clearing the hashes means undo
        // can bring back only the over-limit texts held since this point.
        programSet_ = true;
        heldOverLimit_.clear();
    }
    void EndProgramText()
    {
        programSet_ = false;
        // The program's text becomes the base for the next user change.
        held(edit_->text());
    }

    State validate(QString& input, int& pos) const override
    {
        // Accepts a text within the limit, anything while the program sets the text, and any text
        // that matches the hash of one held earlier, which undo or redo brings back.
        if (input.size() <= max_ || programSet_ || heldOverLimit_.contains(qHash(input)))
            return Acceptable;
        // With the cursor out of range, the change cannot be located in the text.
        if (pos < 0 || pos > input.size())
            return Invalid;
        // The change replaced before_[start, keptFrom) with input[start, pos):
        // what follows the cursor is old text.
        const qsizetype after = input.size() - pos;
        const qsizetype keptFrom = before_.size() - after;
        // The text after the cursor must be the old tail unchanged; any other kind of change is
        // refused.
        if (keptFrom < 0 || QStringView(input).mid(pos) != QStringView(before_).mid(keptFrom))
            return Invalid;
        qsizetype start = 0;
        const qsizetype limit = std::min<qsizetype>(pos, keptFrom);
        // start is the first unit where the new text differs from the old one, so input[start,
        // pos) is what was inserted.
        while (start < limit && input.at(start) == before_.at(start))
            ++start;
        // Nothing was inserted, so this is a deletion, accepted even when the field stays over the
        // limit.
        if (start == pos)
            return Acceptable;  // a deletion
        const qsizetype excess = input.size() - max_;
        // Continuing the example: excess is 8 - 6 = 2 and cut is 6, so "YZ" goes and the field
        // holds "abcdWX" with the cursor at 6. Typing one letter into a full 6-unit field gives
        // cut == start, so that change is refused.
        qsizetype cut = pos - excess;  // keep the inserted text up to here
        // The kept part does not end in half a surrogate pair.
        if (cut > start && input.at(cut - 1).isHighSurrogate())
            --cut;
        // Nothing inserted fits, so the line edit takes the whole change back.
        if (cut <= start)
            return Invalid;
        // The validator returns the shortened text by changing input and pos in place.
        input.remove(cut, pos - cut);
        pos = static_cast<int>(cut);
        return Acceptable;
    }

private:
    void held(const QString& text)
    {
        before_ = text;
        // Only over-limit texts need remembering; shorter ones pass the size check anyway.
        if (text.size() > max_)
            heldOverLimit_.insert(qHash(text));
    }

    int max_;
    QLineEdit* edit_;
    QString before_;
    bool programSet_ = false;
    // Hashes of the over-limit texts the field has held since the program last set its text.
    QSet<size_t> heldOverLimit_;
};
}  // namespace

TEdit::TEdit(QWidget* parent, const QString& name) : TControl(new QLineEdit(parent), name)
{
    edit_ = static_cast<QLineEdit*>(widget_);
    // textEdited fires only for user edits, not for setText, so SetText never runs OnChange.
    QObject::connect(edit_, &QLineEdit::textEdited, [this] { RunHandler(OnChange); });
}

QString TEdit::Text() const
{
    return full_.isNull() ? edit_->text() : full_;
}

void TEdit::SetText(const QString& text)
{
    // The validator is a LengthValidator only when SetMaxLength installed one. validator() returns
    // a const pointer, hence the cast.
    auto* limit = dynamic_cast<LengthValidator*>(const_cast<QValidator*>(edit_->validator()));
    if (limit)
        limit->BeginProgramText();
    edit_->setText(shownKeepingWhole(text, full_));
    if (limit)
        limit->EndProgramText();
    // The cursor goes to the start, so a long text shows its beginning.
    edit_->setCursorPosition(0);
    // A prefix is kept read-only so that no edit of it can stand in for the whole text.
    edit_->setReadOnly(readOnly_ || !full_.isNull());
    SetNote(ShownPrefixNote(full_));
}

void TEdit::SetMaxLength(int n)
{
    // The old validator is deleted before the new one is set; n <= 0 removes the limit.
    delete edit_->validator();
    edit_->setValidator(n > 0 ? new LengthValidator(n, edit_) : nullptr);
}

void TEdit::SetReadOnly(bool on)
{
    readOnly_ = on;
    // Clearing read-only does not unlock a field that shows only a prefix.
    edit_->setReadOnly(readOnly_ || !full_.isNull());
}

TMemo::TMemo(QWidget* parent, const QString& name) : TControl(new QTextEdit(parent), name)
{
    edit_ = static_cast<QTextEdit*>(widget_);
    edit_->setAcceptRichText(false);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QStringList TMemo::Lines() const
{
    const QString t = edit_->toPlainText();
    // An empty document still has one block; it reads as no lines rather than one empty line.
    if (t.isEmpty() && edit_->document()->blockCount() <= 1)
        return {};
    // Blocks come back from toPlainText joined by '\n', the same separator SetLines uses.
    return t.split(QLatin1Char('\n'));
}

void TMemo::SetLines(const QStringList& lines)
{
    edit_->setPlainText(lines.join(QLatin1Char('\n')));
    // setPlainText resets the block formats, so the centring is applied again.
    if (centred_)
        SetCentred(true);
}

void TMemo::AddLine(const QString& line)
{
    // Rebuilds the whole text for each line, so the cost grows with what the memo holds.
    QStringList l = Lines();
    l.append(line);
    SetLines(l);
}

void TMemo::SetCentred(bool on)
{
    centred_ = on;
    QTextCursor c(edit_->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(on ? Qt::AlignHCenter : Qt::AlignLeft);
    // Merging into a format that sets only the alignment changes every block's alignment and keeps
    // the rest of its format.
    c.mergeBlockFormat(f);
}

void TMemo::SetBold(bool on)
{
    QFont f = edit_->font();
    f.setBold(on);
    edit_->setFont(f);
}

void TMemo::SetWordWrap(bool on)
{
    edit_->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TMemo::SetVerticalScrollBar(bool on)
{
    edit_->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetReadOnly(bool on)
{
    edit_->setReadOnly(on);
    // Selecting with the mouse or the keyboard and copying stay possible.
    if (on)
        edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// ---------------------------------------------------------------- buttons

TButton::TButton(QWidget* parent, const QString& name) : TControl(new QPushButton(parent), name)
{
    button_ = static_cast<QPushButton*>(widget_);
    // Not auto-default, so Enter in a dialog does not press the button.
    button_->setAutoDefault(false);
    // Clicks go through Click(), so a click by the program and one by the user run the same
    // handler.
    QObject::connect(button_, &QPushButton::clicked, [this] { Click(); });
}

void TButton::SetCaption(const QString& text)
{
    button_->setText(text);
}

QString TButton::Caption() const
{
    return button_->text();
}

void TButton::SetGlyph(const QPixmap& pm)
{
    button_->setIcon(QIcon(pm));
    button_->setIconSize(pm.size());
}

void TButton::Click()
{
    RunHandler(OnClick);
}

TCheckBox::TCheckBox(QWidget* parent, const QString& name) : TControl(new QCheckBox(parent), name)
{
    box_ = static_cast<QCheckBox*>(widget_);
    QObject::connect(box_, &QCheckBox::clicked, [this] { RunHandler(OnClick); });
}

bool TCheckBox::Checked() const
{
    return box_->isChecked();
}

void TCheckBox::SetChecked(bool on)
{
    box_->setChecked(on);
}

// Keeps the keys and the wheel from stepping a box through its list while it
// shows a prefix of its text: a step would replace the text by accident. It
// keeps its own flag, as the box's widgets (and it) outlive the control and
// still get events while they are destroyed.
class TComboBox::StepGuard : public QObject {
public:
    explicit StepGuard(QObject* parent) : QObject(parent) {}
    // Set by SetText whenever the box shows only a prefix.
    bool clipped = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!clipped)
            return QObject::eventFilter(watched, e);
        // The wheel is swallowed entirely while a prefix shows.
        if (e->type() == QEvent::Wheel)
            return true;
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            const bool step = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_PageUp ||
                              k->key() == Qt::Key_PageDown;
            if (step && !(k->modifiers() & Qt::AltModifier))
                return true;  // Alt+Up/Down opens and closes the list
        }
        return QObject::eventFilter(watched, e);
    }
};

TComboBox::TComboBox(QWidget* parent, const QString& name) : TControl(new QComboBox(parent), name)
{
    combo_ = static_cast<QComboBox*>(widget_);
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // The guard is parented to the box and watches both the box and its line edit, since keys
    // typed in the field reach the line edit.
    guard_ = new StepGuard(combo_);
    combo_->installEventFilter(guard_);
    combo_->lineEdit()->installEventFilter(guard_);
    // A pick from the list sets a whole text of its own.
    QObject::connect(combo_, &QComboBox::textActivated, [this](const QString& picked) {
        // While a prefix shows, the pick goes through SetText, which clears `full_`, unlocks the
        // field and turns the guard off; otherwise the box already shows the picked text.
        if (!full_.isNull())
            SetText(picked);
        RunHandler(OnChange);
    });
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, [this] { RunHandler(OnChange); });
}

QString TComboBox::Text() const
{
    return full_.isNull() ? combo_->currentText() : full_;
}

void TComboBox::SetText(const QString& text)
{
    // Same scheme as TEdit: prefix shown, read-only while clipped, guard on, and the length note
    // in the tooltip.
    combo_->setEditText(shownKeepingWhole(text, full_));
    combo_->lineEdit()->setReadOnly(!full_.isNull());
    guard_->clipped = !full_.isNull();
    SetNote(ShownPrefixNote(full_));
}

void TComboBox::SetItems(const QStringList& items)
{
    // clear() and addItems can change the edit text, so the whole text is read first and set again
    // afterwards.
    const QString t = Text();
    combo_->clear();
    combo_->addItems(items);
    SetText(t);  // a long text keeps showing only its prefix
}

QStringList TComboBox::Items() const
{
    QStringList l;
    for (int i = 0; i < combo_->count(); ++i)
        l.append(combo_->itemText(i));
    return l;
}

// ---------------------------------------------------------------- list box

struct TListBox::Model : QAbstractListModel {
    explicit Model(const TStringList* items) : items(items) {}
    // Not owned: it points at the list box's own items_, which lives as long as the model.
    const TStringList* items;
    // A flat list, so no row has children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : items->Count(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Out-of-range rows and roles other than display get an empty variant.
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= items->Count())
            return {};
        // The view measures and draws rows often: a very long line is decoded
        // only as far as it can show.
        return items->Prefix(index.row(), kShownTextChars);
    }
    // TStringList reports only that something changed, so each change resets the whole model.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
};

TListBox::TListBox(QWidget* parent, const QString& name) : TControl(parent ? new QListView(parent) : nullptr, name)
{
    // Set even without a view, so itemIndex_ stays within the list when items change.
    items_.OnChange = [this] { itemsChanged(); };
    // With no parent there is no view: the list box then only holds items and an index.
    if (!parent) {
        visible_ = false;
        return;
    }
    view_ = static_cast<QListView*>(widget_);
    model_ = new Model(&items_);
    view_->setModel(model_);
    view_->setUniformItemSizes(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only user moves of the current row update itemIndex_ and run OnClick; programmatic_ mutes
    // the moves this class makes itself.
    QObject::connect(view_->selectionModel(), &QItemSelectionModel::currentChanged,
                     [this](const QModelIndex& cur, const QModelIndex&) {
                         if (programmatic_)
                             return;
                         itemIndex_ = cur.isValid() ? cur.row() : -1;
                         RunHandler(OnClick);
                     });
}

TListBox::~TListBox()
{
    // Cleared first so that no later change of the items calls back into a list box being
    // destroyed. The model is taken off the view before it is deleted.
    items_.OnChange = nullptr;
    if (view_)
        view_->setModel(nullptr);
    delete model_;
}

void TListBox::itemsChanged()
{
    // An index past the new end becomes -1; a valid one is made current again after the reset.
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    if (!model_)
        return;
    programmatic_ = true;
    model_->reset();
    if (itemIndex_ >= 0)
        view_->setCurrentIndex(model_->index(itemIndex_));
    programmatic_ = false;
}

void TListBox::SetItemIndex(int index)
{
    // -1 is allowed and clears the selection.
    if (index < -1 || index >= items_.Count())
        RaiseListIndexError(index);
    itemIndex_ = index;
    if (!view_)
        return;
    programmatic_ = true;
    if (index < 0) {
        view_->selectionModel()->clear();
    } else {
        const QModelIndex mi = model_->index(index);
        view_->selectionModel()->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect);
        view_->scrollTo(mi);
    }
    programmatic_ = false;
}

// ---------------------------------------------------------------- list view

TListItem::TListItem(QTreeWidgetItem* item, const TListView* owner) : item_(item), owner_(owner) {}

void TListItem::SetImageIndex(int index)
{
    imageIndex_ = index;
    // An item without an owner, or an index with no image, gets no icon.
    const QPixmap pm = owner_ ? owner_->SmallImage(index) : QPixmap();
    item_->setIcon(0, pm.isNull() ? QIcon() : QIcon(pm));
}

QString TListItem::Caption() const
{
    // An edit in place replaces the prefix that showed, and the whole caption with it.
    const QString shown = item_->text(0);
    // caption_ is non-null only while a prefix shows. If the cell still shows that prefix, the
    // whole caption is returned; any other shown text is returned as it stands.
    return !caption_.isNull() && shown == ShownText(caption_) ? caption_ : shown;
}

void TListItem::SetCaption(const QString& text)
{
    item_->setText(0, shownKeepingWhole(text, caption_));
    item_->setToolTip(0, ShownPrefixNote(caption_));
    // Applied again because whether the item can be edited depends on caption_.
    allowEdit(editAllowed_);
}

void TListItem::allowEdit(bool on)
{
    editAllowed_ = on;
    // A caption that shows only a prefix is never editable, even when editing is allowed.
    const bool editable = on && caption_.isNull();
    item_->setFlags(editable ? item_->flags() | Qt::ItemIsEditable : item_->flags() & ~Qt::ItemIsEditable);
}

QString TListItem::SubItem(int i) const
{
    if (i < 0 || i >= subItems_.size())
        RaiseListIndexError(i);
    return subItems_.at(i);
}

void TListItem::SetSubItem(int i, const QString& text)
{
    if (i < 0 || i >= subItems_.size())
        RaiseListIndexError(i);
    // Sub-item i is shown in column i + 1, since column 0 holds the caption; subItems_ keeps the
    // whole text and the cell shows its prefix.
    subItems_[i] = text;
    item_->setText(i + 1, ShownText(text));
}

void TListItem::AddSubItem(const QString& text)
{
    subItems_.append(text);
    // After the append, the new sub-item's column equals the count of sub-items.
    item_->setText(static_cast<int>(subItems_.size()), ShownText(text));
}

bool TListItem::Checked() const
{
    return item_->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TListItem::SetChecked(bool on)
{
    item_->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

namespace {
// In-place editing reaches the caption only.
struct CaptionOnlyDelegate : QStyledItemDelegate {
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Columns other than the caption get no editor.
        if (index.column() != 0)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};
}  // namespace

TListView::TListView(QWidget* parent, const QString& name) : TControl(new QTreeWidget(parent), name)
{
    tree_ = static_cast<QTreeWidget*>(widget_);
    tree_->setItemDelegate(new CaptionOnlyDelegate(tree_));
    tree_->setColumnCount(0);
    tree_->setRootIsDecorated(false);
    tree_->setSortingEnabled(false);
    // Editing stays off until SetReadOnly(false) turns it on.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->header()->setSectionsMovable(false);
    tree_->header()->setStretchLastSection(false);
}

TListView::~TListView()
{
    rows_.clear();
}

void TListView::AddColumn(const QString& caption, int width)
{
    const int n = tree_->columnCount();
    tree_->setColumnCount(n + 1);
    QTreeWidgetItem* h = tree_->headerItem();
    h->setText(n, caption);
    tree_->setColumnWidth(n, width);
}

void TListView::SetGridLines(bool on)
{
    tree_->setStyleSheet(on ? QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; "
                                             "border-bottom: 1px solid #d0d0d0; }")
                            : QString());
}

TListItem* TListView::Add()
{
    auto* it = new QTreeWidgetItem(tree_);
    if (checkBoxes_) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
    }
    // rows_ follows the tree's top-level items in the same order; Add and Delete change both, so
    // an index means the same row in each.
    rows_.push_back(std::make_unique<TListItem>(it, this));
    rows_.back()->allowEdit(!readOnly_);
    return rows_.back().get();
}

void TListView::Delete(int i)
{
    if (i < 0 || i >= Count())
        RaiseListIndexError(i);
    // The row leaves the list before its widget item goes.
    std::unique_ptr<TListItem> row = std::move(rows_[static_cast<size_t>(i)]);
    rows_.erase(rows_.begin() + i);
    // Read before the widget item is deleted.
    const bool wasSelected = row->Item()->isSelected();
    delete tree_->takeTopLevelItem(i);
    // The selection goes with its row; no other row is picked for the user.
    if (wasSelected)
        tree_->clearSelection();
}

int TListView::ItemIndex() const
{
    const QList<QTreeWidgetItem*> sel = tree_->selectedItems();
    // The first selected row's top-level index, or -1 when nothing is selected.
    return sel.isEmpty() ? -1 : tree_->indexOfTopLevelItem(sel.first());
}

void TListView::SetItemIndex(int index)
{
    if (index < -1 || index >= Count())
        RaiseListIndexError(index);
    if (index < 0) {
        tree_->clearSelection();
        tree_->setCurrentItem(nullptr);
        return;
    }
    tree_->setCurrentItem(rows_[static_cast<size_t>(index)]->Item());
}

void TListView::SetReadOnly(bool on)
{
    readOnly_ = on;
    // Editing starts on a click on a selected row or on the platform's edit key.
    tree_->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    for (const auto& r : rows_)
        r->allowEdit(!on);
}

QPixmap TListView::SmallImage(int index) const
{
    return index >= 0 && index < images_.size() ? images_.at(index) : QPixmap();
}

void TListView::SetColumnImage(int column, int index)
{
    const QPixmap pm = SmallImage(index);
    tree_->headerItem()->setIcon(column, pm.isNull() ? QIcon() : QIcon(pm));
}

TListItem* TListView::Item(int i) const
{
    if (i < 0 || i >= Count())
        RaiseListIndexError(i);
    return rows_[static_cast<size_t>(i)].get();
}

void TListView::Clear()
{
    // The rows go before the tree's items, so no TListItem outlives its widget item.
    rows_.clear();
    tree_->clear();
}

// ---------------------------------------------------------------- images

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    // A canvas with no image, or a rectangle of zero or negative size, draws nothing.
    if (image_.isNull() || right <= left || bottom <= top)
        return;
    QPainter p(&image_);
    p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(brush_));
    p.setPen(ToQColor(pen_));
    // A 1-pixel pen covers one pixel more than the rectangle's width, so the outline is drawn one
    // smaller. For left 0 and right 10 it covers x 0 to 9, inside the filled area.
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    p.end();
    // The callback repaints the image's view.
    if (changed_)
        changed_();
}

TColor TCanvas::Pixel(int x, int y) const
{
    return FromQColor(QColor(image_.pixel(x, y)));
}

struct TImage::View : QWidget {
    View(TImage* img, QWidget* parent) : QWidget(parent), image(img) {}
    TImage* image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image->Rendered());
    }
};

TImage::TImage(QWidget* parent, const QString& name)
    : TControl(nullptr, name), view_(new View(this, parent)), canvas_([this] { view_->update(); })
{
    // TControl got no widget; the view is set here once it exists.
    widget_ = view_;
    widget_->setObjectName(name);
}

TImage::~TImage() = default;

void TImage::SetPicture(const QPixmap& pm)
{
    picture_ = pm;
    view_->update();
}

void TImage::SetStretch(bool on)
{
    stretch_ = on;
    view_->update();
}

void TImage::SetTransparent(bool on)
{
    transparent_ = on;
    view_->update();
}

TCanvas& TImage::Canvas()
{
    // The bitmap is created on first use at the control's size at that moment, white, and is not
    // resized later.
    if (canvas_.image_.isNull()) {
        canvas_.image_ = QImage(Width(), Height(), QImage::Format_RGB32);
        canvas_.image_.fill(Qt::white);
        canvas_.brush_ = clWhite;
    }
    return canvas_;
}

QImage TImage::Rendered() const
{
    QImage out(Width(), Height(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // A drawn canvas takes precedence over the picture; the picture shows only while nothing has
    // been drawn.
    if (!canvas_.image_.isNull()) {
        QImage bmp = canvas_.image_.convertToFormat(QImage::Format_ARGB32);
        if (transparent_ && bmp.height() > 0) {
            // The bottom-left pixel's colour is the key: every pixel of exactly that colour
            // becomes fully transparent.
            const QRgb key = bmp.pixel(0, bmp.height() - 1);
            for (int y = 0; y < bmp.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(bmp.scanLine(y));
                for (int x = 0; x < bmp.width(); ++x)
                    if (line[x] == key)
                        line[x] = 0;
            }
        }
        p.drawImage(0, 0, bmp);
    } else if (!picture_.isNull()) {
        // Unstretched, the picture is drawn at its own size from the top-left corner and clipped
        // to the control.
        if (stretch_)
            p.drawPixmap(QRect(0, 0, Width(), Height()), picture_);
        else
            p.drawPixmap(0, 0, picture_);
    }
    return out;
}

// ---------------------------------------------------------------- bars

TProgressBar::TProgressBar(QWidget* parent, const QString& name) : TControl(new QProgressBar(parent), name)
{
    bar_ = static_cast<QProgressBar*>(widget_);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
}

void TProgressBar::SetPosition(int p)
{
    // The position is kept unclamped, so a later SetRange that widens the range shows it.
    position_ = p;
    bar_->setValue(std::clamp(p, min_, max_));
}

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    max_ = max;
    bar_->setRange(min, max);
    bar_->setValue(std::clamp(position_, min_, max_));
}

TScrollBar::TScrollBar(QWidget* parent, const QString& name) : TControl(new QScrollBar(Qt::Horizontal, parent), name)
{
    bar_ = static_cast<QScrollBar*>(widget_);
    bar_->setRange(0, 100);
    bar_->setSingleStep(1);
    bar_->setPageStep(1);
    // valueChanged fires for SetPosition by the program as well as for user moves.
    QObject::connect(bar_, &QScrollBar::valueChanged, [this] { RunHandler(OnChange); });
}

int TScrollBar::Position() const
{
    return bar_->value();
}
void TScrollBar::SetPosition(int p)
{
    bar_->setValue(p);
}
int TScrollBar::Max() const
{
    return bar_->maximum();
}
void TScrollBar::SetMax(int m)
{
    bar_->setMaximum(m);
}

TStatusBar::TStatusBar(QWidget* parent, const QString& name) : TControl(new QLabel(parent), name)
{
    label_ = static_cast<QLabel*>(widget_);
    label_->setTextFormat(Qt::PlainText);
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_->setIndent(3);
    SetColor(0xC8D0D4);
    SetFontColor(clBlack);
}

QString TStatusBar::SimpleText() const
{
    return label_->text();
}

void TStatusBar::SetSimpleText(const QString& text)
{
    label_->setText(text);
}

TPanel::TPanel(QWidget* parent, const QString& name) : TControl(new QFrame(parent), name)
{
    auto* f = static_cast<QFrame*>(widget_);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setLineWidth(1);
}

TGroupBox::TGroupBox(QWidget* parent, const QString& name) : TControl(new QGroupBox(parent), name) {}

void TGroupBox::SetCaption(const QString& text)
{
    static_cast<QGroupBox*>(widget_)->setTitle(text);
}

QString TGroupBox::Caption() const
{
    return static_cast<QGroupBox*>(widget_)->title();
}

// ---------------------------------------------------------------- pages

TTabSheet::TTabSheet(TPageControl* owner, const QString& name, const QString& caption)
    : name_(name), caption_(caption), page_(new QWidget)
{
    page_->setObjectName(name);
    page_->setAutoFillBackground(true);
    QPalette p = page_->palette();
    // The page fills its background, so it takes the tab widget's window colour.
    p.setColor(QPalette::Window, owner->Widget()->palette().color(QPalette::Window));
    page_->setPalette(p);
}

TPageControl::TPageControl(TFormEvents* form, QWidget* parent, const QString& name)
    : TControl(new QTabWidget(parent), name), form_(form)
{
    tabs_ = static_cast<QTabWidget*>(widget_);
    tabs_->setDocumentMode(false);
    // The active page's OnShow runs when the tab changes and when the form is shown.
    QObject::connect(tabs_, &QTabWidget::currentChanged, [this] { pageShown(); });
    if (form_)
        form_->AddShowListener([this] { pageShown(); });
}

TPageControl::~TPageControl() = default;

TTabSheet* TPageControl::AddPage(const QString& name, const QString& caption)
{
    pages_.push_back(std::make_unique<TTabSheet>(this, name, caption));
    TTabSheet* s = pages_.back().get();
    tabs_->addTab(s->Page(), caption);
    return s;
}

TTabSheet* TPageControl::ActivePage() const
{
    const int i = tabs_->currentIndex();
    // AddPage adds the page to pages_ and to the tabs in the same order, so a tab index is a page
    // index.
    return i < 0 ? nullptr : pages_[static_cast<size_t>(i)].get();
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    tabs_->setCurrentWidget(page->Page());
}

void TPageControl::pageShown()
{
    // While the form is hidden, nothing runs; the form's show listener runs the handler when it
    // appears.
    if (form_ && !form_->Visible())
        return;
    TTabSheet* s = ActivePage();
    if (s)
        RunHandler(s->OnShow);
}

// ---------------------------------------------------------------- menus

TMenuItem::TMenuItem(const QString& name, const QString& caption) : name_(name), caption_(caption) {}

TMenuItem::~TMenuItem() = default;

TMenuItem* TMenuItem::Add(const QString& name, const QString& caption)
{
    items_.push_back(std::make_unique<TMenuItem>(name, caption));
    return items_.back().get();
}

void TMenuItem::SetBitmap(const QPixmap& pm)
{
    bitmap_ = pm;
    // Before Build there is no action yet; bindInto and Build apply the bitmap then.
    if (action_)
        action_->setIcon(QIcon(pm));
}

void TMenuItem::Click()
{
    RunHandler(OnClick);
}

TMainMenu::TMainMenu(const QString& name) : name_(name), bar_(new QMenuBar)
{
    bar_->setObjectName(name);
    bar_->setNativeMenuBar(false);
}

TMainMenu::~TMainMenu()
{
    // Deleted only when no window has taken the bar as its child; otherwise the parent deletes it.
    if (bar_ && !bar_->parent())
        delete bar_;
}

QMenuBar* TMainMenu::Bar() const
{
    return bar_;
}

TMenuItem* TMainMenu::Add(const QString& name, const QString& caption)
{
    items_.push_back(std::make_unique<TMenuItem>(name, caption));
    return items_.back().get();
}

void TMenuItem::bindInto(QMenu* parentMenu)
{
    // A caption of "-" makes a separator.
    if (caption_ == QLatin1String("-")) {
        action_ = parentMenu->addSeparator();
    } else if (!items_.empty()) {
        menu_ = parentMenu->addMenu(caption_);
        action_ = menu_->menuAction();
        for (auto& c : items_)
            c->bindInto(menu_);
    } else {
        action_ = parentMenu->addAction(caption_);
        QObject::connect(action_, &QAction::triggered, [this] { Click(); });
    }
    action_->setObjectName(name_);
    if (!bitmap_.isNull())
        action_->setIcon(QIcon(bitmap_));
}

// Must run after all items are added: items added later get no action. A top-level item without
// children becomes an action directly on the bar.
void TMainMenu::Build()
{
    for (auto& top : items_) {
        TMenuItem* it = top.get();
        if (it->items_.empty()) {
            it->action_ = bar_->addAction(it->caption_);
            QObject::connect(it->action_, &QAction::triggered, [it] { it->Click(); });
        } else {
            it->menu_ = bar_->addMenu(it->caption_);
            it->action_ = it->menu_->menuAction();
            for (auto& c : it->items_)
                c->bindInto(it->menu_);
        }
        it->action_->setObjectName(it->name_);
    }
}

