#pragma once
// The text rules of the deploy run screen's console and tabs: cleaning server output into
// console lines, the colour of a line from its status mark, the short time and duration forms,
// the masked env value and the AI diff prompt. No widgets: the fuzz target links this file.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace DeployConsoleText {

// Every terminal colour sequence (ESC "[" digits and semicolons "m") removed, also one that
// removing another would bring together.
QString stripSgr(const QString &line);
// A chunk of command output as console lines: split at "\n", pieces that are blank (before or
// after the colour sequences go) dropped, leading blanks kept, colour sequences removed.
QStringList chunkLines(const QString &chunk);
// The colour of a console line: the first matching mark wins (red, green, amber, blue, grey).
QColor logColor(const QString &line);

// "5/3/2025 09:07" in local time.
QString fmtTime(const QDateTime &time);
// "5/3 09:07" in local time (the history rows).
QString fmtShortTime(const QDateTime &time);
// "999ms", "12.3s", "1m 2s" (seconds rounded half away from zero).
QString fmtDuration(qint64 ms);

// "" for "", six bullets for up to four characters, else six bullets and the last two.
QString mask(const QString &value);

// The Indonesian request sent to the AI for the incoming changes of `branch`.
QString aiDiffPrompt(const QString &branch, const QString &incoming);

} // namespace DeployConsoleText
