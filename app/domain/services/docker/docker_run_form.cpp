#include "domain/services/docker/docker_run_form.h"

#include "core/l10n/app_strings.h"

namespace {
QStringList portPieces(const QString &ports) {
    QStringList out;
    const QString trimmed = ports.trimmed();
    if (trimmed.isEmpty()) return out;
    for (const QString &piece : trimmed.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty()) out << piece.trimmed();
    return out;
}
} // namespace

QStringList DockerRunForm::arguments() const {
    QStringList args{QStringLiteral("run")};
    if (detached) args << QStringLiteral("-d");
    if (autoRemove) args << QStringLiteral("--rm");
    if (alwaysRestart && !autoRemove) args << QStringLiteral("--restart") << QStringLiteral("always");
    if (!name.trimmed().isEmpty()) args << QStringLiteral("--name") << name.trimmed();
    for (const QString &p : portPieces(ports)) args << QStringLiteral("-p") << p;
    for (const auto &[key, value] : env)
        if (!key.trimmed().isEmpty()) args << QStringLiteral("-e") << key.trimmed() + QLatin1Char('=') + value.trimmed();
    for (const auto &[host, inside] : volumes)
        if (!host.trimmed().isEmpty() && !inside.trimmed().isEmpty())
            args << QStringLiteral("-v") << host.trimmed() + QLatin1Char(':') + inside.trimmed();
    if (network != QLatin1String("bridge")) args << QStringLiteral("--network") << network;
    args << image.trimmed();
    return args;
}

QString DockerRunForm::preview() const {
    QStringList words{QStringLiteral("docker run")};
    if (detached) words << QStringLiteral("-d");
    if (autoRemove) words << QStringLiteral("--rm");
    if (alwaysRestart && !autoRemove) words << QStringLiteral("--restart=always");
    if (!name.trimmed().isEmpty()) words << QStringLiteral("--name ") + name.trimmed();
    for (const QString &p : portPieces(ports)) words << QStringLiteral("-p ") + p;
    if (!image.trimmed().isEmpty()) words << image.trimmed();
    return words.join(QLatin1Char(' '));
}

QString DockerRunForm::errorText(const QString &stdOut, const QString &stdErr) {
    return stdErr.trimmed().isEmpty() ? stdOut.trimmed() : stdErr.trimmed();
}

QString DockerRunForm::successText(const QString &stdOut) {
    return AppStrings::of(QStringLiteral("dk_container_created")) + QLatin1Char('\n') + stdOut.trimmed().left(12) +
           QStringLiteral("...");
}
