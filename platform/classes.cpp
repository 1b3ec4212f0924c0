#include "platform/classes.h"

#include "platform/sysutils.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <immintrin.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The offset of the first CR, LF or non-ASCII byte in [p + i, p + n), or n.
#ifdef __SSE2__
qsizetype nextSpecialByteSse2(const unsigned char* p, qsizetype i, qsizetype n)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), v));
        if (mask != 0)
            return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
    for (; i < n; ++i)
        if (p[i] == '\n' || p[i] == '\r' || p[i] >= 0x80)
            return i;
    return n;
}

// The same 32 bytes at a time, for processors that have AVX2 (the build
// targets any x86-64, so the choice is made when the program runs).
__attribute__((target("avx2"))) qsizetype nextSpecialByteAvx2(const unsigned char* p, qsizetype i, qsizetype n)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr)), v)));
        if (mask != 0)
            return i + __builtin_ctz(mask);
    }
    return nextSpecialByteSse2(p, i, n);
}
#endif

using SpecialByteScan = qsizetype (*)(const unsigned char*, qsizetype, qsizetype);

SpecialByteScan specialByteScan()
{
#ifdef __SSE2__
    static const SpecialByteScan scan = __builtin_cpu_supports("avx2") ? nextSpecialByteAvx2 : nextSpecialByteSse2;
    return scan;
#else
    return [](const unsigned char* p, qsizetype i, qsizetype n) {
        for (; i < n; ++i)
            if (p[i] == '\n' || p[i] == '\r' || p[i] >= 0x80)
                return i;
        return n;
    };
#endif
}

// A large buffer in large pages: far fewer pages to fault in and map. The
// advice covers the buffer's own pages (a large allocation is a mapping of
// its own, which the system places on a large-page boundary); smaller
// buffers are left alone.
constexpr size_t kLargePage = size_t(2) << 20;
void adviseLargePages(void* data, size_t size)
{
    if (size < 2 * kLargePage)
        return;
    const auto page = static_cast<quintptr>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<quintptr>(data) & ~(page - 1);
    const auto to = (reinterpret_cast<quintptr>(data) + size + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// A byte count for a large buffer that, with the allocator's and the array's
// headers (well under 64 bytes), fills whole large pages.
qsizetype largePageSize(qsizetype bytes)
{
    if (static_cast<size_t>(bytes) < 2 * kLargePage)
        return bytes;
    const auto whole = (static_cast<size_t>(bytes) + 64 + kLargePage - 1) / kLargePage * kLargePage;
    return static_cast<qsizetype>(whole - 64);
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

QString TStringList::Prefix(int index, qsizetype maxChars) const
{
    QByteArrayView b = Bytes(index);
    // A character takes at least one byte: no more bytes than characters are needed.
    if (b.size() > maxChars) {
        qsizetype cut = maxChars;
        // Not inside a UTF-8 sequence.
        if (!Is8Bit(index))
            while (cut > 0 && (static_cast<unsigned char>(b[cut]) & 0xC0) == 0x80)
                --cut;
        b = b.first(cut);
    }
    // Each byte gives at most one character (a four-byte sequence two halves).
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
    decltype(starts_) starts;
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

void TStringList::LoadFromFile(const QString& fileName, const LineWatch* watch)
{
    SetText(ReadTextFile(fileName), watch);
}

void TStringList::SetText(QByteArray bytes, const LineWatch* watch)
{
    // One pass over the bytes as read: find the line ends, check each line
    // that is not plain ASCII for UTF-8 and tell the watch of its lines while
    // they are at hand. Nothing is copied or decoded.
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
    // Room for lines of 32 bytes on average; more lines make the array grow.
    starts_.reserve(static_cast<size_t>(largePageSize(((n - i) / 32 + 16) * 8) / 8));
    adviseLargePages(starts_.data(), starts_.capacity() * sizeof(quint64));
    const bool watching = watch && watch->found;
    const qsizetype watchMin = watching ? watch->prefix.size() : 0;
    const qsizetype watchMax = watching ? watch->maxLength : -1;
    qsizetype lineStart = i;
    bool plain = true;  // the line so far is ASCII
    auto endLine = [&](qsizetype end, qsizetype endLength) __attribute__((always_inline)) {
        quint64 entry = static_cast<quint64>(lineStart) | (static_cast<quint64>(endLength) << kEndShift);
        const QByteArrayView line(p + lineStart, end - lineStart);
        if (!plain && !IsValidUtf8(line))
            entry |= k8Bit;
        if (line.size() <= watchMax && line.size() >= watchMin && line.startsWith(watch->prefix))
            watch->found(static_cast<int>(starts_.size()), line);
        starts_.push_back(entry);
    };
    const SpecialByteScan nextSpecialByte = specialByteScan();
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

namespace {
int writeAll(int fd, const char* p, qsizetype left)
{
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
}  // namespace

int WriteLinesTo(int fd, const QStringList& lines)
{
    // Short lines are gathered into larger writes; a long line is written on
    // its own rather than copied once more into the gathered text.
    constexpr qsizetype kGather = 64 * 1024;
    QByteArray data;
    for (const QString& l : lines) {
        QByteArray bytes = EncodeText(l);
        if (bytes.size() >= kGather) {
            if (const int err = writeAll(fd, data.constData(), data.size()))
                return err;
            data.clear();
            bytes += "\r\n";
            if (const int err = writeAll(fd, bytes.constData(), bytes.size()))
                return err;
            continue;
        }
        data += bytes;
        data += "\r\n";
        if (data.size() >= kGather) {
            if (const int err = writeAll(fd, data.constData(), data.size()))
                return err;
            data.clear();
        }
    }
    return writeAll(fd, data.constData(), data.size());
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
        data.resize(st.st_size > 0 ? largePageSize(static_cast<qsizetype>(st.st_size) + 1) : 65536);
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
