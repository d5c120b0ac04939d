#pragma once
// Text rules of the SSH terminal screen that need no widget: where a find's match scrolls to,
// the host monitor's measuring command and the quoting of uploaded paths typed at the prompt.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SshTerminalText {

// Prints CPU=, RAM=, DISK= and LOAD= lines on a Linux host (each part stays silent when its
// tool is missing); read with lterm::LocalStat::parse.
inline const QString kMonitorCommand = QStringLiteral(
    R"(LC_ALL=C top -bn1 2>/dev/null | awk -F',' '/[Cc]pu/{for(i=1;i<=NF;i++) if($i ~ /id/){gsub(/[^0-9.]/,"",$i); printf "CPU=%.0f\n",100-$i}}'; free -m 2>/dev/null | awk '/Mem:/{printf "RAM=%.0f\n",$3/$2*100}'; df -P / 2>/dev/null | awk 'NR==2{gsub("%","",$5); print "DISK="$5}'; awk '{print "LOAD="$1}' /proc/loadavg 2>/dev/null)");

// The top line that shows `line` two rows below the top, or none when the buffer has nothing to
// scroll (no more lines than rows).
std::optional<int> revealTop(int line, int lineCount, int rows);

// A path as a POSIX shell reads it back: unchanged when made only of safe characters, else in
// single quotes with each inner quote written '\''.
QString shellEscapeRemote(const QString &path);

// What an upload types at the prompt: " " + the quoted paths joined by " " + " ".
QString typedPaths(const QStringList &remotePaths);

} // namespace SshTerminalText
