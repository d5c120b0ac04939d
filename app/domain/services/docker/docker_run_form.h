#pragma once
// What the create-container dialog turns into a `docker run`: the argument list (each value
// an argument of its own, nothing through a shell) and the one-line preview, from the form's
// fields as typed. No field is judged here beyond trimming: the docker program judges them.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct DockerRunForm {
    QString image;
    QString name;
    QString ports = QStringLiteral("8080:80"); // mappings separated by ","
    QList<QPair<QString, QString>> env = {{}};     // KEY, VALUE
    QList<QPair<QString, QString>> volumes = {{}}; // host path, container path
    bool detached = true;
    bool autoRemove = false;
    bool alwaysRestart = false; // has no effect while autoRemove is on
    QString network = QStringLiteral("bridge"); // bridge, host or none

    // "run", the options, the image last.
    QStringList arguments() const;
    // "docker run -d --name x -p 8080:80 nginx": neither the environment, the volumes nor
    // the network.
    QString preview() const;
    // The texts of the result boxes.
    static QString errorText(const QString &stdOut, const QString &stdErr);
    static QString successText(const QString &stdOut);
};
