#pragma once

#include <QString>
#include <QVariant>

// Whether a program starts when the user logs in, through the platform's
// start-up entries (Platform::autostartEntry): on Linux the freedesktop
// autostart file named after the program's file name, on Windows the value
// under the Run key. An entry counts as this program's only when its command
// is exactly the one this helper would write.
class AutorunHelper
{
public:
    explicit AutorunHelper(QString path);

    // Whether an entry of the program's name exists.
    bool isValid();
    // The command stored under the name; invalid when there is none.
    QVariant settingsValue();
    // Whether the program file exists.
    bool isPathValid();
    // Whether the entry holds exactly this program's command.
    bool isInAutoRun();
    // Writes or removes the entry; false (and nothing written) when the program
    // file does not exist. Returns whether the wanted state was reached.
    bool setInAutorun(bool enable);

    static bool isAppInAutorun(QString path);
    static bool setAppInAutorun(QString path, bool enable);
    // Through the separate start-up helper program on Windows; elsewhere there
    // is no such program and these return false at once.
    static bool setAppInAutorunUsingExe(QString path, bool enable, bool third);
    static bool isThisAppInAutorun();
    static bool setThisAppInAutorun(bool enable);
    static bool setThisAppInAutorunUsingExe(bool enable);

private:
    QString m_programPath;
    QString m_entryValue;
    QString m_entryName;
};
