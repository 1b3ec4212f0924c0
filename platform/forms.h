// The application object and forms: top-level windows created hidden and
// opened by being made visible. Every handler runs through Dispatch
// (platform/dispatch.h).
#pragma once

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/dispatch.h"

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QEventLoop;
class TForm;

class TApplication {
public:
    TApplication();
    ~TApplication();
    const QString& Title() const { return dialogs::Title(); }
    void SetTitle(const QString& t) { dialogs::SetTitle(t); }
    const QIcon& Icon() const { return icon_; }
    void SetIcon(const QIcon& icon) { icon_ = icon; }

    // Creates a form: the reference is set before its creation handler runs;
    // a failing creation handler is shown and the form still exists.
    template <class T>
    void CreateForm(T*& ref)
    {
        T* f = new T();
        ref = f;
        adopt(f, [&ref] { ref = nullptr; });
    }
    bool AllFormsCreated() const { return allCreated_; }
    void SetAllFormsCreated(bool v) { allCreated_ = v; }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form; }
    std::vector<TForm*> Forms() const;

    void Run();  // the message loop, until Terminate
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // Destroys the forms in the reverse order of their creation; each global
    // reference is cleared once its form is gone.
    void DestroyForms();

private:
    struct Owned {
        TForm* form;
        std::function<void()> clearReference;
    };
    void adopt(TForm* f, std::function<void()> clearReference);
    QIcon icon_;
    std::vector<Owned> forms_;
    bool terminated_ = false;
    bool allCreated_ = false;
    QEventLoop* loop_ = nullptr;
};

extern TApplication* const Application;

class TForm : public TFormEvents {
public:
    explicit TForm(const QString& name);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const QString& Name() const { return name_; }
    QWidget* Handle() const;  // the top-level window
    QWidget* Client() const;  // parent of the controls, below the menu

    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetClientSize(int w, int h);
    int ClientWidth() const { return clientW_; }
    int ClientHeight() const { return clientH_; }
    void SetColor(TColor c);
    TColor Color() const { return color_; }
    enum class Border { None, Single, Tool };
    void SetBorder(Border b, bool minimize = false);
    void SetStayOnTop(bool on);
    void SetMenu(TMainMenu* menu);
    TMainMenu* Menu() const { return menu_; }

    bool Visible() const override { return visible_; }
    // Showing a visible form changes nothing: it is not raised and its show
    // handler does not run again.
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // Controls are owned by their form.
    template <class T, class... A>
    T* Make(A&&... args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        owned_.push_back(std::move(c));
        return raw;
    }
    void AddShowListener(std::function<void()> f) override { showListeners_.push_back(std::move(f)); }

    // Handlers; each runs through Dispatch.
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormClose() {}
    virtual void FormDestroy() {}

    void userClosed();  // the window's close box or the keyboard

    // A window without a close box sets this to its own way out: a close
    // request from the window system (a window manager's close button that
    // ignores the hints, Alt+F4) then runs it instead of only hiding the
    // window. Unset, a close request is the close box.
    std::function<void()> OnCloseRequest;

private:
    friend class TApplication;
    QString name_;
    struct Window;
    Window* window_;
    QWidget* client_;
    TMainMenu* menu_ = nullptr;
    int clientW_ = 0, clientH_ = 0;
    TColor color_ = clWhite;
    bool visible_ = false;
    bool placed_ = false;
    std::vector<std::unique_ptr<TControl>> owned_;
    std::vector<std::function<void()>> showListeners_;
    void fitWindow();
    void closeRequested();
};
