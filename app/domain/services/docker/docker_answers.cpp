#include "domain/services/docker/docker_answers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdint>

#include "core/utils/app_exception.h"

namespace {
QString textOf(const Json &j) { return QString::fromStdString(j.get<std::string>()); }

// A text field of an Engine API entry: absent or null gives empty text, another kind fails.
QString apiText(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return {};
    if (!it->is_string()) throw AppException(QStringLiteral("Docker API answer: \"%1\" is not a text").arg(QLatin1String(key)));
    return textOf(*it);
}

const Json *apiList(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw AppException(QStringLiteral("Docker API answer: \"%1\" is not a list").arg(QLatin1String(key)));
    return &*it;
}

std::optional<qint64> apiNumber(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw AppException(QStringLiteral("Docker API answer: \"%1\" is not a number").arg(QLatin1String(key)));
    if (it->is_number_float()) {
        const double d = it->get<double>();
        return d != d ? 0 : qint64(std::clamp(d, -9.0e18, 9.0e18)); // NaN and huge values stay in range
    }
    if (it->is_number_unsigned()) return qint64(std::min<quint64>(it->get<quint64>(), quint64(INT64_MAX)));
    return it->get<qint64>();
}

Json apiArray(const QByteArray &body) {
    Json doc = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) throw AppException(QStringLiteral("Docker API answer is not a JSON list"));
    for (const auto &e : doc)
        if (!e.is_object()) throw AppException(QStringLiteral("Docker API answer: an entry is not an object"));
    return doc;
}

QStringList programLines(const QString &output) {
    QStringList lines;
    for (const QString &line : output.trimmed().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line;
    return lines;
}
} // namespace

DockerContainer DockerContainer::fromApi(const Json &entry) {
    if (!entry.is_object()) throw AppException(QStringLiteral("Docker API answer: an entry is not an object"));
    DockerContainer c;
    c.id = apiText(entry, "Id").left(12);
    if (const Json *names = apiList(entry, "Names")) {
        QStringList parts;
        for (const auto &n : *names) {
            if (!n.is_string()) throw AppException(QStringLiteral("Docker API answer: a name is not a text"));
            parts << textOf(n).remove(QLatin1Char('/'));
        }
        c.name = parts.join(QStringLiteral(", "));
    }
    c.image = apiText(entry, "Image");
    c.status = apiText(entry, "Status");
    if (const Json *ports = apiList(entry, "Ports")) {
        QStringList parts;
        for (const auto &p : *ports) {
            if (!p.is_object()) throw AppException(QStringLiteral("Docker API answer: a port is not an object"));
            const auto privatePort = apiNumber(p, "PrivatePort").value_or(0);
            const auto publicPort = apiNumber(p, "PublicPort");
            parts << (publicPort ? QString::number(*publicPort) + QStringLiteral("->") + QString::number(privatePort)
                                 : QString::number(privatePort));
        }
        c.ports = parts.join(QStringLiteral(", "));
    }
    c.isRunning = apiText(entry, "State") == QLatin1String("running");
    return c;
}

std::optional<DockerContainer> DockerContainer::fromProgramLine(const QString &line) {
    const QByteArray utf8 = line.trimmed().toUtf8();
    const Json doc = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    for (const auto &[key, value] : doc.items())
        if (!value.is_string()) return std::nullopt;
    auto field = [&doc](const char *key) {
        const auto it = doc.find(key);
        return it == doc.end() ? QString() : textOf(*it);
    };
    DockerContainer c;
    c.id = field("id").left(12);
    c.name = field("name");
    c.image = field("image");
    c.status = field("status");
    c.ports = field("ports");
    c.isRunning = c.status.startsWith(QLatin1String("Up"));
    return c;
}

DockerImage DockerImage::fromApi(const Json &entry) {
    if (!entry.is_object()) throw AppException(QStringLiteral("Docker API answer: an entry is not an object"));
    DockerImage img;
    QString id = apiText(entry, "Id");
    const int prefix = id.indexOf(QLatin1String("sha256:"));
    if (prefix >= 0) id.remove(prefix, 7);
    img.id = id.left(12);
    QString first;
    if (const Json *tags = apiList(entry, "RepoTags")) {
        for (const auto &t : *tags)
            if (!t.is_string()) throw AppException(QStringLiteral("Docker API answer: a tag is not a text"));
        if (!tags->empty()) first = textOf(tags->front());
    }
    if (first.contains(QLatin1Char(':'))) {
        const QStringList pieces = first.split(QLatin1Char(':'));
        img.repository = pieces.value(0);
        img.tag = pieces.value(1);
    } else {
        img.repository = img.tag = QStringLiteral("<none>");
    }
    const qint64 bytes = apiNumber(entry, "Size").value_or(0);
    img.size = QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral("MB");
    img.created = QStringLiteral("N/A");
    return img;
}

std::optional<DockerImage> DockerImage::fromProgramLine(const QString &line) {
    const QStringList f = line.trimmed().split(QLatin1Char('\t'));
    if (f.size() < 4) return std::nullopt;
    return DockerImage{f[0].left(12), f[1], f[2], f[3], f.value(4)};
}

namespace DockerAnswers {
QList<DockerContainer> containersFromApi(const QByteArray &body) {
    QList<DockerContainer> out;
    for (const auto &e : apiArray(body)) out << DockerContainer::fromApi(e);
    return out;
}

QList<Json> imagesFromApi(const QByteArray &body) {
    QList<Json> out;
    for (const auto &e : apiArray(body)) {
        (void)DockerImage::fromApi(e); // checks the kinds, so a bad entry fails the call here
        out << e;
    }
    return out;
}

QList<DockerImage> imagesFromEntries(const QList<Json> &entries) {
    QList<DockerImage> out;
    for (const auto &e : entries) out << DockerImage::fromApi(e);
    return out;
}

QString versionFromApi(const QByteArray &body) {
    const Json doc = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    QString version;
    if (doc.is_object()) {
        const auto it = doc.find("Version");
        if (it != doc.end() && it->is_string()) version = textOf(*it);
    }
    return QStringLiteral("Docker ") + version;
}

QList<DockerContainer> containersFromProgram(const QString &output) {
    QList<DockerContainer> out;
    for (const QString &line : programLines(output))
        if (auto c = DockerContainer::fromProgramLine(line)) out << *c;
    return out;
}

QList<DockerImage> imagesFromProgram(const QString &output) {
    QList<DockerImage> out;
    for (const QString &line : programLines(output))
        if (auto img = DockerImage::fromProgramLine(line)) out << *img;
    return out;
}

QList<DockerContainer> shownContainers(const QList<DockerContainer> &containers, const QString &filter) {
    QList<DockerContainer> out;
    for (const auto &c : containers)
        if (filter == QLatin1String("running") ? c.isRunning : filter == QLatin1String("stopped") ? !c.isRunning : true) out << c;
    std::stable_sort(out.begin(), out.end(), [](const DockerContainer &a, const DockerContainer &b) {
        if (a.isRunning != b.isRunning) return a.isRunning;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return out;
}

QString versionFromProgram(const QString &output) {
    static const QRegularExpression run(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+"));
    const auto m = run.match(output.trimmed());
    return m.hasMatch() ? QStringLiteral("Docker ") + m.captured(0) : QString();
}
} // namespace DockerAnswers

namespace DockerCommands {
QStringList info() { return {QStringLiteral("info")}; }
QStringList version() { return {QStringLiteral("--version")}; }
QStringList listContainers() {
    return {QStringLiteral("ps"), QStringLiteral("-a"), QStringLiteral("--format"), QString::fromLatin1(kContainerTemplate)};
}
QStringList listImages() { return {QStringLiteral("images"), QStringLiteral("--format"), QString::fromLatin1(kImageTemplate)}; }
QStringList containerAction(const QString &action, const QString &id) { return {action, id}; }
QStringList followLogs(const QString &id) { return {QStringLiteral("logs"), QStringLiteral("-f"), QStringLiteral("--tail=100"), id}; }
QStringList prune() { return {QStringLiteral("system"), QStringLiteral("prune"), QStringLiteral("-f")}; }
QStringList removeImage(const QString &id) { return {QStringLiteral("rmi"), id}; }
QStringList pull(const QString &reference) { return {QStringLiteral("pull"), reference}; }
} // namespace DockerCommands
