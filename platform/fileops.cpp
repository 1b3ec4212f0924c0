/*
 * Lists, deletes and pre-checks files named through ExpandFileName. The listing uses QDir, drops
 * directories and the program's temporaries, then sorts case-insensitively with a case-sensitive
 * tie-break. Deletion and the creation check use POSIX calls directly and report failure by result
 * or by EInOutError codes.
 */
#include "platform/fileops.h"

#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString upperKey(const QString& s)
{
    // One code unit for one: "ß" stays itself, as the file system keeps it.
    QString k = s;
    // Upper-cases each code unit alone, so the key keeps the name's length.
    for (QChar& c : k)
        c = c.toUpper();
    return k;
}
}  // namespace

QStringList FindFiles(const QString& folder)
{
    const QDir dir(ExpandFileName(folder));
    QStringList names;
    // Unsorted because the order is fixed by the sort below; Hidden and System bring in dotfiles
    // and special entries.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Unsorted);
    for (const QFileInfo& e : entries)
        if (!e.isDir() && !ListingHides(e.fileName()))
            names << e.fileName();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = upperKey(a).compare(upperKey(b));
        // "readme" and "README" share a key, so the plain comparison breaks the tie and "README"
        // comes first.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool ListingHides(const QString& name)
{
    return IsAtomicWriteTemp(name);
}

bool DeleteFile(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(ExpandFileName(fileName));
    struct stat st {};
    // lstat judges a link itself, not its target, so a link to a folder is unlinked here rather
    // than refused.
    if (::lstat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // Only regular files are checked; 0222 covers the owner, group and other write bits.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        return false;
    return ::unlink(path.constData()) == 0;
}

void CheckCanCreate(const QString& fileName)
{
    const QString path = ExpandFileName(fileName);
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    // Code 3 goes to a missing folder or an unusable name, code 5 to a path that is itself a
    // folder.
    if (!QFileInfo(dir).isDir())
        throw EInOutError(3);
    if (info.isDir())
        throw EInOutError(5);
    const QByteArray name = QFile::encodeName(info.fileName());
    // pathconf gives -1 when there is no limit or it is unknown; then only an empty name is
    // rejected.
    const long nameMax = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    if (name.isEmpty() || (nameMax > 0 && name.size() > nameMax))
        throw EInOutError(3);
    // An existing file must be writable, and the folder must allow creation; errno from MayWrite
    // picks the code.
    if (info.exists() && !MayWrite(path))
        throw EInOutError(RuntimeErrorCode(errno, path));
    if (!MayWrite(dir, true))
        throw EInOutError(RuntimeErrorCode(errno, path));
}
