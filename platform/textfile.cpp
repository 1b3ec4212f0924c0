#include "platform/textfile.h"

#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TextFile::~TextFile()
{
    if (f_)
        std::fclose(f_);
}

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

void TextFile::Assign(const QString& fileName)
{
    path_ = ExpandFileName(fileName);
}

void TextFile::Reset()
{
    Close();
    f_ = std::fopen(QFile::encodeName(path_).constData(), "rbe");
    if (!f_)
        throw EInOutError(RuntimeErrorCode(errno, path_));
    atStart_ = true;
}

void TextFile::Rewrite()
{
    Close();
    if (QFileInfo(path_).isDir())
        throw EInOutError(5);
    f_ = std::fopen(QFile::encodeName(path_).constData(), "wbe");
    if (!f_)
        throw EInOutError(RuntimeErrorCode(errno, path_));
}

QString TextFile::ReadLn()
{
    if (!f_)
        throw EInOutError(103);
    QByteArray line;
    int c;
    while ((c = std::fgetc(f_)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    if (std::ferror(f_))
        throw EInOutError(100);
    if (line.endsWith('\r'))
        line.chop(1);
    // A byte-order mark belongs to the file, not to its first line.
    if (atStart_ && line.startsWith(kUtf8Bom))
        line.remove(0, 3);
    atStart_ = false;
    return DecodeText(line);
}

void TextFile::WriteLn(const QString& line)
{
    if (!f_)
        throw EInOutError(103);
    const QByteArray data = EncodeText(line) + "\r\n";
    if (std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()), f_) != static_cast<size_t>(data.size()))
        throw EInOutError(RuntimeErrorCode(errno, path_));
}

void TextFile::Close()
{
    if (!f_)
        return;
    std::FILE* f = f_;
    f_ = nullptr;
    if (std::fclose(f) != 0)
        throw EInOutError(RuntimeErrorCode(errno, path_));
}

namespace {
// Temporary files are ".<name>.tarnfly-tmp-XXXXXX" beside the file they replace.
constexpr char kTempMark[] = ".tarnfly-tmp-";
}  // namespace

bool IsAtomicWriteTemp(const QString& entryName)
{
    const QLatin1String mark(kTempMark);
    const qsizetype at = entryName.lastIndexOf(mark);
    return entryName.startsWith(QLatin1Char('.')) && at > 0 && entryName.size() - at - mark.size() == 6;
}

void WriteLinesAtomically(const QString& fileName, const QStringList& lines)
{
    const QString path = ExpandFileName(fileName);
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (!QFileInfo(dir).isDir())
        throw EInOutError(3);
    if (info.isDir())
        throw EInOutError(5);
    // A read-only file stays protected although the folder would allow a rename.
    if (info.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        throw EInOutError(RuntimeErrorCode(errno, path));

    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.") + info.fileName() + QLatin1String(kTempMark) + QStringLiteral("XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw EInOutError(RuntimeErrorCode(errno, path));
    int err = WriteLinesTo(fd, lines);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // Keep the old file's permissions; a new file gets the usual ones.
    if (err == 0) {
        struct stat st {};
        mode_t mode;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmpl.constData());
        throw EInOutError(RuntimeErrorCode(err, path));
    }
}
