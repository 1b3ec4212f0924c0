// The text-file reader against a small model: any bytes (UTF-8 and
// Windows-1252 lines, CR LF, CR and LF line ends, byte-order marks) read
// whole into a line list, edited, and read line by line from a file.
#include "platform/classes.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "model mismatch: %s for %s\n", what, input.toHex().constData());
    std::abort();
}

// Windows-1252 as published: 0x80 to 0x9F are the letters and signs below,
// the five bytes it leaves undefined stand for themselves; the rest is Latin-1.
QString ModelWindows1252(const QByteArray& b)
{
    static const char16_t high[32] = {
        u'€', 0x81,  u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D,  u'Ž', 0x8F,
        0x90,  u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D,  u'ž', u'Ÿ',
    };
    QString s;
    for (char c : b) {
        const auto u = static_cast<unsigned char>(c);
        s += (u >= 0x80 && u < 0xA0) ? QChar(high[u - 0x80]) : QChar(u);
    }
    return s;
}

// One line: Qt's own UTF-8 decoder decides what is UTF-8.
QString ModelDecode(const QByteArray& b, bool* eightBit)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString s = utf8.decode(b);
    *eightBit = utf8.hasError();
    return *eightBit ? ModelWindows1252(b) : s;
}

struct ModelLine {
    QByteArray bytes;
    QString text;
    bool eightBit;
};

// Whole-file reading: a mark at the very start is dropped; lines end at CR LF,
// a lone CR or a lone LF; the last needs none.
std::vector<ModelLine> ModelWhole(QByteArray b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    std::vector<ModelLine> out;
    QByteArray cur;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' || b[i] == '\n') {
            if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
                ++i;
            out.push_back({cur, {}, false});
            cur.clear();
        } else {
            cur += b[i];
        }
    }
    if (!cur.isEmpty())
        out.push_back({cur, {}, false});
    for (ModelLine& l : out)
        l.text = ModelDecode(l.bytes, &l.eightBit);
    return out;
}

// Line-by-line reading: lines end at LF (a CR before it is dropped); the
// mark is dropped from the first line only.
QStringList ModelByLine(const QByteArray& b)
{
    QStringList out;
    const QList<QByteArray> parts = b.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray line = parts[i];
        if (i == parts.size() - 1 && line.isEmpty())
            break;  // nothing after the last LF
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        bool eightBit;
        out << ModelDecode(line, &eightBit);
    }
    return out;
}

QString FilePath()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/tarnfly-fuzz-textfile-%1.txt").arg(::getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<ModelLine> model = ModelWhole(input);

    TStringList list;
    list.SetText(input);
    if (list.Count() != static_cast<int>(model.size()))
        Fail("line count", input);
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i) {
        const ModelLine& m = model[static_cast<size_t>(i)];
        if (list.Strings(i) != m.text)
            Fail("line text", input);
        if (list.Is8Bit(i) != m.eightBit || list.Bytes(i) != m.bytes)
            Fail("stored line", input);
        texts << m.text;
    }
    if (SplitTextLines(input) != texts)
        Fail("split lines", input);

    // The block scans this processor would not pick split alike.
    for (LineScan scan : {LineScan::Sse2, LineScan::Portable}) {
        SetLineScan(scan);
        TStringList other;
        other.SetText(input);
        SetLineScan(LineScan::Best);
        if (other.Count() != list.Count())
            Fail("line count, other block scan", input);
        for (int i = 0; i < other.Count(); ++i)
            if (other.Bytes(i) != list.Bytes(i) || other.Is8Bit(i) != list.Is8Bit(i))
                Fail("stored line, other block scan", input);
    }

    // Edits keep every other line as it was.
    if (!texts.isEmpty()) {
        const int mid = static_cast<int>(texts.size() / 2);
        list.Put(mid, QStringLiteral("put"));
        texts[mid] = QStringLiteral("put");
        list.Insert(0, texts.last());
        texts.insert(0, texts.last());
        list.Delete(list.Count() - 1);
        texts.removeLast();
        list.Add(QString::fromUtf8("zwölf"));
        texts << QString::fromUtf8("zwölf");
        if (list.Lines() != texts || list.IndexOf(texts.last()) != texts.indexOf(texts.last()))
            Fail("edited list", input);
    }

    // The same bytes from a file, whole and line by line.
    {
        QFile f(FilePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            return 0;
    }
    TStringList loaded;
    loaded.LoadFromFile(FilePath());
    QStringList whole;
    for (const ModelLine& m : model)
        whole << m.text;
    if (loaded.Lines() != whole)
        Fail("file loaded whole", input);

    const QStringList byLine = ModelByLine(input);
    TextFile t;
    t.Assign(FilePath());
    t.Reset();
    for (const QString& expected : byLine)
        if (t.ReadLn() != expected)
            Fail("line read", input);
    if (!t.ReadLn().isEmpty())
        Fail("read past the end", input);
    t.Close();
    return 0;
}
