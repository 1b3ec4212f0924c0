// The main window's page builder: the script database and its marker index,
// and the build that writes the submission page and loads it in the hidden
// browser.
#include "main/tarnmain.h"

#include "platform/classes.h"

namespace {

// Appends the block of site i to `page`.
QStringList cutBlock(TForm1& f, int i, QStringList page)
{
    // The list may have been given other lines since the index was made.
    if (!f.ScriptIndex.IsFor(f.ListBox5->Items()))
        f.ScriptIndex.Build(f.ListBox5->Items());
    // Without its start marker a site has no block: an empty page would post
    // nothing while its row reported it done.
    if (f.ScriptIndex.Lines(i).empty())
        throw Exception(QStringLiteral("The script database (values.txt) has no block for Network %1: "
                                       "no line reads \"%2\".")
                            .arg(qint64(i) + 1)
                            .arg(sitepage::Marker(i)));
    try {
        sitepage::CutBlock(f.ListBox5->Items(), f.ScriptIndex, i, page);
    } catch (...) {
        // What was copied stays in the page list until the next build empties it.
        f.ListBox6->Items().Assign(page);
        throw;
    }
    return page;
}

void fillPlaceholders(const TForm1& f, QStringList& lines)
{
    // Escaped for where each placeholder stands: the browser decodes the
    // entities or the script string, so the site gets the ad exactly as
    // typed, and no ad text can end a value, a string or add markup.
    sitepage::FillPage(lines, {f.Edit1->Text(), f.Edit3->Text(), f.Edit4->Text(), f.ComboBox1->Text()});
}

}  // namespace

void TForm1::LoadScriptDatabase()
{
    ListBox5->Items().Clear();
    ScriptIndex.Load(ListBox5->Items(), QStringLiteral("values.txt"));
}

void TForm1::BuildSitePage(int i)
{
    // The page is made as one line list and written from it: a block with a
    // very long line is not copied in and out of the hidden page list.
    ListBox6->Items().Clear();
    QStringList page = cutBlock(*this, i, {});
    fillPlaceholders(*this, page);
    const QString path = SubmissionPagePath();
    WriteOwnTextLines(path, page);
    WebBrowser2->Navigate(path);
    ListBox6->Items().Clear();
}

void TForm1::CutSiteBlock(int i)
{
    ListBox6->Items().Assign(cutBlock(*this, i, ListBox6->Items().Lines()));
}

void TForm1::FillPlaceholders()
{
    QStringList lines = ListBox6->Items().Lines();
    fillPlaceholders(*this, lines);
    ListBox6->Items().Assign(lines);
}

QString TForm1::SubmissionPagePath() const
{
    return sitepage::OwnPagePath(ProgramFolder);
}

bool TForm1::WebBrowser2NewWindow2()
{
    // Cancel: the hidden browser never opens a window.
    return true;
}
