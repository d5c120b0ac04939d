#include "helper_paths.h"

#include <QCoreApplication>

HelperPaths HelperPaths::system() {
    HelperPaths p;
    p.folder = QStringLiteral("/usr/local/libexec/wrenfold");
    p.script = p.folder + QStringLiteral("/wrenfold-helper");
    p.daemonCopy = p.folder + QStringLiteral("/wrenfold-smcd");
    p.daemonBuild = QCoreApplication::applicationDirPath() + QStringLiteral("/wrenfold-smcd");
    p.sudoers = QStringLiteral("/etc/sudoers.d/wrenfold");
    p.sudoersStaging = p.sudoers + QStringLiteral(".tmp");
    p.hosts = QStringLiteral("/etc/hosts");
    p.sudo = QStringLiteral("/usr/bin/sudo");
    p.owner = QStringLiteral("root:root");
    p.socketFolder = QStringLiteral("/tmp");
    p.runner = QCoreApplication::applicationFilePath();
    return p;
}
