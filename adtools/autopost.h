// The Autopost window: timed tasks that load an ad into the main window and
// start a submission run at a time of day.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/timers.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <memory>
#include <optional>

class TForm4 : public TForm {
public:
    TForm4();

    TGroupBox* GroupBox1;  // "Autopost Setup", fills the window
    TListView* ListView1;  // the tasks: ad name, time, status
    TButton* Button5;      // "Add Task"
    TButton* Button3;      // "Remove Task"
    TButton* Button2;      // "Close Window"
    TGroupBox* GroupBox2;  // "Add a task"
    TLabel* Label1;
    TComboBox* ComboBox1;  // hour
    TLabel* Label2;
    TComboBox* ComboBox2;  // minute
    TComboBox* ComboBox3;  // AM or PM
    TLabel* Label3;
    TListBox* ListBox1;  // ad file names
    TButton* Button4;    // never shown; its handler is the due-task check
    std::unique_ptr<TTimer> Timer1;      // the due-task check, 5 s

    void FormShow() override;
    void Button5Click();  // Add Task
    void Button3Click();  // Remove Task
    void Button2Click();  // Close Window
    void Timer1Timer();
    void Button4Click();  // the due-task check

    // Loads an ad file of the ad folder into the main window's five ad fields.
    static void LoadTaskAd(const QString& adName);
};

extern TForm4* Form4;

// A task's time of day from the hour (1 to 12), the minute (0 to 59), each of
// one or two digits, and "AM" or "PM" in any letter case; nothing otherwise.
std::optional<QTime> ParseTaskTime(const QString& hour, const QString& minute, const QString& halfDay);
// A task's time text: "hh:mm:00 AM".
QString TaskTimeText(const QTime& t);
// The time of day of a task's time text, or nothing for any other text.
std::optional<QTime> TaskTimeOfText(const QString& text);
