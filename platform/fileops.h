// Folder listing and file deletion as the runtime offers them.
#pragma once

#include <QString>
#include <QStringList>

// The names of every entry of the folder that is not a folder (plain, hidden
// and read-only files and links to files alike), never "." or "..", and never
// the program's own temporaries (IsAtomicWriteTemp). QSaveFile's unnamed
// temporaries never show; its named one exists only for the instant between
// link and rename, and a user's "Offer.Summer" must not vanish for its sake.
// Sorted by name with letter case
// ignored (upper-cased code units compared), so the lists are stable whatever
// order the directory gives. A missing or unreadable folder lists nothing.
QStringList FindFiles(const QString& folder);
// Whether FindFiles would leave out a file of this name.
bool ListingHides(const QString& name);

// Deletes the file; false when the system refuses. A read-only file (no write
// permission bit at all) is refused, as its owner would expect.
bool DeleteFile(const QString& fileName);

// Raises EInOutError, with the runtime's codes, when the file could not be
// created or replaced now; creates nothing.
void CheckCanCreate(const QString& fileName);
