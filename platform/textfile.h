// The runtime's line-by-line text files: errors are raised as EInOutError with
// the runtime's code and text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

class QFileDevice;

class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void Assign(const QString& fileName);  // naming cannot fail
    void Reset();                          // open for reading
    void Rewrite();                        // create anew for writing
    // Lines end at CR LF or LF; past the end a line reads as empty.
    QString ReadLn();
    void WriteLn(const QString& line);  // line followed by CR LF
    void Close();

private:
    QString path_;
    std::FILE* f_ = nullptr;
    bool atStart_ = false;  // nothing read since Reset
};

// How a failed atomic write is raised: with the runtime's codes (EInOutError),
// or, where a list's SaveToFile would have written the file, a failure to
// create it as EFCreateError ("Cannot create file ...") and later failures
// with the runtime's codes.
enum class WriteErrors { Runtime, Creation };

// Replaces the file with the given lines (each followed by CR LF) through
// QSaveFile, so a failed or killed write leaves the old file whole. A symbolic
// link is written through to its target, and the file keeps its permissions.
// Where the folder may not be written (no temporary file can be made beside
// the file), the file is rewritten in place, as a plain write would.
void WriteLinesAtomically(const QString& fileName, const QStringList& lines,
                          WriteErrors errors = WriteErrors::Runtime);

// Whether the file may be written (`folder`: entries made in it), with the
// rights files are opened with, also under a changed file-system user;
// access() and QFileInfo ask with the real user's. Sets errno when not.
bool MayWrite(const QString& path, bool folder = false);

// The errno value behind a failed open or commit of a QSaveFile (or QFile).
// errno itself is not the failing call's by then: Qt goes on with other calls
// (and the installed translators) after it. The device's error text keeps the
// system's message of the failing call; Qt's own reasons map to their causes.
int FileDeviceErrno(const QFileDevice& file);

// Whether a folder entry's name is one of the program's own temporary files
// (".tarnfly-tmp-XXXXXX" for a data file whose name is too long for the usual
// temporary's, or ".<name>.tarnfly-tmp-XXXXXX" that earlier versions left).
bool IsAtomicWriteTemp(const QString& entryName);
