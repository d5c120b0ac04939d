#pragma once
// The text form of cloud sync's deletion journal, a JSON list of
// {"type", "id", "removedAt" (milliseconds since the epoch), "sent"}. The journal lives in a
// preference entry every window writes, so the reader takes whatever it finds: an entry that is
// not such a map is skipped, a text that is not a list reads as empty. Never throws.
#include <QList>
#include <QString>

struct SyncDeletion {
    QString type;
    QString id;
    qint64 removedAt = 0;
    bool sent = false;
    bool operator==(const SyncDeletion &) const = default;
};

QList<SyncDeletion> parseDeletionJournal(const QString &text);
QString deletionJournalText(const QList<SyncDeletion> &list);
