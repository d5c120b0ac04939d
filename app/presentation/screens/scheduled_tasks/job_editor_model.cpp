#include "presentation/screens/scheduled_tasks/job_editor_model.h"

#include <limits>

namespace job_editor {

std::optional<int> readInteger(const QString &text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    if (t.isEmpty()) return std::nullopt;
    int base = 10;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        base = 16;
        t.remove(0, 2);
        if (t.isEmpty()) return std::nullopt;
    }
    for (const QChar ch : t) {
        const bool digit = ch >= u'0' && ch <= u'9';
        const bool hex = (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (!digit && !(base == 16 && hex)) return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    const qlonglong signedValue = negative ? -value : value;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max()) return std::nullopt;
    return int(signedValue);
}

std::optional<QString> firstProblem(const Form &f) {
    if (f.name.trimmed().isEmpty()) return QStringLiteral("Nama job wajib diisi");
    if (readInteger(f.interval).value_or(0) <= 0) return QStringLiteral("Interval harus angka > 0");
    const bool needsConnection = f.type == ScheduledJobType::sqlQuery || f.type == ScheduledJobType::backupDb;
    if (needsConnection && f.connectionId.value_or(QString()).isEmpty()) return QStringLiteral("Pilih koneksi terlebih dahulu");
    if (f.type == ScheduledJobType::backupDb) {
        if (f.database.trimmed().isEmpty()) return QStringLiteral("Nama database wajib diisi");
        if (f.outputDir.value_or(QString()).isEmpty()) return QStringLiteral("Pilih folder output");
    } else if (f.payload.trimmed().isEmpty()) {
        return f.type == ScheduledJobType::sqlQuery ? QStringLiteral("SQL wajib diisi") : QStringLiteral("Perintah shell wajib diisi");
    }
    return std::nullopt;
}

ScheduledJob build(const Form &f, const std::optional<ScheduledJob> &edited, const QString &newId) {
    const bool backup = f.type == ScheduledJobType::backupDb;
    ScheduledJob j;
    j.id = edited ? edited->id : newId;
    j.name = f.name.trimmed();
    j.type = f.type;
    j.enabled = edited ? edited->enabled : true;
    if (f.type != ScheduledJobType::shellCommand) j.connectionId = f.connectionId;
    j.payload = backup ? QString() : f.payload.trimmed();
    j.intervalMinutes = readInteger(f.interval).value_or(0);
    if (backup) {
        j.database = f.database.trimmed();
        j.outputDir = f.outputDir;
    }
    j.retention = readInteger(f.retention).value_or(7);
    j.compress = backup && f.compress;
    if (edited) {
        j.lastRun = edited->lastRun;
        j.lastStatus = edited->lastStatus;
        j.lastMessage = edited->lastMessage;
    }
    return j;
}

} // namespace job_editor
