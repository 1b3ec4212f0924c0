// Site page builder: cuts a site's block out of the script database and puts
// the ad into its placeholders; the main window writes the page and loads it
// in the hidden browser (tarnmain_page.cpp).
#include "main/sitepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <csignal>
#include <unistd.h>

namespace sitepage {

QString Marker(qint64 site)
{
    return QStringLiteral("<!--") + QString::number(site) + QStringLiteral("-->");
}

namespace {
// A marker's number has at most this many digits, so it fits a qint64.
constexpr qsizetype kMaxMarkerDigits = 18;
}  // namespace

qint64 MarkerNumber(QByteArrayView line)
{
    const qsizetype digits = line.size() - 7;
    if (digits < 1 || digits > kMaxMarkerDigits || !line.startsWith("<!--") || !line.endsWith("-->"))
        return -1;
    const QByteArrayView number = line.sliced(4, digits);
    if (number[0] == '0' && digits > 1)
        return -1;
    qint64 n = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

void MarkerIndex::Build(const TStringList& db)
{
    entries_.clear();
    db_ = nullptr;
    const int n = db.Count();
    for (int k = 0; k < n; ++k) {
        const QByteArrayView line = db.Bytes(k);
        // Most lines are not markers; the first byte tells.
        if (line.size() < 8 || line[0] != '<')
            continue;
        const qint64 number = MarkerNumber(line);
        if (number >= 0)
            entries_.push_back({number, k});
    }
    Finish(db);
}

void MarkerIndex::Load(TStringList& db, const QString& fileName)
{
    entries_.clear();
    db_ = nullptr;
    const TStringList::LineWatch watch{"<!--", 7 + kMaxMarkerDigits, [this](int line, QByteArrayView text) {
                                           const qint64 number = MarkerNumber(text);
                                           if (number >= 0)
                                               entries_.push_back({number, line});
                                       }};
    db.LoadFromFile(fileName, &watch);
    Finish(db);
}

void MarkerIndex::Finish(const TStringList& db)
{
    // Lines were visited in order, so a stable sort keeps each number's lines
    // in file order; a database written in order needs none.
    const auto byNumber = [](const Entry& a, const Entry& b) { return a.number < b.number; };
    if (!std::is_sorted(entries_.begin(), entries_.end(), byNumber))
        std::stable_sort(entries_.begin(), entries_.end(), byNumber);
    entries_.shrink_to_fit();
    db_ = &db;
    revision_ = db.Revision();
}

std::span<const MarkerIndex::Entry> MarkerIndex::Lines(qint64 number) const
{
    const auto range = std::equal_range(entries_.begin(), entries_.end(), Entry{number, 0},
                                        [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return {range.first, range.second};
}

namespace {
// The lines that read exactly as the marker of `number`: from the index, or,
// for a number no marker line can have, by looking at every line.
std::vector<int> markerLines(const TStringList& db, const MarkerIndex& index, qint64 number)
{
    std::vector<int> out;
    if (number >= 0) {
        for (const MarkerIndex::Entry& e : index.Lines(number))
            out.push_back(e.line);
        return out;
    }
    const QByteArray marker = Marker(number).toUtf8();
    for (int k = 0; k < db.Count(); ++k)
        if (!db.Is8Bit(k) && db.Bytes(k) == marker)
            out.push_back(k);
    return out;
}
}  // namespace

void CutBlock(const TStringList& db, const MarkerIndex& index, int site, QStringList& page)
{
    const int n = db.Count();
    const std::vector<int> ends = markerLines(db, index, qint64(site) + 1);
    // Every start marker starts a copy, also one inside a block already copied.
    for (int k : markerLines(db, index, site)) {
        const auto close = std::upper_bound(ends.begin(), ends.end(), k);
        const int stop = close == ends.end() ? n : *close;
        for (int j = k + 1; j < stop; ++j)
            page.append(db.Strings(j));
        if (close == ends.end())
            RaiseListIndexError(n);
    }
}

void CutBlock(const QStringList& db, int site, QStringList& page)
{
    TStringList list;
    list.Assign(db);
    MarkerIndex index;
    index.Build(list);
    CutBlock(list, index, site, page);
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

QString EscapeScriptString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\'': out += QLatin1String("\\'"); break;
        case u'`': out += QLatin1String("\\`"); break;
        // "${" would start a substitution inside a template literal; "\$"
        // reads as "$" in every kind of string literal.
        case u'$': out += QLatin1String("\\$"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        case u'<':
            // "</script" would end the element, "<!--" would change how it is read.
            if (i + 1 < n && text[i + 1] == u'/')
                out += QLatin1String("<\\/"), ++i;
            else if (i + 1 < n && text[i + 1] == u'!')
                out += QLatin1String("\\x3C");
            else
                out += QChar(c);
            break;
        default: out += QChar(c);
        }
    }
    return out;
}

namespace {

struct Hit {
    qsizetype pos;
    size_t which;
};

// The first occurrence of each placeholder in the line, by position. The four
// placeholders are runs of different letters, so these never overlap.
size_t findHits(const QString& line, std::array<Hit, 4>& hits)
{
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
    return count;
}

// Just enough of the way HTML is read to tell a script element's text from
// the rest: markup, comments, tags with quoted attribute values.
class HtmlContext {
public:
    bool InScript() const { return state_ == State::Script; }

    // Reads the line up to `to`.
    void Advance(QStringView line, qsizetype to)
    {
        while (pos_ < to) {
            // Long runs of text say nothing until the character that can end them.
            skipPlainText(line, to);
            if (pos_ >= to)
                break;
            const QChar c = line[pos_];
            const QStringView rest = line.sliced(pos_ + 1);
            switch (state_) {
            case State::Data:
                if (c == u'<' && rest.startsWith(u"!--")) {
                    state_ = State::Comment;
                    pos_ += 4;
                    continue;
                }
                if (c == u'<' && startsTag(rest, u"script")) {
                    enterTag(State::ScriptTag);
                    pos_ += 7;
                    continue;
                }
                if (c == u'<' && !rest.isEmpty() && (rest[0].isLetter() || rest[0] == u'/'))
                    enterTag(State::Tag);
                break;
            case State::Tag:
            case State::ScriptTag:
                if (quote_ != 0) {
                    if (c == quote_)
                        quote_ = 0;
                } else if ((c == u'"' || c == u'\'') && afterEquals_) {
                    quote_ = c.unicode();
                } else if (c == u'>') {
                    state_ = state_ == State::ScriptTag ? State::Script : State::Data;
                } else if (c == u'=') {
                    afterEquals_ = true;
                } else if (!c.isSpace()) {
                    afterEquals_ = false;
                }
                break;
            case State::Comment:
                if (c == u'-' && rest.startsWith(u"->")) {
                    state_ = State::Data;
                    pos_ += 3;
                    continue;
                }
                break;
            case State::Script:
                if (c == u'<' && startsTag(rest, u"/script")) {
                    enterTag(State::Tag);
                    pos_ += 8;
                    continue;
                }
                break;
            }
            ++pos_;
        }
    }
    void NextLine() { pos_ = 0; }

private:
    enum class State { Data, Tag, ScriptTag, Comment, Script };
    // Moves to the next character in [pos_, to) that can change the state.
    void skipPlainText(QStringView line, qsizetype to)
    {
        QChar stop;
        switch (state_) {
        case State::Data:
        case State::Script:
            stop = u'<';
            break;
        case State::Comment:
            stop = u'-';
            break;
        case State::Tag:
        case State::ScriptTag:
            if (quote_ == 0)
                return;
            stop = QChar(quote_);
            break;
        }
        const qsizetype at = line.first(to).indexOf(stop, pos_);
        pos_ = at < 0 ? to : at;
    }
    static bool startsTag(QStringView rest, QStringView name)
    {
        if (!rest.startsWith(name, Qt::CaseInsensitive))
            return false;
        if (rest.size() == name.size())
            return true;
        const QChar next = rest[name.size()];
        return next.isSpace() || next == u'/' || next == u'>';
    }
    void enterTag(State s)
    {
        state_ = s;
        quote_ = 0;
        afterEquals_ = false;
    }
    State state_ = State::Data;
    char16_t quote_ = 0;
    bool afterEquals_ = false;
    qsizetype pos_ = 0;
};

template <class ValueFor>
QString splice(const QString& line, const std::array<Hit, 4>& hits, size_t count, ValueFor valueFor)
{
    QString out;
    out.reserve(line.size() + 64);
    qsizetype at = 0;
    for (size_t h = 0; h < count; ++h) {
        out += QStringView(line).mid(at, hits[h].pos - at);
        out += valueFor(h);
        at = hits[h].pos + 4;
    }
    out += QStringView(line).mid(at);
    return out;
}

}  // namespace

QString FillLine(const QString& line, const std::array<QString, 4>& values)
{
    std::array<Hit, 4> hits{};
    const size_t count = findHits(line, hits);
    if (count == 0)
        return line;
    return splice(line, hits, count, [&](size_t h) -> const QString& { return values[hits[h].which]; });
}

void FillPage(QStringList& lines, const std::array<QString, 4>& ad)
{
    std::array<QString, 4> html, script;
    for (size_t i = 0; i < ad.size(); ++i) {
        html[i] = EscapeHtml(ad[i]);
        script[i] = EscapeScriptString(ad[i]);
    }
    HtmlContext context;
    for (QString& line : lines) {
        std::array<Hit, 4> hits{};
        const size_t count = findHits(line, hits);
        if (count > 0) {
            // Where each placeholder stands is read from the page as written.
            std::array<bool, 4> inScript{};
            for (size_t h = 0; h < count; ++h) {
                context.Advance(line, hits[h].pos);
                inScript[h] = context.InScript();
            }
            context.Advance(line, line.size());
            line = splice(line, hits, count, [&](size_t h) -> const QString& {
                return inScript[h] ? script[hits[h].which] : html[hits[h].which];
            });
        } else {
            context.Advance(line, line.size());
        }
        context.NextLine();
    }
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

namespace {
qint64& pageProcessId()
{
    static qint64 pid = 0;
    return pid;
}

// Page paths this process has handed out, and the folders already cleaned.
struct OwnPages {
    QStringList paths;
    QStringList folders;
};
OwnPages& ownPages()
{
    static OwnPages pages;
    return pages;
}

// Whether a process with this id runs (one we may not signal runs too).
bool processRuns(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

QString PageFileName(qint64 pid)
{
    return QStringLiteral("sss-%1.html").arg(pid);
}

qint64 PagePid(QStringView fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^sss-([1-9][0-9]{0,9})\\.html$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return -1;
    // No process has an id past the largest pid_t: such a name is not a page.
    const qint64 pid = m.capturedView(1).toLongLong();
    return pid <= std::numeric_limits<pid_t>::max() ? pid : -1;
}

QString OwnPageFileName()
{
    const qint64 pid = pageProcessId();
    return PageFileName(pid > 0 ? pid : ::getpid());
}

void SetPageProcessId(qint64 pid)
{
    pageProcessId() = pid;
}

void RemoveStalePages(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("sss-*.html")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const QString own = OwnPageFileName();
    for (const QString& name : names) {
        const qint64 pid = PagePid(name);
        if (pid > 0 && name != own && !processRuns(pid))
            QFile::remove(dir.filePath(name));
    }
}

QString OwnPagePath(const QString& programFolder)
{
    const QString folder = PageFolder(programFolder);
    OwnPages& own = ownPages();
    if (!own.folders.contains(folder)) {
        RemoveStalePages(folder);
        own.folders.append(folder);
    }
    const QString path = folder + OwnPageFileName();
    if (!own.paths.contains(path))
        own.paths.append(path);
    return path;
}

void RemoveOwnPages()
{
    OwnPages& own = ownPages();
    for (const QString& path : std::as_const(own.paths))
        QFile::remove(path);
    own = {};
}

}  // namespace sitepage
