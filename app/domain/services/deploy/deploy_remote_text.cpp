#include "domain/services/deploy/deploy_remote_text.h"

#include <QRegularExpression>
#include <QUrl>

QString ExecResult::combined() const {
    QString text = stdOut;
    if (!stdErr.isEmpty()) text += u'\n' + stdErr;
    return text.trimmed();
}

void DeployEnvMap::insert(const QString &key, const QString &value) {
    if (!m_values.contains(key)) m_keys << key;
    m_values.insert(key, value);
}

namespace DeployRemoteText {

QString quoted(const QString &value) {
    QString text = value;
    text.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + text + u'\'';
}

QString withBranch(const QString &command, const QString &branch) {
    QString text = command;
    return text.replace(QStringLiteral("{branch}"), branch);
}

bool branchIsPlain(const QString &branch) {
    if (branch.isEmpty() || branch.startsWith(u'-')) return false;
    static const QString allowed = QStringLiteral("._/+@%,=-");
    for (const QChar c : branch) {
        if (!c.isLetterOrNumber() && !allowed.contains(c)) return false;
    }
    return true;
}

QString firstLine(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("(tidak ada output)");
    const qsizetype nl = t.indexOf(u'\n');
    const QString line = nl < 0 ? t : t.left(nl);
    return line.size() > 100 ? line.left(100) + QStringLiteral("…") : line;
}

QString repoPathFromUrl(const QString &url) {
    QString text = url.trimmed();
    if (text.isEmpty()) return {};
    static const QRegularExpression dotGit(QStringLiteral("\\.git$"));
    static const QRegularExpression scp(QStringLiteral("^[^/@]+@[^:/]+:(.+)$"));
    static const QRegularExpression leading(QStringLiteral("^/+"));
    text.remove(dotGit);
    QString path;
    if (const auto m = scp.match(text); m.hasMatch()) {
        path = m.captured(1);
    } else {
        const QUrl parsed(text, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty()) return text;
        path = parsed.path();
    }
    return path.remove(leading);
}

DeployEnvMap parseEnv(const QString &text) {
    DeployEnvMap map;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        else if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        map.insert(key, value);
    }
    return map;
}

DeployEnvDiff diffEnv(const DeployEnvMap &local, const DeployEnvMap &server) {
    DeployEnvDiff d;
    for (const QString &k : local.keys()) {
        if (!server.contains(k))
            d.missingOnServer << k;
        else if (server.value(k) != local.value(k))
            d.different << k;
    }
    for (const QString &k : server.keys())
        if (!local.contains(k)) d.missingOnLocal << k;
    return d;
}

int diskPercent(const QString &output) {
    QString t = output.trimmed();
    t.remove(u'%');
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 0;
}

QString incomingDiff(const QString &log, const QString &stat) {
    const QString l = log.trimmed();
    const QString s = stat.trimmed();
    if (l.isEmpty() && s.isEmpty()) return QStringLiteral("NO_CHANGES");
    return QStringLiteral("COMMITS:\n") + l + QStringLiteral("\n\nFILES CHANGED:\n") + s;
}

PreflightResult repoCheck(const ExecResult &r, const QString &projectPath) {
    const bool ok = r.stdOut.trimmed() == u"true";
    return {QStringLiteral("Project path & git repo"), ok,
            ok ? projectPath : QStringLiteral("Bukan git repo / path tidak ada: ") + r.combined()};
}

PreflightResult branchCheck(const QString &found, const QString &branch) {
    return {QStringLiteral("Branch = ") + branch, found == branch,
            found.isEmpty() ? QStringLiteral("(tidak terdeteksi)") : QStringLiteral("HEAD di \"%1\"").arg(found)};
}

PreflightResult cleanCheck(const ExecResult &r) {
    const QString out = r.stdOut.trimmed();
    if (out.isEmpty()) return {QStringLiteral("Working tree bersih"), true, QStringLiteral("Tidak ada perubahan lokal")};
    return {QStringLiteral("Working tree bersih"), false, QString::number(out.split(u'\n').size()) + QStringLiteral(" file berubah di server")};
}

PreflightResult envCheck(const ExecResult &r, const QString &envPath) {
    const bool ok = r.stdOut.trimmed() == u"OK";
    return {QStringLiteral("File .env ada"), ok, ok ? envPath : QStringLiteral("TIDAK ditemukan: ") + envPath};
}

PreflightResult diskCheck(const ExecResult &r) {
    const int used = diskPercent(r.stdOut);
    return {QStringLiteral("Disk space"), used < 90,
            used <= 0 ? QStringLiteral("(tidak terbaca)") : QStringLiteral("Terpakai %1%").arg(used)};
}

PreflightResult commandCheck(const QString &label, const ExecResult &r) {
    if (r.exitCode == 0) return {label, true, QStringLiteral("exit 0 ✓")};
    QString text = r.stdOut;
    if (!r.stdErr.isEmpty()) text += u'\n' + r.stdErr;
    return {label, false, QStringLiteral("exit %1: ").arg(r.exitCode) + firstLine(text.trimmed())};
}

PreflightResult originCheck(const ExecResult &r, const QString &linkedRepo) {
    const QString path = repoPathFromUrl(r.stdOut.trimmed());
    const QString label = QStringLiteral("Git remote = ") + linkedRepo;
    if (path.isEmpty()) return {label, false, QStringLiteral("origin tidak ada di server")};
    if (path.compare(linkedRepo, Qt::CaseInsensitive) == 0) return {label, true, QStringLiteral("origin → ") + path};
    return {label, false, QStringLiteral("origin → ") + path + QStringLiteral(" (BEDA dari yang di-link!)")};
}

PreflightResult healthCheck(const QString &url, const ExecResult *r) {
    const QString target = url.trimmed();
    if (target.isEmpty() || !r) return {QStringLiteral("Health check"), true, QStringLiteral("(URL kosong, dilewati)")};
    const QString code = r->stdOut.trimmed();
    const bool ok = code.startsWith(u'2') || code.startsWith(u'3');
    return {QStringLiteral("Health check"), ok, QStringLiteral("HTTP ") + code + QStringLiteral(" · ") + target};
}

} // namespace DeployRemoteText
