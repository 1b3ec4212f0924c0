// Test support: a temporary data folder, virtual time, answered message boxes
// and the program's windows created in it.
#pragma once

#include "platform/dialogs.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

class AppTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Creates the nine windows in the data folder (as the program does).
    void CreateForms();
    void DestroyForms();

    // Files in the data folder.
    QString Path(const QString& name) const;
    void WriteFile(const QString& name, const QByteArray& bytes);
    QByteArray ReadFile(const QString& name) const;
    bool Exists(const QString& name) const;
    void Remove(const QString& name);
    // A complete sample: n sites with names, addresses, blocks; tips.txt and a default ad.
    void WriteSampleData(int sites = 3);

    // What the system answers when asked whether it is online.
    void SetOnline(bool online, unsigned flags);

    // Virtual time.
    void Advance(qint64 ms);

    // Message boxes shown so far, and the answers to give (Ok when none queued).
    std::vector<dialogs::Request> boxes;
    std::deque<int> answers;
    // Runs while a box is open (e.g. to let virtual time pass behind it).
    std::function<void(const dialogs::Request&)> whileOpen;
    std::vector<QString> BoxTexts() const;
    std::vector<QString> ErrorTexts() const;

    QDateTime start{QDate(2026, 12, 17), QTime(10, 0, 0)};
    std::unique_ptr<QTemporaryDir> dir;
    bool formsCreated = false;
};

// How often anything in this process called umask(). Asking for the mask
// sets it to 0 for the whole process for a moment, and a file another thread
// creates in that moment gets no mask: the program never asks.
int UmaskCalls();

// Caps the size of the files this process writes while it lives (as a full
// disk or a killed write would cut them short). A write past the cap fails
// with EFBIG only because the program ignores SIGXFSZ from its start (the
// tests' main does as the program's does). The old cap comes back even when
// the test stops early.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Whether the cap is in force.
    bool Active() const { return active; }

private:
    struct rlimit old {};
    bool active = false;
};
