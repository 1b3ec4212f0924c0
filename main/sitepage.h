// The site page builder's steps as plain functions over line lists; TForm1's
// BuildSitePage, CutSiteBlock and FillPlaceholders run them on its hidden lists.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace sitepage {

// The marker line of a site: "<!--" + decimal number + "-->".
QString Marker(qint64 site);

// Appends to `page` the block of `site` from the script database `db`: for
// every line equal to the site's start marker, the lines after it up to the
// next closing marker (the marker of site + 1), which is not copied. A start
// marker directly followed by its closing marker gives nothing. When a start
// marker has no closing marker after it, raises "List index out of bounds (n)"
// with n the number of lines of `db`; lines copied before stay in `page`.
void CutBlock(const QStringList& db, int site, QStringList& page);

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
