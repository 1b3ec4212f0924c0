/*
 * Gathers runtime basics: exceptions carrying the runtime's I/O texts and codes mapped from errno,
 * and a clock, data folder and program folder that tests override through function-local statics,
 * where an empty value restores the real one. It also builds locale date-and-time text cached per
 * thread, and decodes bytes as strict UTF-8 with a byte-by-byte Windows-1252 fallback. DecodeText
 * drops a leading byte-order mark, then DecodeLine picks one decoding for the whole buffer, so a
 * single invalid byte makes every byte read as Windows-1252.
 */
#include "platform/sysutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>

// utf8_ is built from message_, which relies on message_ being declared first; what() points into
// utf8_ for the exception's lifetime.
Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

// EInOutError(2) reads "File not found"; an unlisted code such as 42 reads "I/O error 42".
EInOutError::EInOutError(int code) : Exception(InOutErrorText(code)), code_(code) {}

void RaiseListIndexError(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString InOutErrorText(int code)
{
    switch (code) {
    case 2: return QStringLiteral("File not found");
    case 3: return QStringLiteral("Invalid filename");
    case 4: return QStringLiteral("Too many open files");
    case 5: return QStringLiteral("File access denied");
    case 100: return QStringLiteral("Read beyond end of file");
    case 101: return QStringLiteral("Disk full");
    case 106: return QStringLiteral("Invalid numeric input");
    default: return QStringLiteral("I/O error %1").arg(code);
    }
}

// Unlisted errno values pass through unchanged as their own code. Example: ENOENT for "a/b/c.txt"
// gives 2 when "a/b" is a folder, else 3.
int RuntimeErrorCode(int err, const QString& path)
{
    switch (err) {
    case ENOENT: {
        // A missing folder on the path is an invalid name, not a missing file.
        const QFileInfo parent(QFileInfo(path).absolutePath());
        return parent.isDir() ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case ENOSPC:
    case EDQUOT: return 101;
    default: return err;
    }
}

QString SysErrorMessage(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

namespace {
std::function<QDateTime()>& clockSource()
{
    static std::function<QDateTime()> source;
    return source;
}
QString& dataFolderOverride()
{
    static QString folder;
    return folder;
}
QString& exeFolderOverride()
{
    static QString folder;
    return folder;
}
}  // namespace

namespace sysclock {
QDateTime Now()
{
    auto& s = clockSource();
    // An empty function means no test source is set.
    return s ? s() : QDateTime::currentDateTime();
}
void SetSource(std::function<QDateTime()> source)
{
    clockSource() = std::move(source);
}
}  // namespace sysclock

QString DataFolder()
{
    return dataFolderOverride().isEmpty() ? QDir::currentPath() : dataFolderOverride();
}

void SetDataFolder(const QString& folder)
{
    dataFolderOverride() = folder;
}

QString ExpandFileName(const QString& name)
{
    // Both "ads/x" and "ads\x" name the same file.
    QString n = name;
    // With data folder "/d", "ads\x" becomes "/d/ads/x", and "../y" becomes "/y" after cleanPath.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(n))
        return QDir::cleanPath(n);
    return QDir::cleanPath(DataFolder() + QLatin1Char('/') + n);
}

QString ExecutableFolder()
{
    QString f = exeFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : exeFolderOverride();
    // An override "/opt/p" comes back as "/opt/p/"; one already ending in '/' is left as it is.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void SetExecutableFolder(const QString& folder)
{
    exeFolderOverride() = folder;
}

namespace {
// Qt's long time formats often carry the time zone; the system text never does.
QString longTimeFormat(const QLocale& locale)
{
    QString f = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    // The quote test runs before the 't' test, so only unquoted letters are dropped and the quote
    // characters themselves are kept; "HH:mm:ss t" becomes "HH:mm:ss" after trimming.
    for (QChar c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

// The clock asks every second: the time format is read again only when the
// default locale changes, and the date's text when the date does too.
struct ClockTexts {
    bool valid = false;
    QLocale locale;
    QString longTime;
    QDate date;
    QString dateText;
};

ClockTexts& clockTexts(const QLocale& locale)
{
    // Per thread, so no locking is needed; a locale change also clears the cached date so the date
    // text is rebuilt in the new locale.
    thread_local ClockTexts c;
    if (!c.valid || !(c.locale == locale)) {
        c.valid = true;
        c.locale = locale;
        c.longTime = longTimeFormat(locale);
        c.date = QDate();
    }
    return c;
}
}  // namespace

QString TimeToStr(const QTime& t)
{
    const QLocale locale;
    return locale.toString(t, clockTexts(locale).longTime);
}

QString DateTimeToStr(const QDateTime& dt)
{
    const QLocale locale;
    ClockTexts& c = clockTexts(locale);
    const QDate d = dt.date();
    // The isNull test also rebuilds after a reset when the asked date is null as well.
    if (d != c.date || c.date.isNull()) {
        c.dateText = locale.toString(d, QLocale::ShortFormat);
        c.date = d;
    }
    QString s = c.dateText;
    const QTime t = dt.time();
    // Exactly midnight gives the date alone; 00:00:01 gets a blank and the time appended.
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        s += QLatin1Char(' ') + locale.toString(t, c.longTime);
    return s;
}

namespace {
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    // One character per byte, so the buffer is sized up front and filled through a raw pointer.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *o++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QString DecodeUtf8(QByteArrayView bytes)
{
    // QString::fromUtf8 would drop a leading byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* e = p + bytes.size();
    while (p < e) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // True when the byte at offset k exists and lies in [lo, hi]; a lone C3 as the last byte
        // fails because e - p is 1, not above 1.
        auto cont = [&](qsizetype k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return e - p > k && p[k] >= lo && p[k] <= hi;
        };
        // C0 and C1 would be overlong two-byte forms; they, F5 to FF and stray continuation bytes
        // all fall to the final else.
        if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(1))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // E0 needs A0.. (no overlong form), ED stops at 9F (no surrogates).
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(1, lo, hi) || !cont(2))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 needs 90 or above (no overlong form), and F4 stops at 8F (nothing past U+10FFFF).
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(1, lo, hi) || !cont(2) || !cont(3))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

QString DecodeLine(QByteArrayView bytes)
{
    // The test covers the whole buffer, so valid and invalid parts are never decoded differently.
    return IsValidUtf8(bytes) ? DecodeUtf8(bytes) : DecodeWindows1252(bytes);
}

QString DecodeText(QByteArrayView bytes)
{
    // Only a mark at the very start is removed, by skipping its three bytes.
    return DecodeLine(bytes.startsWith(kUtf8Bom) ? bytes.sliced(3) : bytes);
}

QByteArray EncodeText(const QString& text)
{
    // Output carries no byte-order mark, and DecodeText accepts text both with and without one.
    return text.toUtf8();
}
