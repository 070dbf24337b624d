#pragma once
#include <QString>
#include <QStringList>

// What the command line asks of this run.
struct CommandLine {
    QString profileFolder; // --profile DIR; empty for the usual place
    bool connect = false;  // --connect [HOST:PORT]
    QString server;        // HOST:PORT given with --connect; empty for the saved server
    QString platform;      // --platform NAME: the Qt platform the player chose; empty for none
    // Set when the run ends at once: the text to print (help, version or an error) and the
    // exit code.
    bool exitNow = false;
    int exitCode = 0;
    QString output;
};

// Reads the arguments, program name first. Needs no application object, so --help and
// --version work without a display.
CommandLine ParseCommandLine(const QStringList& arguments);
