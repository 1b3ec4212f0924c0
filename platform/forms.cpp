/*
 * Implements the application object and forms on Qt widgets. The application owns forms in
 * creation order, the first being the main form; it runs one QEventLoop until Terminate and
 * destroys forms newest first. Each form owns a top-level Window that intercepts close events and
 * passes them to closeRequested. That runs OnCloseRequest or userClosed, and closing the main form
 * terminates the application. Showing a form centres it on the primary screen the first time, then
 * runs FormShow and the show listeners.
 */
#include "platform/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {
TApplication& theApplication()
{
    static TApplication app;
    return app;
}
}  // namespace

TApplication* const Application = &theApplication();

TApplication::TApplication() = default;

TApplication::~TApplication() = default;

std::vector<TForm*> TApplication::Forms() const
{
    std::vector<TForm*> out;
    for (const Owned& o : forms_)
        out.push_back(o.form);
    return out;
}

void TApplication::adopt(TForm* f, std::function<void()> clearReference)
{
    forms_.push_back({f, std::move(clearReference)});
    // The form is registered before FormCreate runs, so MainForm and Forms include it meanwhile; a
    // failure caught by Dispatch leaves it registered.
    Dispatch([f] { f->FormCreate(); });
}

void TApplication::Run()
{
    // Terminate before Run makes Run return at once; the flag stays set until DestroyForms.
    if (terminated_)
        return;
    // Only the loop: each window stays as its creation left it (the splash
    // visible, the others hidden).
    QEventLoop loop;
    // loop_ lets Terminate quit this loop; it is cleared once exec returns.
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (loop_)
        loop_->quit();
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        // The form leaves the list before FormDestroy runs, and its reference is cleared only
        // after deletion, so the handler still sees it set.
        Owned o = std::move(forms_.back());
        forms_.pop_back();
        Dispatch([&o] { o.form->FormDestroy(); });
        delete o.form;
        o.clearReference();
    }
    // Both flags are reset so a new set of forms can be created and run.
    allCreated_ = false;
    terminated_ = false;
}

struct TForm::Window : QWidget {
    explicit Window(TForm* f) : form(f) {}
    TForm* form;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the event keeps Qt from closing the window; the form decides what happens.
        e->ignore();
        form->closeRequested();
    }
};

TForm::TForm(const QString& name) : name_(name), window_(new Window(this)), client_(new QWidget(window_))
{
    window_->setObjectName(name);
    // Its window closing never counts toward Qt quitting the application; only Terminate ends the
    // loop.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(client_);
    window_->setAutoFillBackground(true);
    SetColor(0xC8D0D4);  // the usual face colour until a form sets its own
}

TForm::~TForm()
{
    // Controls are released before the window, whose deletion also deletes client_ as its child.
    owned_.clear();
    delete window_;
}

QWidget* TForm::Handle() const
{
    return window_;
}

QWidget* TForm::Client() const
{
    return client_;
}

void TForm::SetCaption(const QString& caption)
{
    window_->setWindowTitle(caption);
}

QString TForm::Caption() const
{
    return window_->windowTitle();
}

void TForm::fitWindow()
{
    client_->setFixedSize(clientW_, clientH_);
    // Window height is the client plus the menu bar's hint: a 300x200 client with a 20-pixel bar
    // gives 300x220.
    const int menuH = menu_ ? menu_->Bar()->sizeHint().height() : 0;
    window_->setFixedSize(clientW_, clientH_ + menuH);
}

void TForm::SetClientSize(int w, int h)
{
    clientW_ = w;
    clientH_ = h;
    fitWindow();
}

void TForm::SetColor(TColor c)
{
    color_ = c;
    QPalette p = window_->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    window_->setPalette(p);
}

void TForm::SetBorder(Border b, bool minimize)
{
    Qt::WindowFlags flags;
    switch (b) {
    case Border::None: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case Border::Single:
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint;
        if (minimize)
            flags |= Qt::WindowMinimizeButtonHint;
        break;
    // A title bar without buttons: no close button is asked for.
    case Border::Tool: flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    }
    // setWindowFlags replaces every flag, so stay-on-top is carried over explicitly.
    if (window_->windowFlags() & Qt::WindowStaysOnTopHint)
        flags |= Qt::WindowStaysOnTopHint;
    window_->setWindowFlags(flags);
}

void TForm::SetStayOnTop(bool on)
{
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void TForm::SetMenu(TMainMenu* menu)
{
    menu_ = menu;
    static_cast<QVBoxLayout*>(window_->layout())->setMenuBar(menu->Bar());
    fitWindow();
}

void TForm::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    if (!v) {
        window_->hide();
        return;
    }
    // Centring happens once; later shows keep wherever the window was. A 400x300 window moves to
    // the available area's centre minus (200,150).
    if (!placed_) {
        placed_ = true;
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect r = s->availableGeometry();
            const QSize sz = window_->size();
            window_->move(r.center() - QPoint(sz.width() / 2, sz.height() / 2));
        }
    }
    window_->show();
    // FormShow runs first, and each listener is dispatched separately, so one that throws does not
    // stop the rest.
    Dispatch([this] { FormShow(); });
    for (auto& l : showListeners_)
        Dispatch(l);
}

void TForm::userClosed()
{
    // FormClose runs before hiding, and the form hides even if that handler throws.
    Dispatch([this] { FormClose(); });
    SetVisible(false);
    if (Application->MainForm() == this)
        Application->Terminate();
}

void TForm::closeRequested()
{
    if (OnCloseRequest)
        RunHandler(OnCloseRequest);
    else
        userClosed();
}
