#include "domain/services/deploy/deploy_console_text.h"

#include <QRegularExpression>
#include <cmath>

namespace DeployConsoleText {

QString stripSgr(const QString &line) {
    static const QRegularExpression sgr(QStringLiteral("\\x1b\\[[0-9;]*m"));
    QString out = line;
    // "\x1b[\x1b[0mm" leaves a new sequence behind once the inner one goes.
    while (out.contains(QChar(0x1b))) {
        const qsizetype before = out.size();
        out.remove(sgr);
        if (out.size() == before) break;
    }
    return out;
}

QStringList chunkLines(const QString &chunk) {
    QStringList out;
    for (const QString &piece : chunk.split(u'\n')) {
        if (piece.trimmed().isEmpty()) continue;
        const QString clean = stripSgr(piece);
        if (clean.trimmed().isEmpty()) continue;
        out << clean;
    }
    return out;
}

QColor logColor(const QString &line) {
    static const QColor red(0xFF, 0x7B, 0x72), green(0x7E, 0xE7, 0x87), amber(0xE3, 0xB3, 0x41), blue(0x79, 0xC0, 0xFF),
        grey(0xC9, 0xD1, 0xD9);
    const QString lower = line.toLower();
    if (line.contains(QStringLiteral("❌")) || line.contains(QStringLiteral("✗")) || lower.contains(QStringLiteral("error")) ||
        lower.contains(QStringLiteral("fail")))
        return red;
    if (line.contains(QStringLiteral("✅")) || line.contains(QStringLiteral("✓")) || line.contains(QStringLiteral("🎉"))) return green;
    if (line.contains(QStringLiteral("\u26A0\uFE0F"))) return amber;
    qsizetype start = 0;
    while (start < line.size() && line[start] == u'\n') ++start;
    if (QStringView(line).mid(start).startsWith(QStringLiteral("\u25B6\uFE0E"))) return blue;
    if (line.contains(QStringLiteral("🚀")) || line.contains(QStringLiteral("━"))) return blue;
    return grey;
}

namespace {
QString deployTwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
} // namespace

QString fmtTime(const QDateTime &time) {
    const QDateTime t = time.toLocalTime();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(t.date().day())
        .arg(t.date().month())
        .arg(t.date().year())
        .arg(deployTwoDigits(t.time().hour()), deployTwoDigits(t.time().minute()));
}

QString fmtShortTime(const QDateTime &time) {
    const QDateTime t = time.toLocalTime();
    return QStringLiteral("%1/%2 %3:%4").arg(t.date().day()).arg(t.date().month()).arg(deployTwoDigits(t.time().hour()), deployTwoDigits(t.time().minute()));
}

QString fmtDuration(qint64 ms) {
    if (ms < 1000) return QString::number(ms) + QStringLiteral("ms");
    const double seconds = double(ms) / 1000.0;
    if (seconds < 60) return QString::number(seconds, 'f', 1) + QStringLiteral("s");
    const qint64 minutes = qint64(seconds / 60);
    const double rest = std::round(seconds - double(minutes) * 60); // half away from zero
    return QString::number(minutes) + QStringLiteral("m ") + QString::number(qint64(rest)) + QStringLiteral("s");
}

QString mask(const QString &value) {
    if (value.isEmpty()) return {};
    const QString bullets(6, QChar(0x2022));
    return value.size() <= 4 ? bullets : bullets + value.right(2);
}

QString aiDiffPrompt(const QString &branch, const QString &incoming) {
    return QStringList{
        QStringLiteral("Kamu asisten DevOps. Di bawah ini perubahan yang AKAN di-deploy ke production (output git log & diff --stat dari HEAD ke origin/") +
            branch + QStringLiteral(")."),
        QString(),
        QStringLiteral("Tugas: balas dalam Bahasa Indonesia, ringkas (maks ~12 baris):"),
        QStringLiteral("1. **Ringkasan**: apa yang berubah (1-3 kalimat)."),
        QStringLiteral("2. **Risiko**: tingkat risiko (Rendah/Sedang/Tinggi) + alasan."),
        QStringLiteral("3. **Perlu perhatian**: tandai bila ada — migration DB, perubahan .env/config, dependency baru "
                       "(package.json/composer.json/requirements), perubahan skema, atau file infra (Dockerfile/nginx)."),
        QString(),
        QStringLiteral("Data:"),
        incoming,
    }
        .join(u'\n');
}

} // namespace DeployConsoleText
