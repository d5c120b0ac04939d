#include "domain/services/docker/docker_config.h"

#include <QRandomGenerator>

#include "platform/preferences.h"

namespace DockerTemplates {

const QList<DockerTemplate> &all()
{
    static const QList<DockerTemplate> list{DockerTemplate::laravel, DockerTemplate::laravelApi, DockerTemplate::nodejs,
                                            DockerTemplate::nextjs,  DockerTemplate::nuxtjs,     DockerTemplate::react,
                                            DockerTemplate::go,      DockerTemplate::python,     DockerTemplate::custom};
    return list;
}

namespace {
struct TemplateInfo {
    const char *name;
    const char *label;
    const char *emoji;
};

TemplateInfo info(DockerTemplate t)
{
    switch (t) {
    case DockerTemplate::laravel: return {"laravel", "Laravel (Full Stack)", "🔴"};
    case DockerTemplate::laravelApi: return {"laravelApi", "Laravel API only", "🔴"};
    case DockerTemplate::nodejs: return {"nodejs", "Node.js", "🟢"};
    case DockerTemplate::nextjs: return {"nextjs", "Next.js", "⬛"};
    case DockerTemplate::nuxtjs: return {"nuxtjs", "Nuxt.js", "🟢"};
    case DockerTemplate::react: return {"react", "React / Vue SPA", "🔵"};
    case DockerTemplate::go: return {"go", "Go", "🐹"};
    case DockerTemplate::python: return {"python", "Python (Flask/Django)", "🐍"};
    case DockerTemplate::custom: return {"custom", "Custom", "⚙️"};
    }
    return {"custom", "Custom", "⚙️"};
}
} // namespace

QString label(DockerTemplate t) { return QString::fromUtf8(info(t).label); }
QString emoji(DockerTemplate t) { return QString::fromUtf8(info(t).emoji); }
QString textForm(DockerTemplate t) { return QStringLiteral("DockerTemplate.") + QString::fromLatin1(info(t).name); }
bool isLaravel(DockerTemplate t) { return t == DockerTemplate::laravel || t == DockerTemplate::laravelApi; }
bool isNode(DockerTemplate t)
{
    return t == DockerTemplate::nodejs || t == DockerTemplate::nextjs || t == DockerTemplate::nuxtjs || t == DockerTemplate::react;
}

} // namespace DockerTemplates

DockerConfig DockerConfig::copyWith(const Changes &c) const
{
    DockerConfig n = *this;
    auto take = [](auto &field, const auto &value) {
        if (value)
            field = *value;
    };
    take(n.template_, c.template_);
    take(n.projectName, c.projectName);
    take(n.phpVersion, c.phpVersion);
    take(n.nodeVersion, c.nodeVersion);
    take(n.goVersion, c.goVersion);
    take(n.pythonVersion, c.pythonVersion);
    take(n.pythonFramework, c.pythonFramework);
    take(n.dbEngine, c.dbEngine);
    take(n.dbVersion, c.dbVersion);
    take(n.dbName, c.dbName);
    take(n.dbUser, c.dbUser);
    take(n.dbPassword, c.dbPassword);
    take(n.hasRedis, c.hasRedis);
    take(n.hasQueue, c.hasQueue);
    take(n.hasScheduler, c.hasScheduler);
    take(n.hasReverb, c.hasReverb);
    take(n.hasMailpit, c.hasMailpit);
    take(n.hasMinio, c.hasMinio);
    take(n.appPort, c.appPort);
    take(n.minioUser, c.minioUser);
    take(n.minioPassword, c.minioPassword);
    return n;
}

namespace DockerDatabase {

const QStringList &engines()
{
    static const QStringList list{QStringLiteral("mysql"), QStringLiteral("postgres"), QStringLiteral("mariadb"),
                                  QStringLiteral("sqlite"), QStringLiteral("none")};
    return list;
}

QStringList versions(const QString &engine)
{
    if (engine == QLatin1String("mysql"))
        return {QStringLiteral("8.0"), QStringLiteral("8.4"), QStringLiteral("5.7")};
    if (engine == QLatin1String("postgres"))
        return {QStringLiteral("16"), QStringLiteral("15"), QStringLiteral("14")};
    if (engine == QLatin1String("mariadb"))
        return {QStringLiteral("11.4"), QStringLiteral("10.11"), QStringLiteral("10.6")};
    return {QStringLiteral("latest")};
}

bool isServer(const QString &engine) { return engine != QLatin1String("none") && engine != QLatin1String("sqlite"); }

DockerConfig withEngine(const DockerConfig &config, const QString &engine)
{
    DockerConfig::Changes c;
    c.dbEngine = engine;
    // A file engine writes no version: keep it for the way back to a server engine.
    const QStringList list = versions(engine);
    if (isServer(engine) && !list.contains(config.dbVersion))
        c.dbVersion = list.first();
    return config.copyWith(c);
}

} // namespace DockerDatabase

namespace DockerCredentials {

QString randomPassword()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString out;
    out.reserve(20);
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < 20; ++i)
        out += alphabet.at(int(rng->bounded(quint32(alphabet.size()))));
    return out;
}

DockerConfig defaults(Preferences &settings)
{
    DockerConfig c;
    auto password = [&](const char *key) {
        const QString set = settings.getString(QString::fromLatin1(key), QString());
        return set.isEmpty() ? randomPassword() : set;
    };
    c.dbUser = settings.getString(QString::fromLatin1(kDbUserKey), c.dbUser);
    c.dbPassword = password(kDbPasswordKey);
    c.minioUser = settings.getString(QString::fromLatin1(kMinioUserKey), c.minioUser);
    c.minioPassword = password(kMinioPasswordKey);
    return c;
}

} // namespace DockerCredentials
