// The runtime's line-by-line text files: errors are raised as EInOutError with
// the runtime's code and text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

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

// Replaces the file with the given lines (each followed by CR LF) through a
// temporary file in the same folder, so a failed write leaves the old file
// whole. A symbolic link is written through to its target. Where no temporary
// file can be made beside the file (a folder the user may not write), the file
// is rewritten in place, as a plain write would. Temporary files a killed
// write left beside the file are removed.
void WriteLinesAtomically(const QString& fileName, const QStringList& lines,
                          WriteErrors errors = WriteErrors::Runtime);

// Whether a folder entry's name is one of WriteLinesAtomically's temporary
// files (never an ad or data file of its own).
bool IsAtomicWriteTemp(const QString& entryName);
// The mkstemp template for such a temporary file beside `path`.
QByteArray AtomicWriteTempTemplate(const QString& path);
