/*
 * Runs the update check behind the window's buttons. Button1Click refuses a second concurrent
 * check and calls runCheck, which fetches version.txt from SiteUrl, reads its first line, shows it
 * in Label2 and lets versionfile::Judge decide; only a newer number leads to downloading the
 * installer. The HTTP client's work callback feeds ShowProgress, which updates the kB caption, the
 * bar and the percentage label. Exit and a close request only hide the window.
 */
#include "extras/updatecheck.h"

#include "extras/versionfile.h"
#include "main/appinfo.h"
#include "main/tarnmain.h"
#include "platform/classes.h"
#include "platform/dialogs.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

TAutoupdate* Autoupdate = nullptr;

TAutoupdate::TAutoupdate() : TForm(QStringLiteral("Autoupdate")), SiteUrl(appinfo::MakerUrl())
{
    SetCaption(QStringLiteral("Autoupdate"));
    SetBorder(Border::Tool);
    SetClientSize(218, 166);

    Label3 = Make<TLabel>(Client(), QStringLiteral("Label3"));
    Label3->SetAutoSize(false);
    Label3->SetBounds(24, 8, 177, 13);
    Label3->SetCentred(true);
    Label3->SetTransparent(true);
    Label3->SetCaption(QStringLiteral("0%"));

    ProgressBar1 = Make<TProgressBar>(Client(), QStringLiteral("ProgressBar1"));
    ProgressBar1->SetBounds(24, 24, 177, 17);
    ProgressBar1->SetRange(0, 100);
    ProgressBar1->SetPosition(0);

    Label1 = Make<TLabel>(Client(), QStringLiteral("Label1"));
    Label1->SetAutoSize(false);
    Label1->SetBounds(24, 48, 177, 13);
    Label1->SetCentred(true);
    Label1->SetCaption(QStringLiteral("Click the update button!"));

    Label2 = Make<TLabel>(Client(), QStringLiteral("Label2"));
    Label2->SetAutoSize(false);
    Label2->SetBounds(16, 64, 185, 17);
    Label2->SetCentred(true);
    Label2->SetTransparent(true);
    Label2->SetCaption(QStringLiteral("Your Version: %1 Latest Version:").arg(appinfo::kProgramVersion));

    Button1 = Make<TButton>(Client(), QStringLiteral("Button1"));
    Button1->SetBounds(16, 104, 185, 25);
    Button1->SetCaption(QStringLiteral("Check for Updates"));
    Button1->OnClick = [this] { Button1Click(); };

    Button2 = Make<TButton>(Client(), QStringLiteral("Button2"));
    Button2->SetBounds(16, 136, 185, 25);
    Button2->SetCaption(QStringLiteral("Exit"));
    Button2->OnClick = [this] { Button2Click(); };
    OnCloseRequest = [this] { Button2Click(); };

    Memo1 = Make<TMemo>(Client(), QStringLiteral("Memo1"));
    Memo1->SetBounds(216, 64, 65, 25);
    Memo1->SetWordWrap(true);
    Memo1->SetLines({QStringLiteral("Memo1")});
    Memo1->Hide();

    IdHTTP1 = std::make_unique<THttpClient>();
    // Every progress report from the client reaches ShowProgress together with the length the
    // client announces.
    IdHTTP1->OnWork = [this](qint64 count) { IdHTTP1Work(count); };
}

TAutoupdate::~TAutoupdate() = default;

void TAutoupdate::FormCreate()
{
    SetColor(clWindowColour);
    Label1->SetColor(clWindowColour);
}

void TAutoupdate::Button1Click()
{
    // One check at a time: the running one finishes undisturbed.
    if (checking_)
        return;
    checking_ = true;
    Button1->Widget()->setEnabled(false);
    // The guard's destructor runs on every way out of this function, including an exception other
    // than EHttpAborted, so the flag is cleared and the button re-enabled even when runCheck
    // throws.
    struct Done {
        TAutoupdate* w;
        ~Done()
        {
            w->checking_ = false;
            w->Button1->Widget()->setEnabled(true);
        }
    } done{this};
    try {
        runCheck();
    } catch (const EHttpAborted&) {
        // The program is ending; nobody is waiting for this check.
    }
}

void TAutoupdate::runCheck()
{
    // A number needs a few bytes; a larger file would only stall the window.
    IdHTTP1->Get(SiteUrl + QStringLiteral("/version.txt"), QStringLiteral("version.txt"), versionfile::kMaxFileBytes);

    // Only the first line counts, and only it is decoded.
    const QByteArray file = ReadTextFile(QStringLiteral("version.txt"));
    const QString latest = DecodeText(versionfile::FirstLine(file));
    // The hidden memo keeps the decoded line as received, before any shortening.
    Memo1->SetLines({latest});
    const QString shown = versionfile::Shown(latest);

    const int version = Form1->ProgramVersion;
    // The centred label would clip a wide line on both sides, "Your Version"
    // with it: the line is cut to what fits beside the fixed words.
    const QString head = QStringLiteral("Your Version: ") + QString::number(version) + QStringLiteral(" Latest Version: ");
    const QFontMetrics metrics(Label2->Widget()->font());
    // The room left for the version text after the fixed words; clamping at 0 means a label
    // narrower than its head never gives a negative width.
    const int room = std::max(0, Label2->Width() - metrics.horizontalAdvance(head));
    Label2->SetCaption(head + metrics.elidedText(shown, Qt::ElideRight, room));
    const versionfile::Verdict verdict = versionfile::Judge(latest, version);
    // Latest shows a message but does not return here; the Newer test below ends the check for it.
    if (verdict == versionfile::Verdict::Latest)
        ShowMessage(QStringLiteral("You are using the latest Version! No need to update."));
    if (verdict == versionfile::Verdict::NotANumber)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(shown));
    if (verdict != versionfile::Verdict::Newer)
        return;

    ShowMessage(QStringLiteral("Newer Version found (Version: ") + shown + QStringLiteral(") Continue to download."));
    // No byte limit is passed here, unlike for the version file.
    IdHTTP1->Get(SiteUrl + QStringLiteral("/protect/setupTnfy.exe"), QStringLiteral("setupTnfy.exe"));
    ShowMessage(QStringLiteral("Download complete! Please run setupTnfy.exe in your Tarnfly directory to update."));
}

void TAutoupdate::Button2Click()
{
    Hide();
}

void TAutoupdate::IdHTTP1Work(qint64 count)
{
    ShowProgress(count, IdHTTP1->ContentLength());
}

void TAutoupdate::ShowProgress(qint64 count, qint64 total)
{
    if (total <= 0) {
        // Without an announced length there is nothing to divide by: the
        // kilobytes read only, the bar and percentage stay as they are.
        Label1->SetCaption(QStringLiteral("Download (%1 kB)").arg(count / 1024));
        return;
    }
    Label1->SetCaption(QStringLiteral("Download (%1 kB of %2 kB)").arg(count / 1024).arg(total / 1024));
    // For example, 51200 of 204800 bytes gives "Download (50 kB of 200 kB)" and p = 25; more bytes
    // than announced would push p over 100, which the clamp holds at the bar's maximum of 100.
    const qint64 p = count * 100 / total;
    ProgressBar1->SetPosition(static_cast<int>(std::clamp<qint64>(p, 0, ProgressBar1->Max())));
    // The percentage is read back from the bar, so it shows the clamped value.
    Label3->SetCaption(QString::number(ProgressBar1->Position()) + QLatin1Char('%'));
}
