// Runtime basics: exceptions with the runtime's texts, the system clock, the
// data folder, the program folder and the system's date-and-time text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

class EListError : public Exception {
    using Exception::Exception;
};
class EFOpenError : public Exception {
    using Exception::Exception;
};
class EFCreateError : public Exception {
    using Exception::Exception;
};
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return code_; }

private:
    int code_;
};

// "List index out of bounds (%d)"
[[noreturn]] void RaiseListIndexError(int index);
// The runtime's text for a line-by-line file error code.
QString InOutErrorText(int code);
// The runtime code for an errno value met while opening `path`.
int RuntimeErrorCode(int err, const QString& path);
// The system's reason for an errno value.
QString SysErrorMessage(int err);

// The current date and time; tests replace the source.
namespace sysclock {
QDateTime Now();
void SetSource(std::function<QDateTime()> source);  // empty restores the real clock
}

// The folder all data files are named relative to (the current folder unless
// a test points it elsewhere).
QString DataFolder();
void SetDataFolder(const QString& folder);  // empty restores the current folder
QString ExpandFileName(const QString& name);

// Folder of the executable, with a trailing '/'.
QString ExecutableFolder();
void SetExecutableFolder(const QString& folder);  // empty restores the real one

// Date in the locale's short format and, unless the time is 00:00:00, a blank
// and the time in the locale's long format (without a time zone).
QString DateTimeToStr(const QDateTime& dt);
// Time of day in the locale's long time format, without a time zone.
QString TimeToStr(const QTime& t);

// Text files are UTF-8; bytes that are not valid UTF-8 are read as Windows-1252
// so older 8-bit files load intact. DecodeText takes a whole file's content:
// a byte-order mark at its very start is dropped, anywhere else it is text.
QString DecodeText(QByteArrayView bytes);
// One line, decoded the same way; a byte-order mark is text here.
QString DecodeLine(QByteArrayView bytes);
QByteArray EncodeText(const QString& text);
// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);
// Valid UTF-8 to text, a byte-order mark included.
QString DecodeUtf8(QByteArrayView bytes);
QString DecodeWindows1252(QByteArrayView bytes);
// The UTF-8 byte-order mark.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
