#pragma once
// The machine's processes as the local terminal's job watch reads them, from /proc rather
// than from ps and lsof: one walk over /proc/<pid>/stat gives each process's command name and
// parent; /proc/<pid>/cwd gives a process's current folder.
//
// The command name is the text between the first "(" and the last ")" of the stat line, so a
// name holding spaces or ")" stays whole; the parent id is the second field after it. A
// process that ends during the walk, or a stat line that does not read, is skipped. The root
// is a parameter so tests read fixture trees.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct ProcessTable {
    QHash<qint64, QString> names;           // process id → command name
    QHash<qint64, QList<qint64>> children; // parent id → child ids, in listing order
};

struct ProcessStat {
    qint64 pid = 0;
    QString name;
    qint64 parent = 0;
};

namespace ProcessTableReader {
// One stat line ("1234 (name) S 1 …"); none when it does not have that shape.
std::optional<ProcessStat> parseStat(QByteArrayView line);
// Every process under `procRoot`, in ascending process id order; none when the root cannot
// be listed.
std::optional<ProcessTable> read(const QString &procRoot = QStringLiteral("/proc"));
// The current folder of a process; none when it is gone or not readable.
std::optional<QString> currentFolder(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));
} // namespace ProcessTableReader
