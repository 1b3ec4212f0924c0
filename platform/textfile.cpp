#include "platform/textfile.h"

#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TextFile::~TextFile()
{
    if (f_)
        std::fclose(f_);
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
    return DecodeLine(line);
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

QByteArray AtomicWriteTempTemplate(const QString& path)
{
    const QFileInfo info(path);
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(kTempMark) +
                             QStringLiteral("XXXXXX"));
}

namespace {
// Raises a failed write of `path` in the caller's chosen way.
[[noreturn]] void raiseWriteError(int err, bool creating, const QString& path, WriteErrors errors)
{
    if (creating && errors == WriteErrors::Creation)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(err)));
    throw EInOutError(RuntimeErrorCode(err, path));
}

// The file a write of `path` lands in: symbolic links are followed to their
// final target (which need not exist yet). Returns an errno value on failure.
int followLinks(const QString& path, QString& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(target);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.constData(), to.data(), static_cast<size_t>(to.size()));
        if (n < 0)
            return errno;
        to.truncate(n);
        const QString next = QFile::decodeName(to);
        target = next.startsWith(QLatin1Char('/')) ? next : QFileInfo(target).absolutePath() + QLatin1Char('/') + next;
    }
    return ELOOP;
}

// Removes temporaries of `fileName` that a killed write left in `dir`.
void removeLeftoverTemps(const QString& dir, const QString& fileName)
{
    const QByteArray prefix = QFile::encodeName(QLatin1Char('.') + fileName) + kTempMark;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// The plain write: truncate and write the file itself.
void writeInPlace(const QString& target, const QString& path, const QStringList& lines, WriteErrors errors)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        raiseWriteError(errno, true, path, errors);
    int err = WriteLinesTo(fd, lines);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        raiseWriteError(err, false, path, errors);
}

bool mayNotCreateHere(int err)
{
    return err == EACCES || err == EPERM;
}

// Why no temporary file could be made where the file itself can be: a folder
// the user may not write, or a name too long for the temporary's.
bool noTempBeside(int err)
{
    return mayNotCreateHere(err) || err == ENAMETOOLONG;
}
}  // namespace

void WriteLinesAtomically(const QString& fileName, const QStringList& lines, WriteErrors errors)
{
    const QString path = ExpandFileName(fileName);
    QString target;
    if (const int err = followLinks(path, target))
        raiseWriteError(err, true, path, errors);
    const QFileInfo info(target);
    const QString dir = info.absolutePath();
    if (!QFileInfo(dir).isDir())
        raiseWriteError(QFileInfo::exists(dir) ? ENOTDIR : ENOENT, true, path, errors);
    if (info.isDir())
        raiseWriteError(EISDIR, true, path, errors);
    const QByteArray targetName = QFile::encodeName(target);
    // A read-only file stays protected although the folder would allow a rename.
    if (info.exists() && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0)
        raiseWriteError(errno, true, path, errors);

    removeLeftoverTemps(dir, info.fileName());
    QByteArray tmpl = AtomicWriteTempTemplate(target);
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (noTempBeside(errno))
            return writeInPlace(target, path, lines, errors);
        raiseWriteError(errno, true, path, errors);
    }
    int err = WriteLinesTo(fd, lines);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // Keep the old file's permissions; a new file gets the usual ones.
    if (err == 0) {
        struct stat st {};
        mode_t mode;
        if (::stat(targetName.constData(), &st) == 0) {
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
    if (err == 0 && ::rename(tmpl.constData(), targetName.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmpl.constData());
        // A folder that lets us create but not replace (sticky): write as a plain write would.
        if (mayNotCreateHere(err))
            return writeInPlace(target, path, lines, errors);
        raiseWriteError(err, false, path, errors);
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
