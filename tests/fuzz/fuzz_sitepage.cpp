// The site page builder against a small model: for any script database, site
// number and ad, cutting the block through the marker index gives what a
// plain scan of every line gives, and filling puts each value in escaped for
// where its placeholder stands, in a form that reads back as the value. The
// model's fill and escapes are its own, written from the README's rules; it
// calls none of the builder's.
#include "main/sitepage.h"
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "model mismatch: %s\n", what);
    std::abort();
}

// The block as the plain scan cuts it: every start marker starts a copy up to
// the next closing marker; none after it fails with the line count.
std::optional<int> ModelCut(const QStringList& db, qint64 site, QStringList& page)
{
    const QString start = QStringLiteral("<!--%1-->").arg(site);
    const QString end = QStringLiteral("<!--%1-->").arg(site + 1);
    const int n = static_cast<int>(db.size());
    for (int k = 0; k < n; ++k) {
        if (db[k] != start)
            continue;
        for (int j = k + 1;; ++j) {
            if (j >= n)
                return n;
            if (db[j] == end)
                break;
            page << db[j];
        }
    }
    return std::nullopt;
}

bool NameFollows(const QString& text, qsizetype at, const QString& name)
{
    if (text.mid(at, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + name.size();
    return after >= text.size() || text[after].isSpace() || text[after] == u'/' || text[after] == u'>';
}

// Where a tag that starts at `at` ends (one past its '>'), or the text's end:
// a '>' inside a quoted attribute value does not end it.
qsizetype TagEnd(const QString& text, qsizetype at)
{
    QChar quote;
    bool afterEquals = false;
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if ((c == u'"' || c == u'\'') && afterEquals) {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        } else if (c == u'=') {
            afterEquals = true;
        } else if (!c.isSpace()) {
            afterEquals = false;
        }
    }
    return text.size();
}

// For each character of the page (its lines joined by LF), whether it is
// the text of a script element.
std::vector<bool> ModelScriptText(const QString& text)
{
    std::vector<bool> inScript(static_cast<size_t>(text.size()) + 1, false);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype lt = text.indexOf(u'<', i);
        if (lt < 0)
            break;
        if (text.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype close = text.indexOf(QLatin1String("-->"), lt + 4);
            i = close < 0 ? text.size() : close + 3;
        } else if (NameFollows(text, lt + 1, QStringLiteral("script"))) {
            const qsizetype from = TagEnd(text, lt + 7);
            qsizetype to = from;
            while (to < text.size() && !(text[to] == u'<' && NameFollows(text, to + 1, QStringLiteral("/script"))))
                ++to;
            for (qsizetype k = from; k < to; ++k)
                inScript[static_cast<size_t>(k)] = true;
            i = to < text.size() ? TagEnd(text, to + 8) : text.size();
        } else if (lt + 1 < text.size() && (text[lt + 1].isLetter() || text[lt + 1] == u'/')) {
            i = TagEnd(text, lt + 1);
        } else {
            i = lt + 1;
        }
    }
    return inScript;
}

QString UnescapeHtml(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// A JavaScript string literal's text read back; nullopt when it holds what
// would end the literal or the script element.
std::optional<QString> ReadScriptString(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'' || c == u'`' || c == u'\n' || c == u'\r' || c == QChar(0x2028) ||
            c == QChar(0x2029))
            return std::nullopt;
        if (c == u'<' && i + 1 < s.size() && (s[i + 1] == u'/' || s[i + 1] == u'!'))
            return std::nullopt;
        // A substitution in a template literal would run the value as script.
        if (c == u'$' && i + 1 < s.size() && s[i + 1] == u'{')
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= s.size())
            return std::nullopt;
        const QChar e = s[i];
        if (e == u'n')
            out += u'\n';
        else if (e == u'r')
            out += u'\r';
        else if (e == u'x' && i + 2 < s.size()) {
            out += QChar(s.mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
        } else if (e == u'u' && i + 4 < s.size()) {
            out += QChar(s.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            out += e;
    }
    return out;
}

// README: inside a <script> element, a value becomes the text of a JavaScript
// string: quotes, backslash, "$" and line ends get a backslash escape, "</"
// becomes "<\/" and "<!" becomes "\x3C!".
QString ModelScriptEscape(const QString& v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        const char16_t next = i + 1 < v.size() ? v[i + 1].unicode() : 0;
        if (c == u'"' || c == u'\'' || c == u'`' || c == u'\\' || c == u'$')
            out += QChar(u'\\'), out += QChar(c);
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == 0x2028 || c == 0x2029)
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16);
        else if (c == u'<' && next == u'!')
            out += QStringLiteral("\\x3C");
        else if (c == u'<' && next == u'/')
            out += QStringLiteral("<\\/"), ++i;
        else
            out += QChar(c);
    }
    return out;
}

// README: everywhere else a value is HTML-escaped: & < > " and ' become entities.
QString ModelHtmlEscape(const QString& v)
{
    static const std::pair<char16_t, const char*> kEntities[] = {
        {u'&', "&amp;"}, {u'<', "&lt;"}, {u'>', "&gt;"}, {u'"', "&quot;"}, {u'\'', "&#39;"}};
    QString out;
    for (QChar c : v) {
        const char* entity = nullptr;
        for (const auto& [ch, name] : kEntities)
            if (c == QChar(ch))
                entity = name;
        if (entity)
            out += QLatin1String(entity);
        else
            out += c;
    }
    return out;
}

// README: the first AAAA of a line becomes the title, the first BBBB the URL,
// the first CCCC the e-mail address, the first DDDD the section; a
// placeholder is never searched for inside a value already put in. The
// line's own text is copied character by character; at the position where
// a placeholder first occurs in it, its value goes in instead of its four
// letters.
QString ModelFillLine(const QString& line, const std::array<QString, 4>& values)
{
    static const char16_t kLetters[4] = {u'A', u'B', u'C', u'D'};
    std::array<qsizetype, 4> first;
    for (size_t p = 0; p < 4; ++p)
        first[p] = line.indexOf(QString(4, QChar(kLetters[p])));
    QString out;
    qsizetype i = 0;
    while (i < line.size()) {
        bool replaced = false;
        for (size_t p = 0; p < 4 && !replaced; ++p) {
            if (first[p] == i) {
                out += values[p];
                i += 4;
                replaced = true;
            }
        }
        if (!replaced)
            out += line[i++];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int site = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(0, 9);
    std::array<QString, 4> ad;
    for (QString& v : ad)
        v = QString::fromStdString(in.ConsumeRandomLengthString(24));
    const std::string rest = in.ConsumeRemainingBytesAsString();

    TStringList db;
    db.SetText(QByteArray(rest.data(), static_cast<qsizetype>(rest.size())));
    const QStringList lines = db.Lines();

    // ---- cut
    sitepage::MarkerIndex index;
    index.Build(db);
    QStringList page, expected;
    std::optional<int> error;
    try {
        sitepage::CutBlock(db, index, site, page);
    } catch (const EListError& e) {
        error = e.Message().mid(QStringLiteral("List index out of bounds (").size()).chopped(1).toInt();
    }
    if (ModelCut(lines, site, expected) != error)
        Fail("cut error");
    if (page != expected)
        Fail("cut lines");
    if (error)
        return 0;

    // ---- escapes as the README gives them, reading back as the value
    for (const QString& v : ad) {
        if (sitepage::EscapeHtml(v) != ModelHtmlEscape(v))
            Fail("HTML escape differs from the model");
        if (sitepage::EscapeScriptString(v) != ModelScriptEscape(v))
            Fail("script escape differs from the model");
        const QString html = sitepage::EscapeHtml(v);
        for (QChar c : {u'<', u'>', u'"', u'\''})
            if (html.contains(c))
                Fail("HTML escape leaves markup");
        if (UnescapeHtml(html) != v)
            Fail("HTML escape does not read back");
        if (ReadScriptString(sitepage::EscapeScriptString(v)) != v)
            Fail("script escape does not read back");
    }

    // ---- fill
    const std::vector<bool> inScript = ModelScriptText(page.join(u'\n'));
    QStringList filled = page;
    sitepage::FillPage(filled, ad);
    qsizetype offset = 0;
    for (qsizetype l = 0; l < page.size(); ++l) {
        const QString& line = page[l];
        std::array<QString, 4> values;
        for (size_t p = 0; p < 4; ++p) {
            const qsizetype at = line.indexOf(QString(4, QChar(char16_t(u'A' + p))));
            const bool script = at >= 0 && inScript[static_cast<size_t>(offset + at)];
            values[p] = script ? ModelScriptEscape(ad[p]) : ModelHtmlEscape(ad[p]);
        }
        if (filled[l] != ModelFillLine(line, values))
            Fail("filled line");
        if (sitepage::FillLine(line, ad) != ModelFillLine(line, ad))
            Fail("line filled without escapes");
        offset += line.size() + 1;
    }
    return 0;
}
