// The ad folder and the ad record: one ad per file in the folder "ads", named
// by the file's name, five lines each (title, description, URL, e-mail
// address, section) followed by CR LF. What each window does with the fields
// stays in that window.
#pragma once

#include "platform/textfile.h"

#include <QString>
#include <QStringList>

// The ad the main window loads at start-up and writes back at exit.
extern const QString kDefaultAdName;

// The file of the ad of this name, relative to the data folder.
QString AdPath(const QString& adName);

// The ads in the folder, sorted as listings show them; temporaries of a
// replacing write are left out.
QStringList ListAds();

// An ad's name names a file in the ad folder only: no folders, no "." or "..".
bool IsPlainFileName(const QString& name);

// Raises the file-name error unless `name` is a plain name and `fileName`, the
// ad file's name in the folder, is one the listings show.
void RequireAdName(const QString& name, const QString& fileName);

// Replaces the ad file at `path` (from AdPath) with the five fields, whole or
// not at all.
void WriteAdFile(const QString& path, const QStringList& fields);

// Reads an ad file line by line, as the Ad-Manager's load and a due Autopost
// task do: a line ends at CR LF or LF, and a line the file lacks reads as
// empty text.
class AdReader {
public:
    // Opens the file at `path` (from AdPath); a missing file raises "File not found".
    explicit AdReader(const QString& path);
    QString Next();  // the next field
    void Close();

private:
    TextFile file_;
};
