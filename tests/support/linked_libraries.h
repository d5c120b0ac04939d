#pragma once
// The libraries a test looks at: the paths in this process's memory map, and the NEEDED
// entries of a built file (readelf -d), for the tests that keep a client out of start-up.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testlibs {

inline QString mappedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(maps.readAll());
}

// The full path of the mapped file whose name ends in `fileName`; empty when none is mapped.
inline QString mappedPathOf(const QString &fileName) {
    for (const QString &line : mappedLibraries().split('\n')) {
        const qsizetype at = line.indexOf('/');
        if (at >= 0 && line.endsWith(fileName)) return line.mid(at);
    }
    return {};
}

// The "(NEEDED)" lines of `file`, one a line.
inline QString neededLibraries(const QString &file) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    if (!readelf.waitForFinished(20000)) return QStringLiteral("<readelf did not finish>");
    QString needed;
    for (const QString &line : QString::fromLatin1(readelf.readAllStandardOutput()).split('\n'))
        if (line.contains(QLatin1String("(NEEDED)"))) needed += line + '\n';
    return needed;
}

} // namespace testlibs
