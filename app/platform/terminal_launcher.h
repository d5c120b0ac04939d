#pragma once
// Opens a terminal emulator in a folder: the Linux stand-in for asking the system to open its
// Terminal application there. The program is $TERMINAL when it is set and not empty, else
// Debian's x-terminal-emulator alternative; it starts detached (no arguments, the folder as its
// working folder), so it outlives the screen that asked.
#include <QString>

namespace TerminalLauncher {

struct Outcome {
    bool started = false;
    QString error; // why it could not start; empty when started
};

// The folder for `path`: its parent when it is a regular file (links not followed), else the
// path itself.
QString folderFor(const QString &path);
QString program();
Outcome openIn(const QString &folder);

} // namespace TerminalLauncher
