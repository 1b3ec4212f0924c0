/*
 * Maps ad names to files in the relative folder "ads", checks names before they become files,
 * writes an ad file whole and reads one back line by line through AdReader.
 */
#include "adtools/adrecord.h"

#include "platform/fileops.h"
#include "platform/sysutils.h"

namespace {
const QString kAdFolder = QStringLiteral("ads");
}  // namespace

const QString kDefaultAdName = QStringLiteral("standart.msg");

QString AdPath(const QString& adName)
{
    // For example, "x.msg" becomes "ads/x.msg".
    return kAdFolder + QLatin1Char('/') + adName;
}

QStringList ListAds()
{
    return FindFiles(kAdFolder);
}

bool IsPlainFileName(const QString& name)
{
    // This rejects an empty name, ".", "..", any slash or backslash, and a NUL character, so "a/b"
    // and "..\\x" both give false.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

// A name the listings would hide never becomes an ad: it could not be chosen again.
void RequireAdName(const QString& name, const QString& fileName)
{
    if (!IsPlainFileName(name) || ListingHides(fileName))
        throw EInOutError(3);
}

void WriteAdFile(const QString& path, const QStringList& fields)
{
    WriteLinesAtomically(path, fields);
}

AdReader::AdReader(const QString& path)
{
    file_.Assign(path);
    file_.Reset();
}

QString AdReader::Next()
{
    return file_.ReadLn();
}

void AdReader::Close()
{
    file_.Close();
}
