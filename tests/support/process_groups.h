#pragma once
// The live members of a process group, read from /proc: what a test of Stop looks at to see
// that nothing of a command is left. Zombies do not count.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace testprocs {

inline QList<int> groupMembers(qint64 group) {
    QList<int> out;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid pgrp ...; comm may hold blanks, so read after the last ')'.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 2 && rest[0] != "Z" && rest[2].toLongLong() == group) out << pid;
    }
    return out;
}

} // namespace testprocs
