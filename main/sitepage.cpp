// Site page builder: cuts a site's block out of the script database, puts the
// ad into its placeholders, writes the submission page and loads it in the
// hidden browser.
#include "main/sitepage.h"

#include "main/tarnmain.h"
#include "platform/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace sitepage {

QString Marker(qint64 site)
{
    return QStringLiteral("<!--") + QString::number(site) + QStringLiteral("-->");
}

QString EscapeHtml(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto special = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    };
    while (i < n && !special(text[i]))
        ++i;
    if (i == n)
        return text;
    QString out = text.left(i);
    out.reserve(n + 16);
    for (; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString FillLine(const QString& line, const std::array<QString, 4>& values)
{
    // The four placeholders are runs of different letters, so their first
    // occurrences never overlap: find them all in the template line, then
    // splice the values in one pass.
    struct Hit {
        qsizetype pos;
        size_t which;
    };
    std::array<Hit, 4> hits{};
    size_t count = 0;
    for (size_t p = 0; p < kPlaceholders.size(); ++p) {
        const qsizetype pos = line.indexOf(QLatin1String(kPlaceholders[p]));
        if (pos < 0)
            continue;
        size_t at = count++;
        for (; at > 0 && hits[at - 1].pos > pos; --at)
            hits[at] = hits[at - 1];
        hits[at] = {pos, p};
    }
    if (count == 0)
        return line;

    QString out;
    qsizetype size = line.size();
    for (size_t h = 0; h < count; ++h)
        size += values[hits[h].which].size() - 4;
    out.reserve(size);
    qsizetype at = 0;
    for (size_t h = 0; h < count; ++h) {
        out += QStringView(line).mid(at, hits[h].pos - at);
        out += values[hits[h].which];
        at = hits[h].pos + 4;
    }
    out += QStringView(line).mid(at);
    return out;
}

namespace {
std::function<bool(const QString&)>& writableCheck()
{
    static std::function<bool(const QString&)> check;
    return check;
}
}  // namespace

void SetFolderWritableCheck(std::function<bool(const QString& folder)> check)
{
    writableCheck() = std::move(check);
}

QString PageFolder(const QString& programFolder)
{
    // A folder that is gone is no reason to move: the write names it in its error.
    if (!QFileInfo(programFolder).isDir())
        return programFolder;
    const bool writable = writableCheck()
                              ? writableCheck()(programFolder)
                              : ::access(QFile::encodeName(programFolder).constData(), W_OK | X_OK) == 0;
    if (writable)
        return programFolder;
    // An installed program's folder is not the user's to write: use the
    // user's own folder, never a shared temporary one.
    QString user = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (user.isEmpty())
        return programFolder;
    QDir().mkpath(user);
    if (!user.endsWith(QLatin1Char('/')))
        user += QLatin1Char('/');
    return user;
}

}  // namespace sitepage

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
    QStringList page = ListBox6->Items().Lines();
    try {
        sitepage::CutBlock(ListBox5->Items(), i, page);
    } catch (...) {
        // What was copied stays until the next build empties the list.
        ListBox6->Items().Assign(page);
        throw;
    }
    ListBox6->Items().Assign(page);
}

void TForm1::FillPlaceholders()
{
    // Escaped once here: the browser decodes the entities, so the site gets
    // the ad exactly as typed, and no ad text can end a value or add markup.
    const std::array<QString, 4> values{
        sitepage::EscapeHtml(Edit1->Text()),
        sitepage::EscapeHtml(Edit3->Text()),
        sitepage::EscapeHtml(Edit4->Text()),
        sitepage::EscapeHtml(ComboBox1->Text()),
    };
    QStringList lines = ListBox6->Items().Lines();
    for (QString& line : lines)
        line = sitepage::FillLine(line, values);
    ListBox6->Items().Assign(lines);
}

QString TForm1::SubmissionPagePath() const
{
    return sitepage::PageFolder(ProgramFolder) + QStringLiteral("sss.html");
}

bool TForm1::WebBrowser2NewWindow2()
{
    // Cancel: the hidden browser never opens a window.
    return true;
}
