#include "platform/classes.h"

#include "platform/sysutils.h"

#include <QFile>

#include <algorithm>
#include <atomic>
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
// Where the line ends and the non-ASCII bytes are in 64-byte blocks, one bit
// a byte: the split then visits each line end once, not each byte.
struct BlockMasks {
    static constexpr int kBlocks = 16;  // 1 KiB a chunk
    quint64 lf[kBlocks];
    quint64 cr[kBlocks];
    quint64 high[kBlocks];
};

[[maybe_unused]] inline quint64 maskOf(const unsigned char* p, unsigned char c)
{
    quint64 m = 0;
    for (int k = 0; k < 64; ++k)
        m |= quint64(p[k] == c) << k;
    return m;
}

#ifdef __SSE2__
void blockMasksSse2(const unsigned char* p, int blocks, BlockMasks& m)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int b = 0; b < blocks; ++b, p += 64) {
        quint64 l = 0, c = 0, h = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            l |= quint64(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * k);
            c |= quint64(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * k);
            h |= quint64(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * k);
        }
        m.lf[b] = l;
        m.cr[b] = c;
        m.high[b] = h;
    }
}

__attribute__((target("avx2"))) inline quint64 mask64(__m256i lo, __m256i hi)
{
    return quint64(static_cast<unsigned>(_mm256_movemask_epi8(lo))) |
           quint64(static_cast<unsigned>(_mm256_movemask_epi8(hi))) << 32;
}

// The same 32 bytes at a time, for processors that have AVX2 (the build
// targets any x86-64, so the choice is made when the program runs).
__attribute__((target("avx2"))) void blockMasksAvx2(const unsigned char* p, int blocks, BlockMasks& m)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    for (int b = 0; b < blocks; ++b, p += 64) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        m.lf[b] = mask64(_mm256_cmpeq_epi8(v0, lf), _mm256_cmpeq_epi8(v1, lf));
        m.cr[b] = mask64(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr));
        m.high[b] = mask64(v0, v1);
    }
}
#endif

void blockMasksPlain(const unsigned char* p, int blocks, BlockMasks& m)
{
    for (int b = 0; b < blocks; ++b, p += 64) {
        m.lf[b] = maskOf(p, '\n');
        m.cr[b] = maskOf(p, '\r');
        quint64 h = 0;
        for (int k = 0; k < 64; ++k)
            h |= quint64(p[k] >> 7) << k;
        m.high[b] = h;
    }
}

using BlockMaskScan = void (*)(const unsigned char*, int, BlockMasks&);

std::atomic<LineScan> g_lineScan{LineScan::Best};

BlockMaskScan blockMaskScan()
{
    switch (g_lineScan.load(std::memory_order_relaxed)) {
    case LineScan::Best:
        break;
    case LineScan::Sse2:
#ifdef __SSE2__
        return blockMasksSse2;
#else
        break;
#endif
    case LineScan::Portable:
        return blockMasksPlain;
    }
#ifdef __SSE2__
    static const BlockMaskScan scan = __builtin_cpu_supports("avx2") ? blockMasksAvx2 : blockMasksSse2;
    return scan;
#else
    return blockMasksPlain;
#endif
}

// A large buffer in large pages: far fewer pages to fault in and map. The
// advice covers the buffer's own pages and is only a hint: where they happen
// to lie on large-page boundaries, whole large pages are used. Smaller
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

void SetLineScan(LineScan scan)
{
    g_lineScan.store(scan, std::memory_order_relaxed);
}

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

namespace {
// A line the watch may want: it is short enough, the prefix decides.
__attribute__((noinline)) void tellWatch(const TStringList::LineWatch& watch, qsizetype index, QByteArrayView line)
{
    if (line.startsWith(watch.prefix))
        watch.found(static_cast<int>(index), line);
}
}  // namespace

void TStringList::SetText(QByteArray bytes, const LineWatch* watch)
{
    // One pass over the bytes as read: find the line ends, check each line
    // that is not plain ASCII for UTF-8 and tell the watch of its lines while
    // they are at hand. Nothing is copied or decoded.
    bytes_ = std::move(bytes);
    starts_ = {};
    const qsizetype n = bytes_.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData());
    const qsizetype first = bytes_.startsWith(kUtf8Bom) ? 3 : 0;
    if (first == n) {
        bytes_ = QByteArray();
        changed();
        return;
    }
    // Room for lines of 32 bytes on average; more lines make the array grow.
    // The entries are written in place (the array's elements start out
    // unset), each chunk making sure of room for as many lines as it has bytes.
    size_t count = 0;
    quint64* out = nullptr;
    size_t room = 0;
    auto makeRoom = [&](size_t lines) {
        starts_.resize(count);
        starts_.reserve(static_cast<size_t>(largePageSize(static_cast<qsizetype>(lines * 8)) / 8));
        adviseLargePages(starts_.data(), starts_.capacity() * sizeof(quint64));
        starts_.resize(starts_.capacity());
        out = starts_.data();
        room = starts_.size();
    };
    makeRoom(static_cast<size_t>((n - first) / 32 + 16));

    const qsizetype watchMax = watch && watch->found ? watch->maxLength : -1;
    qsizetype lineStart = first;
    auto endLine = [&](qsizetype end, quint64 endLength, bool high) __attribute__((always_inline)) {
        quint64 entry = static_cast<quint64>(lineStart) | (endLength << kEndShift);
        const qsizetype length = end - lineStart;
        if (high && !IsValidUtf8(QByteArrayView(p + lineStart, length)))
            entry |= k8Bit;
        if (length <= watchMax) [[unlikely]]
            tellWatch(*watch, static_cast<qsizetype>(count), QByteArrayView(p + lineStart, length));
        out[count++] = entry;
    };

    BlockMasks m;
    const BlockMaskScan scan = blockMaskScan();
    quint64 prevCr = 0;     // the byte before the block is a CR
    bool lineHigh = false;  // the line so far has a non-ASCII byte
    for (qsizetype base = first; base < n;) {
        const qsizetype whole = (n - base) / 64;
        const int blocks = whole > 0 ? static_cast<int>(std::min<qsizetype>(whole, BlockMasks::kBlocks)) : 1;
        if (whole > 0) {
            scan(p + base, blocks, m);
        } else {
            // The last bytes, padded with bytes that are no line end.
            unsigned char tail[64] = {};
            std::memcpy(tail, p + base, static_cast<size_t>(n - base));
            scan(tail, 1, m);
        }
        // At most a line a byte, and the last line and the end after them.
        const size_t need = static_cast<size_t>(std::min<qsizetype>(qsizetype(blocks) * 64, n - base)) + 2;
        if (room - count < need)
            makeRoom(std::max(room * 2, count + need));
        for (int b = 0; b < blocks; ++b, base += 64) {
            const quint64 lf = m.lf[b], cr = m.cr[b], high = m.high[b];
            // A CR followed by LF ends no line: the LF ends it with both.
            const quint64 nextLf = b + 1 < blocks ? (m.lf[b + 1] & 1) : quint64(base + 64 < n && p[base + 64] == '\n');
            quint64 ends = lf | (cr & ~((lf >> 1) | (nextLf << 63)));
            const quint64 afterCr = (cr << 1) | prevCr;
            prevCr = cr >> 63;
            if ((high | quint64(lineHigh)) == 0) {
                for (; ends != 0; ends &= ends - 1) {
                    const int k = __builtin_ctzll(ends);
                    const quint64 endLength = 1 + ((afterCr & lf) >> k & 1);
                    const qsizetype e = base + k + 1;
                    endLine(e - static_cast<qsizetype>(endLength), endLength, false);
                    lineStart = e;
                }
            } else {
                // The non-ASCII bytes not yet given to a line.
                quint64 rest = high;
                for (; ends != 0; ends &= ends - 1) {
                    const int k = __builtin_ctzll(ends);
                    const quint64 below = (quint64(1) << k) - 1;
                    const bool lineHas = lineHigh || (rest & below) != 0;
                    rest &= ~below;
                    const quint64 endLength = 1 + ((afterCr & lf) >> k & 1);
                    const qsizetype e = base + k + 1;
                    endLine(e - static_cast<qsizetype>(endLength), endLength, lineHas);
                    lineStart = e;
                    lineHigh = false;
                }
                lineHigh = lineHigh || rest != 0;
            }
        }
    }
    if (lineStart < n)
        endLine(n, 0, lineHigh);
    out[count++] = static_cast<quint64>(n);
    starts_.resize(count);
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

namespace {

void writeLines(const QString& fileName, const QStringList& lines, bool ownFile)
{
    const QString path = ExpandFileName(fileName);
    // The old content is written over and its tail cut off afterwards:
    // truncating first (freeing the old blocks) costs many times the write of
    // a page, and the submission page is rewritten for every site.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (ownFile)
        flags |= O_NOFOLLOW | O_NONBLOCK;
    const QByteArray name = QFile::encodeName(path);
    const auto notRegular = [&path] {
        return EFCreateError(QStringLiteral("Cannot create file \"%1\". Not a regular file").arg(path));
    };
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // A link refused by O_NOFOLLOW, or a FIFO with no reader.
        if (ownFile && (err == ELOOP || err == ENXIO) && ::lstat(name.constData(), &st) == 0 &&
            !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw notRegular();
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(err)));
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ownFile && !regular) {
        ::close(fd);
        throw notRegular();
    }
    if (ownFile)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int err = WriteLinesTo(fd, lines);
    if (err == 0 && regular) {
        const off_t length = ::lseek(fd, 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(fd, length) != 0)
            err = errno;
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        throw EInOutError(RuntimeErrorCode(err, path));
}

}  // namespace

void WriteTextLines(const QString& fileName, const QStringList& lines)
{
    writeLines(fileName, lines, false);
}

void WriteOwnTextLines(const QString& fileName, const QStringList& lines)
{
    writeLines(fileName, lines, true);
}
