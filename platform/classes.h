// String lists that load and save whole text files.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Lines are kept as their file's bytes, back to back in one buffer, and
// decoded when read; a large list (the script database) costs little more
// than its file. A line that is not valid UTF-8 is kept as it stands and read
// as Windows-1252, the rest of the file is not touched by it.
class TStringList {
public:
    int Count() const { return starts_.empty() ? 0 : static_cast<int>(starts_.size() - 1); }
    // Raises "List index out of bounds (%d)" for a missing entry.
    QString Strings(int index) const;
    QString operator[](int index) const { return Strings(index); }
    // At most the first `maxChars` characters of a line, decoding no more of
    // it than they need. Raises as Strings does.
    QString Prefix(int index, qsizetype maxChars) const;
    // The stored bytes of a line, without its line end: UTF-8, or Windows-1252
    // when Is8Bit. Valid until the list changes.
    QByteArrayView Bytes(qsizetype index) const
    {
        checkIndex(index);
        return QByteArrayView(bytes_.constData() + begin(index), end(index) - begin(index));
    }
    bool Is8Bit(qsizetype index) const
    {
        checkIndex(index);
        return starts_[static_cast<size_t>(index)] & k8Bit;
    }
    void Put(int index, const QString& s);
    void Add(const QString& s);
    void Insert(int index, const QString& s);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& s) const;
    QStringList Lines() const;  // a copy of all lines
    void Assign(const QStringList& lines);

    // Lines a reader wants to hear of while the text is split, so that it
    // need not visit every line again: those that start with `prefix` and
    // are at most `maxLength` bytes long (line end not counted).
    struct LineWatch {
        QByteArrayView prefix;
        qsizetype maxLength = 0;
        std::function<void(int index, QByteArrayView line)> found;
    };

    // Reads the whole file: lines end at CR LF, a lone CR or a lone LF; the last
    // line needs no line end; an empty file holds no lines; a byte-order mark
    // at the very start of the file is not part of the first line.
    void LoadFromFile(const QString& fileName, const LineWatch* watch = nullptr);
    // The same for file content already read.
    void SetText(QByteArray bytes, const LineWatch* watch = nullptr);
    // Creates the file anew and writes every line followed by CR LF.
    void SaveToFile(const QString& fileName) const;

    // Counts every change; whatever is derived from the lines can tell it is stale.
    quint64 Revision() const { return revision_; }

    // Runs after every change; visible lists use it to refresh their view.
    std::function<void()> OnChange;

private:
    // Per line: where it starts in bytes_, the length of the line end stored
    // after it (0 to 2) and whether it is 8-bit text. One entry more holds
    // the end of the last line.
    static constexpr quint64 k8Bit = quint64(1) << 63;
    static constexpr int kEndShift = 61;
    static constexpr quint64 kOffsetMask = (quint64(1) << kEndShift) - 1;
    qsizetype begin(qsizetype i) const
    {
        return static_cast<qsizetype>(starts_[static_cast<size_t>(i)] & kOffsetMask);
    }
    qsizetype end(qsizetype i) const
    {
        const quint64 s = starts_[static_cast<size_t>(i)];
        return static_cast<qsizetype>(starts_[static_cast<size_t>(i) + 1] & kOffsetMask) -
               static_cast<qsizetype>((s >> kEndShift) & 3);
    }
    void checkIndex(qsizetype index) const
    {
        if (index < 0 || index >= Count())
            raiseIndex(index);
    }
    [[noreturn]] static void raiseIndex(qsizetype index);
    // Replaces the lines [from, to) with `lines`.
    void splice(qsizetype from, qsizetype to, const QStringList& lines);
    void changed();
    // Elements a resize adds are left unset, not zeroed: the load writes
    // every entry once, and zeroing would touch the array twice.
    template <class T>
    struct UnsetAllocator : std::allocator<T> {
        UnsetAllocator() = default;
        template <class U>
        UnsetAllocator(const UnsetAllocator<U>&) noexcept
        {
        }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    QByteArray bytes_;
    std::vector<quint64, UnsetAllocator<quint64>> starts_;
    quint64 revision_ = 0;
};

// Which block scan splits text into lines: the best the processor has, or
// a named one, so that tests can run the split on each.
enum class LineScan { Best, Sse2, Portable };
void SetLineScan(LineScan scan);

// Splits file content into lines (CR LF, CR or LF), as LoadFromFile does.
QStringList SplitTextLines(const QByteArray& bytes);
// Writes every line followed by CR LF to an open file; returns 0 or the errno.
int WriteLinesTo(int fd, const QStringList& lines);
// Reads a whole file; raises "Cannot open file ..." when it cannot be read.
QByteArray ReadTextFile(const QString& fileName);
// Creates the file anew with every line followed by CR LF; raises "Cannot create file ...".
void WriteTextLines(const QString& fileName, const QStringList& lines);
// The same for a file that is the program's own: a link, FIFO or device under
// its name is neither written through nor waited on, but raises.
void WriteOwnTextLines(const QString& fileName, const QStringList& lines);
