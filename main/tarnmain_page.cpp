// The main window's page builder: the script database and its marker index,
// and the build that writes the submission page and loads it in the hidden
// browser.
#include "main/tarnmain.h"

void TForm1::LoadScriptDatabase()
{
    ListBox5->Items().Clear();
    // The marker lines are indexed as the file is split, not in a second pass.
    const TStringList::LineWatch watch = ScriptIndex.Watch();
    ListBox5->Items().LoadFromFile(QStringLiteral("values.txt"), &watch);
    ScriptIndex.Finish(ListBox5->Items());
}

void TForm1::BuildSitePage(int i)
{
    ListBox6->Items().Clear();
    CutSiteBlock(i);
    FillPlaceholders();
    const QString page = SubmissionPagePath();
    ListBox6->Items().SaveToFile(page);
    WebBrowser2->Navigate(page);
    ListBox6->Items().Clear();
}

void TForm1::CutSiteBlock(int i)
{
    // The list may have been given other lines since the index was made.
    if (!ScriptIndex.IsFor(ListBox5->Items()))
        ScriptIndex.Build(ListBox5->Items());
    // Without its start marker a site has no block: an empty page would post
    // nothing while its row reported it done.
    if (ScriptIndex.Lines(i).empty())
        throw Exception(QStringLiteral("The script database (values.txt) has no block for Network %1: "
                                       "no line reads \"%2\".")
                            .arg(qint64(i) + 1)
                            .arg(sitepage::Marker(i)));
    QStringList page = ListBox6->Items().Lines();
    try {
        sitepage::CutBlock(ListBox5->Items(), ScriptIndex, i, page);
    } catch (...) {
        // What was copied stays until the next build empties the list.
        ListBox6->Items().Assign(page);
        throw;
    }
    ListBox6->Items().Assign(page);
}

void TForm1::FillPlaceholders()
{
    // Escaped for where each placeholder stands: the browser decodes the
    // entities or the script string, so the site gets the ad exactly as
    // typed, and no ad text can end a value, a string or add markup.
    QStringList lines = ListBox6->Items().Lines();
    sitepage::FillPage(lines, {Edit1->Text(), Edit3->Text(), Edit4->Text(), ComboBox1->Text()});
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
