#include "main/splash.h"

#include "extras/tips.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

TForm3* Form3 = nullptr;

TForm3::TForm3() : TForm(QStringLiteral("Form3"))
{
    SetBorder(Border::None);
    SetClientSize(468, 355);

    Image1 = Make<TImage>(Client(), QStringLiteral("Image1"));
    Image1->SetBounds(8, 16, 457, 329);
    Image1->SetPicture(QPixmap(QStringLiteral(":/splash.png")));

    Label1 = Make<TLabel>(Client(), QStringLiteral("Label1"));
    Label1->SetAutoSize(false);
    Label1->SetBounds(168, 336, 152, 16);
    Label1->SetFont(13, true);
    Label1->SetFontColor(clWhite);  // white, as on the classic desktop scheme, whatever the theme
    Label1->SetCaption(QStringLiteral("Loading...please wait!"));

    Label2 = Make<TLabel>(Client(), QStringLiteral("Label2"));
    Label2->SetAutoSize(false);
    Label2->SetBounds(176, 0, 117, 13);
    Label2->SetFont(11);
    Label2->SetFontColor(clWhite);
    Label2->SetCaption(appinfo::MakerHost());

    Timer1 = std::make_unique<TTimer>(5000, false, QStringLiteral("Form3.Timer1"));
    Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm3::FormCreate()
{
    Timer1->SetEnabled(true);
    Show();
    SetColor(clWindowColour);
    paintNow();
}

void TForm3::paintNow()
{
    // The main window loads its data files next, without returning to the
    // message loop: the splash must be on the screen before that. Wait
    // (briefly) for the window system to show the window, then paint it.
    QWidget* w = Handle();
    const QWindow* window = w->windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (window && !window->isExposed() && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);
    }
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm3::Timer1Timer()
{
    Timer1->SetEnabled(false);
    // A set-up error box can keep the later windows from existing yet.
    if (!Application->AllFormsCreated()) {
        due_ = true;
        return;
    }
    handOver();
}

void TForm3::AllFormsReady()
{
    if (due_)
        Dispatch([this] { handOver(); });
}

void TForm3::handOver()
{
    due_ = false;
    Hide();
    Form1->Show();
    Form1->ListBox4->Items().Clear();
    Form1->ListBox4->Items().LoadFromFile(kTipsFlagFile);
    const std::optional<bool> showTips = TipsFlagOf(Form1->ListBox4->Items().Strings(0));
    if (!showTips)
        return;
    if (*showTips)
        Form9->Show();
    else
        Form9->Hide();
    Form1->CheckBox1->SetChecked(*showTips);
}
