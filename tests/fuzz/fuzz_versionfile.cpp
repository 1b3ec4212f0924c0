// The version file's first line, the two comparisons and the clipped line a
// label shows, against a small model of their rules. Input: one byte choosing
// the program's version, one byte choosing how the rest is read (8-bit or
// UTF-16), then the file's text.
#include "extras/versionfile.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {
std::u16string ModelFirstLine(const std::u16string& text)
{
    return text.substr(0, text.find_first_of(u"\r\n"));
}

std::optional<long long> ModelNumber(const std::u16string& line)
{
    size_t i = line.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (line[i] == u'+' || line[i] == u'-')
        negative = line[i++] == u'-';
    const std::u16string digits = line.substr(i);
    if (digits.empty() || digits.find_first_not_of(u"0123456789") != std::u16string::npos)
        return std::nullopt;
    const size_t first = digits.find_first_not_of(u'0');
    const std::u16string significant = first == std::u16string::npos ? u"0" : digits.substr(first);
    if (significant.size() > 10)
        return std::nullopt;
    long long v = 0;
    for (char16_t c : significant)
        v = v * 10 + (c - u'0');
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return v;
}

// Unlike QString::fromUtf16, keeps a leading byte-order mark as text.
QString Raw(const std::u16string& s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const qint32 versions[] = {25, 0, -1, 2147483647, -2147483647 - 1, 7, 100, -25};
    const qint32 program = versions[data[0] % 8];
    const bool wide = data[1] & 1;
    data += 2;
    size -= 2;

    std::u16string text;
    if (wide) {
        for (size_t i = 0; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        for (size_t i = 0; i < size; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }
    // The first line is cut from the file's bytes; read as UTF-16, the line
    // comes from the model and the comparisons are what is checked.
    const std::u16string modelLine = ModelFirstLine(text);
    std::u16string cut = modelLine;
    if (!wide) {
        const QByteArrayView bytes = versionfile::FirstLine(QByteArrayView(data, static_cast<qsizetype>(size)));
        cut.assign(bytes.begin(), bytes.end());
        for (char16_t& c : cut)
            c &= 0xFF;
        Check(cut == modelLine);
    }
    const QString line = Raw(cut);

    const std::optional<long long> modelNumber = ModelNumber(modelLine);
    const std::optional<qint32> number = versionfile::ToInteger(line);
    Check(number.has_value() == modelNumber.has_value());
    Check(!number || *number == *modelNumber);

    const std::string programText = std::to_string(program);
    const std::u16string programText16(programText.begin(), programText.end());
    versionfile::Verdict expected;
    if (modelLine == programText16)
        expected = versionfile::Verdict::Latest;
    else if (!modelNumber)
        expected = versionfile::Verdict::NotANumber;
    else
        expected = *modelNumber > program ? versionfile::Verdict::Newer : versionfile::Verdict::NotNewer;
    Check(versionfile::Judge(line, program) == expected);

    // What a label shows: the line when short; else its start, 64 UTF-16
    // units or one fewer where a surrogate pair would be split, and an ellipsis.
    const QString shown = versionfile::Shown(line);
    if (modelLine.size() <= 64) {
        Check(shown == line);
    } else {
        const bool pairAtCut = (modelLine[63] & 0xFC00) == 0xD800 && (modelLine[64] & 0xFC00) == 0xDC00;
        const std::u16string kept = modelLine.substr(0, pairAtCut ? 63 : 64);
        Check(shown == Raw(kept + u"\u2026"));
    }
    return 0;
}
