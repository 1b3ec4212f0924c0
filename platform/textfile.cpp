#include "platform/textfile.h"

#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <climits>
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
// A data file whose name is too long for the library's own temporary name is
// written under ".tarnfly-tmp-XXXXXX" first. Earlier versions left
// ".<name>.tarnfly-tmp-XXXXXX" beside a file when a write was killed.
constexpr char kTempMark[] = ".tarnfly-tmp-";
constexpr int kTempRandom = 6;
}  // namespace

bool MayWrite(const QString& path, bool folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), folder ? W_OK | X_OK : W_OK, AT_EACCESS) == 0;
}

int FileDeviceErrno(const QFileDevice& file)
{
    const QString text = file.errorString();
    // Qt words these itself, as translations of the system's texts.
    static constexpr struct {
        int err;
        const char* text;
    } kQtWords[] = {{EACCES, "Permission denied"},
                    {EMFILE, "Too many open files"},
                    {ENOENT, "No such file or directory"},
                    {ENOSPC, "No space left on device"}};
    for (const auto& w : kQtWords)
        if (text == QCoreApplication::translate("QIODevice", w.text))
            return w.err;
    for (int err = 1; err < 256; ++err)
        if (text == SysErrorMessage(err).trimmed())
            return err;
    // A save file's own checks before it opens anything.
    if (text == QCoreApplication::translate("QSaveFile", "Filename refers to a directory"))
        return EISDIR;
    if (text == QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable").arg(file.fileName()))
        return EACCES;
    return file.error() == QFileDevice::ResourceError ? EMFILE : EIO;
}

bool IsAtomicWriteTemp(const QString& entryName)
{
    const QLatin1String mark(kTempMark);
    const qsizetype at = entryName.lastIndexOf(mark);
    return entryName.startsWith(QLatin1Char('.')) && at >= 0 && entryName.size() - at - mark.size() == kTempRandom;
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
// Resolved here rather than by QSaveFile, which would replace a link loop
// with a plain file, and because the checks before the write need the target.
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

// Writes `lines` into `saveAs` through QSaveFile. Returns 0 or the errno value
// of the failure, with `opened` telling whether the file could be opened.
int save(const QString& saveAs, const QStringList& lines, bool direct, const QString& permissionsOf, bool& opened)
{
    QSaveFile f(saveAs);
    // A folder the user may not write: the file itself is rewritten in place,
    // as a plain write would.
    f.setDirectWriteFallback(direct);
    opened = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!opened)
        return FileDeviceErrno(f);
    if (!permissionsOf.isEmpty() && QFileInfo::exists(permissionsOf))
        f.setPermissions(QFile::permissions(permissionsOf));
    if (const int err = WriteLinesTo(static_cast<int>(f.handle()), lines)) {
        f.cancelWriting();
        return err;
    }
    if (!f.commit())
        return FileDeviceErrno(f);
    return 0;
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
    // A read-only file stays protected although the folder would allow a rename.
    if (info.exists() && !MayWrite(target))
        raiseWriteError(errno, true, path, errors);
    const QByteArray dirName = QFile::encodeName(dir);
    const bool folderWritable = MayWrite(dir, true);

    // QSaveFile replaces a file through a temporary named "<name>.XXXXXX",
    // which a name near the folder's limit leaves no room for: such a file
    // is saved whole under a short name first, then renamed over.
    const long nameMax = ::pathconf(dirName.constData(), _PC_NAME_MAX);
    const bool tooLong = nameMax > 0 && QFile::encodeName(info.fileName()).size() + 7 > nameMax;
    bool opened = false;
    if (!tooLong || !folderWritable) {
        if (const int err = save(target, lines, !folderWritable, QString(), opened))
            raiseWriteError(err, !opened, path, errors);
        return;
    }
    QString shortName;
    do {
        QString random;
        for (int i = 0; i < kTempRandom; ++i)
            random += QLatin1Char("abcdefghijklmnopqrstuvwxyz"[QRandomGenerator::global()->bounded(26)]);
        shortName = dir + QLatin1Char('/') + QLatin1String(kTempMark) + random;
    } while (QFileInfo::exists(shortName));
    if (const int err = save(shortName, lines, false, target, opened))
        raiseWriteError(err, !opened, path, errors);
    if (::rename(QFile::encodeName(shortName).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(shortName).constData());
        raiseWriteError(err, false, path, errors);
    }
}
