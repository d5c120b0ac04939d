#pragma once
// Fan writes with administrator rights: an administrator prompt (pkexec) runs a fixed writer
// script with the hwmon file paths and values as arguments, so no value becomes part of a
// script. Used by the runner's privileged fan methods.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/system/system_records.h"

class FanAdminWriter {
public:
    // `hwmonRoot` is class/hwmon; `prefix` the program (and its leading arguments) that grants
    // the rights, "pkexec" by default, empty to run the writer as this user.
    explicit FanAdminWriter(QString hwmonRoot, QStringList prefix = {QStringLiteral("pkexec")});

    AdminWriteResult setMode(int index, int mode) const;
    AdminWriteResult setSpeed(int index, int rpm) const;

private:
    struct Write {
        QString path;
        QString value;
    };
    struct FanFiles {
        QString target, pwm, pwmEnable;
        std::optional<int> maxRpm;
    };
    QList<FanFiles> scan() const;
    std::optional<QList<Write>> modeWrites(int index, int mode) const;
    std::optional<QList<Write>> speedWrites(int index, int rpm) const;
    AdminWriteResult run(const std::optional<QList<Write>> &writes) const;

    QString m_root;
    QStringList m_prefix;
};
