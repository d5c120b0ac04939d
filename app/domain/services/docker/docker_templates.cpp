#include "domain/services/docker/docker_templates.h"

#include <QMap>

#include "domain/services/docker/docker_template_blocks.h"

namespace DockerFiles {

namespace {

// Every {{name}} of the block that the values know; the values go in unchanged.
QString fill(const char *block, const DockerConfig &c)
{
    const QMap<QString, QString> values{
        {QStringLiteral("projectName"), c.projectName},
        {QStringLiteral("phpVersion"), c.phpVersion},
        {QStringLiteral("nodeVersion"), c.nodeVersion},
        {QStringLiteral("goVersion"), c.goVersion},
        {QStringLiteral("pythonVersion"), c.pythonVersion},
        {QStringLiteral("dbVersion"), c.dbVersion},
        {QStringLiteral("dbName"), c.dbName},
        {QStringLiteral("dbUser"), c.dbUser},
        {QStringLiteral("dbPassword"), c.dbPassword},
        {QStringLiteral("appPort"), c.appPort},
        {QStringLiteral("networkName"), c.networkName()},
        {QStringLiteral("minioUser"), c.minioUser},
        {QStringLiteral("minioPassword"), c.minioPassword},
        {QStringLiteral("projectLower"), projectLower(c)},
        {QStringLiteral("pythonModule"), pythonModule(c)},
        {QStringLiteral("phpExtra"), phpExtra(c)},
        {QStringLiteral("dbConnection"), dbConnection(c)},
        {QStringLiteral("dbPort"), dbPort(c)},
        {QStringLiteral("dbImage"), c.dbEngine == QLatin1String("mariadb") ? QStringLiteral("mariadb") : QStringLiteral("mysql")},
    };
    const QString text = QString::fromUtf8(block);
    QString out;
    out.reserve(text.size() + 64);
    // One left-to-right pass, so a value that itself holds "{{x}}" stays as typed.
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1String("{{"), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0) {
            out += QStringView(text).mid(at);
            return out;
        }
        const QString name = text.mid(open + 2, close - open - 2);
        out += QStringView(text).mid(at, open - at);
        auto it = values.find(name);
        out += it != values.end() ? *it : text.mid(open, close + 2 - open);
        at = close + 2;
    }
}

QStringList dependencies(const DockerConfig &c)
{
    QStringList deps;
    if (DockerDatabase::isServer(c.dbEngine))
        deps << QStringLiteral("db");
    if (c.hasRedis)
        deps << QStringLiteral("redis");
    if (c.hasMailpit)
        deps << QStringLiteral("mailpit");
    if (c.hasMinio)
        deps << QStringLiteral("minio");
    return deps;
}

} // namespace

QString projectLower(const DockerConfig &c) { return c.projectName.toLower(); }
QString pythonModule(const DockerConfig &c) { return QString(c.projectName).replace(QLatin1Char('-'), QLatin1Char('_')); }
QString phpExtra(const DockerConfig &c) { return c.hasQueue || c.hasScheduler ? QStringLiteral("pcntl") : QString(); }

QString dbConnection(const DockerConfig &c)
{
    if (c.dbEngine == QLatin1String("postgres"))
        return QStringLiteral("pgsql");
    if (c.dbEngine == QLatin1String("sqlite"))
        return QStringLiteral("sqlite");
    return QStringLiteral("mysql");
}

QString dbPort(const DockerConfig &c) { return c.dbEngine == QLatin1String("postgres") ? QStringLiteral("5432") : QStringLiteral("3306"); }

QString dockerfile(const DockerConfig &c)
{
    switch (c.template_) {
    case DockerTemplate::laravel:
    case DockerTemplate::laravelApi: return fill(DockerBlocks::laravelDockerfile, c);
    case DockerTemplate::react:
    case DockerTemplate::nuxtjs:
    case DockerTemplate::nextjs: return fill(DockerBlocks::frontendDockerfile, c);
    case DockerTemplate::nodejs: return fill(DockerBlocks::nodeDockerfile, c);
    case DockerTemplate::go: return fill(DockerBlocks::goDockerfile, c);
    case DockerTemplate::python: return fill(DockerBlocks::pythonDockerfile, c);
    case DockerTemplate::custom: break;
    }
    return fill(DockerBlocks::customDockerfile, c);
}

QString compose(const DockerConfig &c)
{
    QString out = fill(DockerBlocks::composeApp, c);
    const QStringList deps = dependencies(c);
    if (!deps.isEmpty()) {
        out += fill(DockerBlocks::composeDependsOn, c);
        for (const QString &dep : deps)
            out += QStringLiteral("      ") + dep + QStringLiteral(":\n") + fill(DockerBlocks::composeHealthyCondition, c);
    }
    out += fill(DockerBlocks::composeAppTail, c);
    if (c.hasQueue)
        out += fill(DockerBlocks::composeQueue, c);
    if (c.hasScheduler)
        out += fill(DockerBlocks::composeScheduler, c);
    if (c.hasReverb)
        out += fill(DockerBlocks::composeReverb, c);
    if (c.dbEngine == QLatin1String("mysql") || c.dbEngine == QLatin1String("mariadb"))
        out += fill(DockerBlocks::composeMysql, c);
    else if (c.dbEngine == QLatin1String("postgres"))
        out += fill(DockerBlocks::composePostgres, c);
    if (c.hasRedis)
        out += fill(DockerBlocks::composeRedis, c);
    if (c.hasMailpit)
        out += fill(DockerBlocks::composeMailpit, c);
    if (c.hasMinio)
        out += fill(DockerBlocks::composeMinio, c);
    out += QStringLiteral("\nvolumes:\n  storage_data:\n");
    if (DockerDatabase::isServer(c.dbEngine))
        out += QStringLiteral("  db_data:\n");
    if (c.hasRedis)
        out += QStringLiteral("  redis_data:\n");
    if (c.hasMinio)
        out += QStringLiteral("  minio_data:\n");
    out += fill(DockerBlocks::composeNetworks, c);
    return out;
}

QString envFile(const DockerConfig &c)
{
    QString out = fill(DockerBlocks::envHead, c);
    if (c.dbEngine != QLatin1String("none")) {
        out += fill(DockerBlocks::envDbConnection, c);
        if (c.dbEngine != QLatin1String("sqlite"))
            out += fill(DockerBlocks::envDbServer, c);
    }
    out += QLatin1Char('\n');
    out += fill(c.hasRedis ? DockerBlocks::envRedis : DockerBlocks::envFileDrivers, c);
    out += QLatin1Char('\n');
    if (c.hasMailpit)
        out += fill(DockerBlocks::envMailpit, c);
    out += QLatin1Char('\n');
    if (c.hasMinio)
        out += fill(DockerBlocks::envMinio, c);
    return out;
}

QString nginxConf(const DockerConfig &c) { return fill(DockerBlocks::nginxConf, c); }

QString entrypoint(const DockerConfig &c)
{
    return DockerTemplates::isLaravel(c.template_) ? fill(DockerBlocks::entrypoint, c) : QString();
}

QList<GeneratedFile> all(const DockerConfig &c)
{
    return {{QStringLiteral("Dockerfile"), dockerfile(c)},
            {QStringLiteral("docker-compose.yml"), compose(c)},
            {QStringLiteral(".env.docker"), envFile(c)},
            {QStringLiteral("nginx.conf"), nginxConf(c)},
            {QStringLiteral("entrypoint.sh"), entrypoint(c)}};
}

QList<GeneratedFile> listed(const DockerConfig &c)
{
    QList<GeneratedFile> out;
    for (GeneratedFile &f : all(c))
        if (!f.text.trimmed().isEmpty())
            out.append(std::move(f));
    return out;
}

int lineCount(const QString &text) { return int(text.count(QLatin1Char('\n'))) + 1; }

FileIcon iconFor(const QString &name)
{
    if (name == QLatin1String("Dockerfile"))
        return FileIcon::package;
    if (name.contains(QLatin1String("compose")))
        return FileIcon::tree;
    if (name.contains(QLatin1String("nginx")))
        return FileIcon::globe;
    if (name == QLatin1String("entrypoint.sh"))
        return FileIcon::terminal;
    if (name.contains(QLatin1String(".env")))
        return FileIcon::padlock;
    return FileIcon::document;
}

} // namespace DockerFiles
