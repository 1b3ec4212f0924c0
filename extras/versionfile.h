// Reading the version file of the update check: its first line and the two
// comparisons with the program's version. Pure functions.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace versionfile {
// The version file holds a number: a longer one is refused in transfer.
constexpr qint64 kMaxFileBytes = 64 * 1024;
// How much of the first line a label or a message shows.
constexpr qsizetype kShownChars = 64;

// The first line's bytes, whole and untrimmed: up to the first CR or LF (the
// same bytes in UTF-8 and in 8-bit text, so the line is decoded on its own).
QByteArrayView FirstLine(QByteArrayView file);

// The line as a label or message shows it: whole when short, else its first
// kShownChars characters (never half a surrogate pair) and an ellipsis.
QString Shown(QStringView line);

// Decimal digits with an optional sign after leading blanks, within the
// 32-bit range; nothing for any other text.
std::optional<qint32> ToInteger(QStringView text);

enum class Verdict {
    Latest,      // the same text as the program's version: say so, nothing more
    Newer,       // a greater number: download the installer
    NotNewer,    // a number not greater: nothing
    NotANumber,  // fails with "'%s' is not a valid integer value"
};
// The text comparison first, then the number comparison.
Verdict Judge(QStringView latest, qint32 programVersion);
}  // namespace versionfile
