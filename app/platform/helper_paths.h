#pragma once
// Where the privileged helper and the root fan daemon live, in one record so tests can place
// every path under a temporary root.
#include <QString>
#include <QStringList>

struct HelperPaths {
    QString folder;         // the helper folder
    QString script;         // the helper script in it
    QString daemonCopy;     // the root-owned copy of the daemon in it
    QString daemonBuild;    // the build the copy is made from at install
    QString sudoers;        // the sudoers entry
    QString sudoersStaging; // its staging file
    QString hosts;          // the hosts file
    QString sudo;           // the sudo program
    QString owner;          // owner:group of the installed files
    QString socketFolder;   // the daemon's socket folder
    QString runner;         // this runner's own path

    // The system's paths for this runner.
    static HelperPaths system();
    // Every path entry (owner excluded), for checks that they lie under a root.
    QStringList paths() const {
        return {folder, script, daemonCopy, daemonBuild, sudoers, sudoersStaging, hosts, sudo, socketFolder, runner};
    }
};
