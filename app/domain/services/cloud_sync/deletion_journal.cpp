#include "domain/services/cloud_sync/deletion_journal.h"

#include "core/utils/json.h"

QList<SyncDeletion> parseDeletionJournal(const QString &text) {
    QList<SyncDeletion> out;
    const Json doc = Json::parse(text.toStdString(), nullptr, false);
    if (!doc.is_array()) return out;
    for (const Json &e : doc) {
        if (!e.is_object()) continue;
        const auto type = e.find("type");
        const auto id = e.find("id");
        const auto at = e.find("removedAt");
        if (type == e.end() || !type->is_string() || id == e.end() || !id->is_string() || at == e.end() || !at->is_number_integer())
            continue;
        // An unsigned number beyond 64 signed bits is not a time.
        if (at->is_number_unsigned() && at->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) continue;
        const auto sent = e.find("sent");
        out.append({QString::fromStdString(type->get<std::string>()), QString::fromStdString(id->get<std::string>()), at->get<qint64>(),
                    sent != e.end() && sent->is_boolean() && sent->get<bool>()});
    }
    return out;
}

QString deletionJournalText(const QList<SyncDeletion> &list) {
    Json doc = Json::array();
    for (const auto &d : list) doc.push_back({{"type", d.type}, {"id", d.id}, {"removedAt", d.removedAt}, {"sent", d.sent}});
    return QString::fromStdString(doc.dump());
}
