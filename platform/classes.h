// String lists that load and save whole text files.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// Lines are kept back to back in one buffer, so a large list (the script
// database) costs little more than its text.
class TStringList {
public:
    int Count() const { return static_cast<int>(spans_.size()); }
    // Raises "List index out of bounds (%d)" for a missing entry.
    QString Strings(int index) const { return View(index).toString(); }
    QString operator[](int index) const { return Strings(index); }
    // The line without a copy; valid until the list changes.
    QStringView View(qsizetype index) const
    {
        if (index < 0 || index >= static_cast<qsizetype>(spans_.size()))
            raiseIndex(index);
        const Span& s = spans_[static_cast<size_t>(index)];
        return QStringView(text_.constData() + s.offset, s.length);
    }
    void Put(int index, const QString& s);
    void Add(const QString& s);
    void Insert(int index, const QString& s);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& s) const;
    QStringList Lines() const;  // a copy of all lines
    void Assign(const QStringList& lines);

    // Reads the whole file: lines end at CR LF, a lone CR or a lone LF; the last
    // line needs no line end; an empty file holds no lines.
    void LoadFromFile(const QString& fileName);
    // Creates the file anew and writes every line followed by CR LF.
    void SaveToFile(const QString& fileName) const;

    // Runs after every change; visible lists use it to refresh their view.
    std::function<void()> OnChange;

private:
    struct Span {
        qsizetype offset;
        qsizetype length;
    };
    [[noreturn]] static void raiseIndex(qsizetype index);
    Span store(QStringView s);
    void compactIfWasteful();
    void changed();
    QString text_;
    std::vector<Span> spans_;
    qsizetype unused_ = 0;  // characters in text_ no line refers to any more
};

// Splits file content into lines (CR LF, CR or LF).
QStringList SplitTextLines(const QByteArray& bytes);
// Writes every line followed by CR LF to an open file; returns 0 or the errno.
int WriteLinesTo(int fd, const QStringList& lines);
// Reads a whole file; raises "Cannot open file ..." when it cannot be read.
QByteArray ReadTextFile(const QString& fileName);
// Creates the file anew with every line followed by CR LF; raises "Cannot create file ...".
void WriteTextLines(const QString& fileName, const QStringList& lines);
