// String lists that load and save whole text files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TStringList {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    // Raises "List index out of bounds (%d)" for a missing entry.
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    void Put(int index, const QString& s);
    void Add(const QString& s);
    void Insert(int index, const QString& s);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& s) const { return static_cast<int>(lines_.indexOf(s)); }
    const QStringList& Lines() const { return lines_; }
    void Assign(const QStringList& lines);

    // Reads the whole file: lines end at CR LF, a lone CR or a lone LF; the last
    // line needs no line end; an empty file holds no lines.
    void LoadFromFile(const QString& fileName);
    // Creates the file anew and writes every line followed by CR LF.
    void SaveToFile(const QString& fileName) const;

    // Runs after every change; visible lists use it to refresh their view.
    std::function<void()> OnChange;

private:
    void changed();
    QStringList lines_;
};

// Splits file content into lines (CR LF, CR or LF).
QStringList SplitTextLines(const QByteArray& bytes);
// Reads a whole file as lines; raises "Cannot open file ..." when it cannot be read.
QStringList ReadTextLines(const QString& fileName);
// Creates the file anew with every line followed by CR LF; raises "Cannot create file ...".
void WriteTextLines(const QString& fileName, const QStringList& lines);
