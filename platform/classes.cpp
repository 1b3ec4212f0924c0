#include "platform/classes.h"

#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Calls onLine(start, length) for every line of the text: a line ends at
// CR LF, a lone CR or a lone LF; the last line needs no line end.
template <class Ch, class OnLine>
void forEachLine(const Ch* p, qsizetype n, OnLine onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == Ch('\r') || p[i] == Ch('\n')) {
            onLine(start, i - start);
            if (p[i] == Ch('\r') && i + 1 < n && p[i + 1] == Ch('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        onLine(start, n - start);
}
}  // namespace

void TStringList::raiseIndex(qsizetype index)
{
    RaiseListIndexError(static_cast<int>(index));
}

TStringList::Span TStringList::store(QStringView s)
{
    const Span span{text_.size(), s.size()};
    text_.append(s);
    return span;
}

void TStringList::compactIfWasteful()
{
    if (unused_ < 4096 || unused_ < text_.size() / 2)
        return;
    QString text;
    text.reserve(text_.size() - unused_);
    for (Span& s : spans_) {
        const qsizetype at = text.size();
        text.append(QStringView(text_.constData() + s.offset, s.length));
        s.offset = at;
    }
    text_ = std::move(text);
    unused_ = 0;
}

void TStringList::Put(int index, const QString& s)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    unused_ += spans_[static_cast<size_t>(index)].length;
    spans_[static_cast<size_t>(index)] = store(s);
    compactIfWasteful();
    changed();
}

void TStringList::Add(const QString& s)
{
    spans_.push_back(store(s));
    changed();
}

void TStringList::Insert(int index, const QString& s)
{
    if (index < 0 || index > Count())
        RaiseListIndexError(index);
    spans_.insert(spans_.begin() + index, store(s));
    changed();
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    unused_ += spans_[static_cast<size_t>(index)].length;
    spans_.erase(spans_.begin() + index);
    compactIfWasteful();
    changed();
}

void TStringList::Clear()
{
    if (spans_.empty() && text_.isEmpty())
        return;
    text_ = QString();
    spans_ = {};
    unused_ = 0;
    changed();
}

int TStringList::IndexOf(const QString& s) const
{
    for (size_t i = 0; i < spans_.size(); ++i)
        if (View(static_cast<qsizetype>(i)) == s)
            return static_cast<int>(i);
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
    text_ = QString();
    spans_.clear();
    unused_ = 0;
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size();
    text_.reserve(total);
    spans_.reserve(static_cast<size_t>(lines.size()));
    for (const QString& l : lines)
        spans_.push_back(store(l));
    changed();
}

void TStringList::LoadFromFile(const QString& fileName)
{
    const QByteArray bytes = ReadTextFile(fileName);
    text_ = QString();
    spans_.clear();
    unused_ = 0;
    spans_.reserve(static_cast<size_t>(bytes.count('\n') + 1));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString whole = utf8.decode(bytes);
    if (!utf8.hasError()) {
        // The line ends stay in the buffer between the lines.
        text_ = std::move(whole);
        forEachLine(text_.constData(), text_.size(),
                    [this](qsizetype start, qsizetype length) { spans_.push_back({start, length}); });
    } else {
        // Some lines are older 8-bit text: decode each line on its own.
        const QStringList lines = SplitTextLines(bytes);
        for (const QString& l : lines)
            spans_.push_back(store(l));
    }
    text_.squeeze();
    spans_.shrink_to_fit();
    changed();
}

void TStringList::SaveToFile(const QString& fileName) const
{
    WriteTextLines(fileName, Lines());
}

void TStringList::changed()
{
    if (OnChange)
        OnChange();
}

QStringList SplitTextLines(const QByteArray& bytes)
{
    QStringList out;
    const char* p = bytes.constData();
    forEachLine(p, bytes.size(), [&](qsizetype start, qsizetype length) {
        out.append(DecodeText(QByteArray::fromRawData(p + start, length)));
    });
    return out;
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
        QByteArray data;
        if (st.st_size > 0)
            data.reserve(st.st_size);
        char buf[65536];
        for (;;) {
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r > 0) {
                data.append(buf, r);
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            err = r < 0 ? errno : 0;
            break;
        }
        ::close(fd);
        if (err == 0)
            return data;
    }
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, SysErrorMessage(err)));
}

void WriteTextLines(const QString& fileName, const QStringList& lines)
{
    const QString path = ExpandFileName(fileName);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(errno)));
    int err = WriteLinesTo(fd, lines);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        throw EInOutError(RuntimeErrorCode(err, path));
}
