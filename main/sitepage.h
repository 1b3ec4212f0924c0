// The site page builder's steps as plain functions over line lists; TForm1's
// BuildSitePage, CutSiteBlock and FillPlaceholders run them on its hidden lists.
#pragma once

#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace sitepage {

// The marker line of a site: "<!--" + decimal number + "-->".
QString Marker(qint64 site);

inline QStringView LineAt(const QStringList& db, qsizetype k)
{
    return db.at(k);
}
inline qsizetype LineCount(const QStringList& db)
{
    return db.size();
}
inline QStringView LineAt(const TStringList& db, qsizetype k)
{
    return db.View(k);
}
inline qsizetype LineCount(const TStringList& db)
{
    return db.Count();
}

// Appends to `page` the block of `site` from the script database `db`: for
// every line equal to the site's start marker, the lines after it up to the
// next closing marker (the marker of site + 1), which is not copied. A start
// marker directly followed by its closing marker gives nothing. When a start
// marker has no closing marker after it, raises "List index out of bounds (n)"
// with n the number of lines of `db`; lines copied before stay in `page`.
template <class Db>
void CutBlock(const Db& db, int site, QStringList& page)
{
    const QString start = Marker(site);
    const QString end = Marker(qint64(site) + 1);
    const qsizetype n = LineCount(db);
    // Every start marker starts a copy, also one inside a block already copied.
    for (qsizetype k = 0; k < n; ++k) {
        if (LineAt(db, k) != start)
            continue;
        for (qsizetype j = k + 1;; ++j) {
            if (j >= n)
                RaiseListIndexError(static_cast<int>(n));
            const QStringView line = LineAt(db, j);
            if (line == end)
                break;
            page.append(line.toString());
        }
    }
}

// Text made safe for HTML text and attribute values: & < > " '.
QString EscapeHtml(const QString& text);

// Placeholders in the order of the values given to FillLine.
inline constexpr std::array<const char*, 4> kPlaceholders{"AAAA", "BBBB", "CCCC", "DDDD"};

// The line with the first occurrence of each placeholder in the line's own
// text replaced by its value; text inside inserted values is never searched.
QString FillLine(const QString& line, const std::array<QString, 4>& values);

// The folder the submission page goes to: the program folder, or, when that
// folder exists but may not be written (an installed program), the user's own
// data folder for the program (created when missing). Both end with '/'.
QString PageFolder(const QString& programFolder);

// Whether the program may write into an existing folder; tests replace it
// (root may write anywhere). Empty restores the real check.
void SetFolderWritableCheck(std::function<bool(const QString& folder)> check);

}  // namespace sitepage
