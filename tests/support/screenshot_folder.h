#pragma once
// A folder of the same names, sizes and times on every run, for screenshots of file views
// that are compared picture by picture (a temporary folder's random name and the clock would
// differ every time). Only the WF_SCREENSHOT blocks use it.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QWidget>
#include <fcntl.h>
#include <initializer_list>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/theme/app_theme.h"

namespace shotfolder {

// Fills `path` (made anew) with two folders and files of several sizes, all dated
// 2024-05-01 10:30 local time; owned by `owner` when that user exists and we are root.
inline void fill(const QString &path, const QString &owner = QString()) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    const struct {
        const char *name;
        qint64 size; // -1: a folder
    } items[] = {{"docs", -1},
                 {"src", -1},
                 {".env", 24},
                 {"notes.md", 1536},
                 {"photo.png", 2 * 1024 * 1024 + 300000},
                 {"empty.txt", 0},
                 {"a-rather-long-archive-name-of-last-week.tar.gz", 734003}};
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 30));
    const passwd *pw = owner.isEmpty() || geteuid() != 0 ? nullptr : getpwnam(owner.toUtf8().constData());
    auto own = [pw](const QString &p) {
        if (pw) (void)::chown(QFile::encodeName(p).constData(), pw->pw_uid, pw->pw_gid);
    };
    for (const auto &item : items) {
        const QString p = path + QLatin1Char('/') + QLatin1String(item.name);
        if (item.size < 0) {
            QDir().mkpath(p);
        } else {
            QFile f(p);
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(item.size, 'x'));
        }
        own(p);
    }
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    for (const auto &item : items)
        (void)::utimensat(AT_FDCWD, QFile::encodeName(path + QLatin1Char('/') + QLatin1String(item.name)).constData(), times, 0);
    own(path);
}

// Runs shoot(width, suffix) in the light and the dark theme at each width, suffix naming both
// ("1280-dark"), then goes back to the light theme.
template <typename F> void eachLook(std::initializer_list<int> widths, F shoot) {
    for (int width : widths)
        for (bool dark : {false, true}) {
            AppTheme::apply(dark);
            shoot(width, QStringLiteral("%1-%2").arg(width).arg(dark ? "dark" : "light"));
        }
    AppTheme::apply(false);
}

// Saves the widget as WF_SCREENSHOT with "-<suffix>" before ".png".
inline void save(QWidget &w, const QString &suffix) {
    w.grab().save(qEnvironmentVariable("WF_SCREENSHOT")
                      .replace(QStringLiteral(".png"), QLatin1Char('-') + suffix + QStringLiteral(".png")));
}

} // namespace shotfolder
