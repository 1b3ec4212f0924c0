#include "platform/classes.h"

#include "platform/sysutils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString& TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return lines_.at(index);
}

void TStringList::Put(int index, const QString& s)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    lines_[index] = s;
    changed();
}

void TStringList::Add(const QString& s)
{
    lines_.append(s);
    changed();
}

void TStringList::Insert(int index, const QString& s)
{
    if (index < 0 || index > Count())
        RaiseListIndexError(index);
    lines_.insert(index, s);
    changed();
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    lines_.removeAt(index);
    changed();
}

void TStringList::Clear()
{
    if (lines_.isEmpty())
        return;
    lines_.clear();
    changed();
}

void TStringList::Assign(const QStringList& lines)
{
    lines_ = lines;
    changed();
}

void TStringList::LoadFromFile(const QString& fileName)
{
    Assign(ReadTextLines(fileName));
}

void TStringList::SaveToFile(const QString& fileName) const
{
    WriteTextLines(fileName, lines_);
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
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            out.append(DecodeText(QByteArray::fromRawData(p + start, i - start)));
            if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        out.append(DecodeText(QByteArray::fromRawData(p + start, n - start)));
    return out;
}

namespace {
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}
}  // namespace

QStringList ReadTextLines(const QString& fileName)
{
    const QString path = ExpandFileName(fileName);
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    int err = errno;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        err = EISDIR;
    } else if (fd >= 0) {
        QByteArray data;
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
            return SplitTextLines(data);
    }
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, SysErrorMessage(err)));
}

void WriteTextLines(const QString& fileName, const QStringList& lines)
{
    const QString path = ExpandFileName(fileName);
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(errno)));
    QByteArray data;
    for (const QString& l : lines) {
        data += EncodeText(l);
        data += "\r\n";
    }
    const char* p = data.constData();
    qsizetype left = data.size();
    int err = 0;
    while (left > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        p += w;
        left -= w;
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        throw EInOutError(err == ENOSPC ? 101 : err);
}
