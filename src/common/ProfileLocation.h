#pragma once
#include <QString>

// Where the program keeps its files. A Vantor.ini in the working directory makes that folder
// the profile (a portable install); otherwise the profile lives where Linux keeps settings,
// $XDG_CONFIG_HOME/Vantor (~/.config/Vantor). Data that is not settings (logs, map packs made
// by the program) goes to QStandardPaths' AppDataLocation, ~/.local/share/Vantor.
struct ProfileEnvironment {
    QString workingDirectory;
    QString profileOption; // --profile DIR; empty when not given
    QString xdgConfigHome;
    QString home;

    // The values of this process: its working directory and environment.
    static ProfileEnvironment FromProcess(const QString& profileOption = {});
};

// The folder that holds Vantor.ini and the autoexec script, as an absolute path.
QString ProfileFolder(const ProfileEnvironment& environment);
