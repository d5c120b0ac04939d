#pragma once
// A home folder made in a temporary folder for the cleaner's tests: HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME point into it (one file system, so Qt's Trash lands there too). Guards: the
// Trash, the caches and the application-support folder lie inside it, and the real home's
// Trash is the same after the test as before it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "domain/services/cleaner/scanner_service.h"
#include "platform/app_paths.h"

namespace cleanerhome {

inline QStringList listing(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class CleanerHome : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        m_realTrash = QDir::cleanPath(realHome() + QStringLiteral("/.local/share/Trash"));
        m_realTrashBefore = listing(m_realTrash + QStringLiteral("/files")) + listing(m_realTrash + QStringLiteral("/info"));
        home = m_dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        // In test mode Qt keeps its data folder under ~/.qttest; the Trash follows it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME")); // Qt makes the Trash only inside an existing one
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
        ScannerService::rereadHome();
        ScannerService::resetCancel();
        ASSERT_EQ(ScannerService::home(), home);
        // Every folder the cleaner writes to or deletes in lies in the temporary home.
        for (const QString &folder : {ScannerService::trashRoot(), ScannerService::cacheRoot(), AppPaths::applicationSupport()})
            ASSERT_TRUE(ScannerService::isStrictlyBelow(folder, home)) << folder.toStdString();
    }

    void TearDown() override {
        ScannerService::resetCancel();
        for (const Saved &s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        ScannerService::rereadHome();
        EXPECT_EQ(listing(m_realTrash + QStringLiteral("/files")) + listing(m_realTrash + QStringLiteral("/info")),
                  m_realTrashBefore)
            << "the real Trash changed";
    }

    static QString realHome() {
        const passwd *pw = ::getpwuid(::getuid());
        return pw ? QString::fromLocal8Bit(pw->pw_dir) : QString();
    }

    // A path below home; its folders are made.
    QString at(const QString &relative) const { return home + QLatin1Char('/') + relative; }
    QString file(const QString &relative, const QByteArray &content = "x") const {
        const QString path = at(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
        return path;
    }
    QString folder(const QString &relative) const {
        const QString path = at(relative);
        QDir().mkpath(path);
        return path;
    }
    // touch -d: a time in the past for a file's modification (or access) time.
    static void age(const QString &path, const QString &when, bool accessOnly = false) {
        QStringList args{QStringLiteral("-d"), when};
        if (accessOnly) args.prepend(QStringLiteral("-a"));
        EXPECT_EQ(QProcess::execute(QStringLiteral("touch"), args << path), 0);
    }

    QString home;

private:
    struct Saved {
        const char *name;
        bool set;
        QByteArray value;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
    QString m_realTrash;
    QStringList m_realTrashBefore;
};

// Runs one test of this binary again as the harness's unprivileged user, for what root can
// always do (read every folder). False when that user does not exist.
inline bool rerunUnprivileged(const QString &filter, QString *output) {
    const passwd *pw = ::getpwnam("wftest");
    if (!pw) return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WF_CLEANER_UNPRIVILEGED"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(pw->pw_dir));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QStringLiteral("/tmp"));
    p.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("wftest"), QStringLiteral("--"),
                                        QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
    if (!p.waitForFinished(60000)) p.kill();
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace cleanerhome
