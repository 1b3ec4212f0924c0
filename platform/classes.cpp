#include "platform/classes.h"

#include "platform/sysutils.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The offset of the first CR, LF or non-ASCII byte in [p + i, p + n), or n.
qsizetype nextSpecialByte(const unsigned char* p, qsizetype i, qsizetype n)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), v));
        if (mask != 0)
            return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\n' || p[i] == '\r' || p[i] >= 0x80)
            return i;
    return n;
}
// How many LF bytes the text holds: lines to make room for (a file with lone
// CRs for line ends gets more room as it goes).
qsizetype countLineFeeds(const unsigned char* p, qsizetype n)
{
    qsizetype count = 0, i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        count += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
    }
#endif
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

// A large buffer in large pages: far fewer pages to fault in and map.
void adviseLargePages(void* data, size_t size)
{
    constexpr quintptr kLarge = quintptr(2) << 20;
    const auto from = (reinterpret_cast<quintptr>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto to = (reinterpret_cast<quintptr>(data) + size) & ~(kLarge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
}  // namespace

void TStringList::raiseIndex(qsizetype index)
{
    RaiseListIndexError(static_cast<int>(index));
}

QString TStringList::Strings(int index) const
{
    const QByteArrayView b = Bytes(index);
    return Is8Bit(index) ? DecodeWindows1252(b) : DecodeUtf8(b);
}

void TStringList::splice(qsizetype from, qsizetype to, const QStringList& lines)
{
    const qsizetype count = Count();
    if (from == count && to == count) {
        // Appending: the end of the last line becomes the start of the next.
        if (lines.isEmpty())
            return;
        if (starts_.empty()) {
            bytes_.clear();
            starts_.push_back(0);
        }
        for (const QString& l : lines) {
            bytes_ += l.toUtf8();
            starts_.push_back(static_cast<quint64>(bytes_.size()));
        }
        return;
    }
    // Other edits rebuild the list; they are for short lists.
    QByteArray mid;
    std::vector<quint64> midStarts;
    midStarts.reserve(static_cast<size_t>(lines.size()));
    for (const QString& l : lines) {
        midStarts.push_back(static_cast<quint64>(mid.size()));
        mid += l.toUtf8();
    }
    const qsizetype a = begin(from);
    const qsizetype b = to < count ? begin(to) : bytes_.size();
    const qint64 delta = mid.size() - (b - a);
    std::vector<quint64> starts;
    starts.reserve(starts_.size() + midStarts.size() - static_cast<size_t>(to - from));
    starts.insert(starts.end(), starts_.begin(), starts_.begin() + from);
    for (quint64 m : midStarts)
        starts.push_back(m + static_cast<quint64>(a));
    for (size_t k = static_cast<size_t>(to); k < starts_.size(); ++k)
        starts.push_back(starts_[k] + static_cast<quint64>(delta));
    bytes_.replace(a, b - a, mid);
    starts_ = std::move(starts);
    if (starts_.size() < 2) {
        bytes_ = QByteArray();
        starts_ = {};
    }
}

void TStringList::Put(int index, const QString& s)
{
    checkIndex(index);
    splice(index, index + 1, {s});
    changed();
}

void TStringList::Add(const QString& s)
{
    splice(Count(), Count(), {s});
    changed();
}

void TStringList::Insert(int index, const QString& s)
{
    if (index < 0 || index > Count())
        RaiseListIndexError(index);
    splice(index, index, {s});
    changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    splice(index, index + 1, {});
    changed();
}

void TStringList::Clear()
{
    if (starts_.empty() && bytes_.isEmpty())
        return;
    bytes_ = QByteArray();
    starts_ = {};
    changed();
}

int TStringList::IndexOf(const QString& s) const
{
    const QByteArray utf8 = s.toUtf8();
    for (int i = 0; i < Count(); ++i)
        if (Is8Bit(i) ? DecodeWindows1252(Bytes(i)) == s : Bytes(i) == utf8)
            return i;
    return -1;
}

QStringList TStringList::Lines() const
{
    QStringList out;
    out.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        out.append(Strings(i));
    return out;
}

void TStringList::Assign(const QStringList& lines)
{
    bytes_ = QByteArray();
    starts_ = {};
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size();
    bytes_.reserve(total);
    starts_.reserve(static_cast<size_t>(lines.size()) + 1);
    splice(0, 0, lines);
    changed();
}

void TStringList::LoadFromFile(const QString& fileName)
{
    SetText(ReadTextFile(fileName));
}

void TStringList::SetText(QByteArray bytes)
{
    // One pass over the bytes as read: find the line ends and check each
    // line that is not plain ASCII for UTF-8. Nothing is copied or decoded.
    bytes_ = std::move(bytes);
    starts_ = {};
    const qsizetype n = bytes_.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData());
    qsizetype i = bytes_.startsWith(kUtf8Bom) ? 3 : 0;
    if (i == n) {
        bytes_ = QByteArray();
        changed();
        return;
    }
    starts_.reserve(static_cast<size_t>(countLineFeeds(p + i, n - i) + 2));
    adviseLargePages(starts_.data(), starts_.capacity() * sizeof(quint64));
    qsizetype lineStart = i;
    bool plain = true;  // the line so far is ASCII
    auto endLine = [&](qsizetype end, qsizetype endLength) {
        quint64 entry = static_cast<quint64>(lineStart) | (static_cast<quint64>(endLength) << kEndShift);
        if (!plain && !IsValidUtf8(QByteArrayView(p + lineStart, end - lineStart)))
            entry |= k8Bit;
        starts_.push_back(entry);
    };
    while ((i = nextSpecialByte(p, i, n)) < n) {
        const unsigned char c = p[i];
        if (c == '\n' || c == '\r') {
            const qsizetype endLength = (c == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
            endLine(i, endLength);
            i += endLength;
            lineStart = i;
            plain = true;
        } else {
            plain = false;
            ++i;
        }
    }
    if (lineStart < n)
        endLine(n, 0);
    starts_.push_back(static_cast<quint64>(n));
    if (starts_.capacity() > starts_.size() * 2)
        starts_.shrink_to_fit();
    changed();
}

void TStringList::SaveToFile(const QString& fileName) const
{
    WriteTextLines(fileName, Lines());
}

void TStringList::changed()
{
    ++revision_;
    if (OnChange)
        OnChange();
}

QStringList SplitTextLines(const QByteArray& bytes)
{
    TStringList l;
    l.SetText(bytes);
    return l.Lines();
}

int WriteLinesTo(int fd, const QStringList& lines)
{
    QByteArray data;
    for (const QString& l : lines) {
        data += EncodeText(l);
        data += "\r\n";
    }
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += w;
        left -= w;
    }
    return 0;
}

QByteArray ReadTextFile(const QString& fileName)
{
    const QString path = ExpandFileName(fileName);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int err = errno;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        err = EISDIR;
    } else if (fd >= 0) {
        // Straight into the buffer the list keeps: no second copy of the file.
        QByteArray data;
        data.resize(st.st_size > 0 ? static_cast<qsizetype>(st.st_size) + 1 : 65536);
        adviseLargePages(data.data(), static_cast<size_t>(data.size()));
        qsizetype length = 0;
        for (;;) {
            if (length == data.size())
                data.resize(data.size() * 2);
            const ssize_t r = ::read(fd, data.data() + length, static_cast<size_t>(data.size() - length));
            if (r > 0) {
                length += r;
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            err = r < 0 ? errno : 0;
            break;
        }
        data.truncate(length);
        ::close(fd);
        if (err == 0)
            return data;
    }
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, SysErrorMessage(err)));
}

void WriteTextLines(const QString& fileName, const QStringList& lines)
{
    const QString path = ExpandFileName(fileName);
    // The old content is written over and its tail cut off afterwards:
    // truncating first (freeing the old blocks) costs many times the write of
    // a page, and the submission page is rewritten for every site.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(errno)));
    int err = WriteLinesTo(fd, lines);
    struct stat st {};
    if (err == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t length = ::lseek(fd, 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(fd, length) != 0)
            err = errno;
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        throw EInOutError(RuntimeErrorCode(err, path));
}
