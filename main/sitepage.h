// The site page builder's steps as plain functions over line lists. TForm1's
// BuildSitePage runs them on one list of its own, so a very long block is not
// copied through the hidden page list; CutSiteBlock and FillPlaceholders run
// them on that hidden list.
#pragma once

#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <span>
#include <vector>

namespace sitepage {

// The marker line of a site: "<!--" + decimal number + "-->".
QString Marker(qint64 site);
// The number a marker line stands for, or -1 for any other line (a sign, a
// leading zero or a blank makes it an ordinary line).
qint64 MarkerNumber(QByteArrayView line);

// Where the marker lines of a script database are, made in one pass when the
// database loads, so that cutting a block costs only that block.
class MarkerIndex {
public:
    struct Entry {
        qint64 number;
        int line;
    };
    void Build(const TStringList& db);
    // Loads the file into `db` and indexes its markers as the file is split,
    // not in a second pass. A load that fails leaves the index for no list.
    void Load(TStringList& db, const QString& fileName);
    // Made from this list as it is now.
    bool IsFor(const TStringList& db) const { return db_ == &db && revision_ == db.Revision(); }
    // The marker lines of `number`, in file order.
    std::span<const Entry> Lines(qint64 number) const;

private:
    // Sorts the entries and ties the index to `db` as it is now.
    void Finish(const TStringList& db);
    std::vector<Entry> entries_;  // by number, then by line
    const TStringList* db_ = nullptr;
    quint64 revision_ = 0;
};

// Appends to `page` the block of `site` from the script database `db`: for
// every line equal to the site's start marker, the lines after it up to the
// next closing marker (the marker of site + 1), which is not copied. A start
// marker directly followed by its closing marker gives nothing. When a start
// marker has no closing marker after it, raises "List index out of bounds (n)"
// with n the number of lines of `db`; lines copied before stay in `page`.
// `index` must be made from `db` as it is.
void CutBlock(const TStringList& db, const MarkerIndex& index, int site, QStringList& page);
// The same for a database given as lines.
void CutBlock(const QStringList& db, int site, QStringList& page);

// Text made safe for HTML text and attribute values: & < > " '.
QString EscapeHtml(const QString& text);
// Text made safe inside a JavaScript string or template literal in a
// <script> element: quotes, backslash, "$", line ends, and "</" or "<!" that
// would end or confuse the element.
QString EscapeScriptString(const QString& text);

// Placeholders in the order of the values given to FillLine and FillPage.
inline constexpr std::array<const char*, 4> kPlaceholders{"AAAA", "BBBB", "CCCC", "DDDD"};

// The line with the first occurrence of each placeholder in the line's own
// text replaced by its value; text inside inserted values is never searched.
QString FillLine(const QString& line, const std::array<QString, 4>& values);

// Fills every line of a page with the ad's values (title, URL, e-mail,
// section), each escaped for where its placeholder stands: inside a <script>
// element as a JavaScript string, everywhere else for HTML.
void FillPage(QStringList& lines, const std::array<QString, 4>& ad);

// The folder the submission page goes to: the program folder, or, when that
// folder exists but may not be written (an installed program), the user's own
// data folder for the program (created when missing). Both end with '/'.
QString PageFolder(const QString& programFolder);

// Whether the program may write into an existing folder; tests replace it
// (root may write anywhere). Empty restores the real check.
void SetFolderWritableCheck(std::function<bool(const QString& folder)> check);

// Each running copy of the program writes a page file of its own, named after
// its process id ("sss-<pid>.html"), so two copies sharing a folder never
// load each other's page.
QString PageFileName(qint64 pid);
// The process id a page file's name holds, or -1 for any other name.
qint64 PagePid(QStringView fileName);
// This process's page file name.
QString OwnPageFileName();
// Tests stand in for another copy by giving another process id; 0 restores
// the real one.
void SetPageProcessId(qint64 pid);

// Removes the page files in `folder` whose process no longer runs; nothing
// else in the folder is touched.
void RemoveStalePages(const QString& folder);
// This process's page path in the page folder of `programFolder`. The first
// time a folder is used, pages left there by copies that no longer run are
// removed.
QString OwnPagePath(const QString& programFolder);
// Removes every page this process wrote; at exit.
void RemoveOwnPages();

}  // namespace sitepage
