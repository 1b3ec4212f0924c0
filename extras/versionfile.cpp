/*
 * Pure helpers for the update check: cutting the first line from the raw file, shortening it for
 * display, parsing it as a 32-bit integer and judging it against the program's version.
 */
#include "extras/versionfile.h"

namespace versionfile {
QByteArrayView FirstLine(QByteArrayView file)
{
    qsizetype end = 0;
    while (end < file.size() && file[end] != '\r' && file[end] != '\n')
        ++end;
    return file.first(end);
}

QString Shown(QStringView line)
{
    if (line.size() <= kShownChars)
        return line.toString();
    qsizetype cut = kShownChars;
    // A line whose 64th unit is a high surrogate and whose 65th is a low one is cut at 63, so the
    // pair stays whole.
    if (line[cut - 1].isHighSurrogate() && line[cut].isLowSurrogate())
        --cut;
    return line.left(cut).toString() + QChar(0x2026);
}

std::optional<qint32> ToInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch - u'0');
        // Stopping past 2^31 keeps value well within qint64 and still lets -2147483648 through; a
        // positive 2147483648 is refused below.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647)
        return std::nullopt;
    return static_cast<qint32>(value);
}

Verdict Judge(QStringView latest, qint32 programVersion)
{
    // "025" against 25 misses here, parses to 25 and is judged NotNewer.
    if (latest == QString::number(programVersion))
        return Verdict::Latest;
    const std::optional<qint32> n = ToInteger(latest);
    if (!n)
        return Verdict::NotANumber;
    return *n > programVersion ? Verdict::Newer : Verdict::NotNewer;
}
}  // namespace versionfile
