#include "domain/services/notes/note_templates.h"

#include <optional>

namespace {
NoteBlock templateBlock(BlockType type, const QString &content = {}, std::optional<QString> calloutIcon = std::nullopt) {
    NoteBlock b;
    b.id = newNoteId();
    b.type = type;
    b.content = content;
    b.calloutIcon = std::move(calloutIcon);
    return b;
}
} // namespace

namespace NoteTemplates {
NoteTemplate build(const QString &key) {
    using T = BlockType;
    if (key == QLatin1String("notulen"))
        return {QStringLiteral("Notulen Rapat"),
                QStringLiteral("📝"),
                {templateBlock(T::h1, QStringLiteral("Notulen Rapat")),
                 templateBlock(T::callout, QStringLiteral("Tanggal: \nWaktu: \nPeserta: "), QStringLiteral("\U0001F5D3\uFE0F")),
                 templateBlock(T::h2, QStringLiteral("Agenda")), templateBlock(T::bullet), templateBlock(T::bullet),
                 templateBlock(T::h2, QStringLiteral("Keputusan")), templateBlock(T::bullet),
                 templateBlock(T::h2, QStringLiteral("Action Items")), templateBlock(T::todo), templateBlock(T::todo)}};
    if (key == QLatin1String("standup"))
        return {QStringLiteral("Daily Standup"),
                QStringLiteral("\u2600\uFE0F"),
                {templateBlock(T::h2, QStringLiteral("Kemarin")), templateBlock(T::bullet),
                 templateBlock(T::h2, QStringLiteral("Hari ini")), templateBlock(T::bullet),
                 templateBlock(T::h2, QStringLiteral("Blocker")), templateBlock(T::bullet)}};
    if (key == QLatin1String("prd"))
        return {QStringLiteral("PRD"),
                QStringLiteral("📋"),
                {templateBlock(T::h1, QStringLiteral("PRD: ")), templateBlock(T::h2, QStringLiteral("Problem")),
                 templateBlock(T::paragraph), templateBlock(T::h2, QStringLiteral("Goals")), templateBlock(T::paragraph),
                 templateBlock(T::h2, QStringLiteral("Non-Goals")), templateBlock(T::paragraph),
                 templateBlock(T::h2, QStringLiteral("Requirements")), templateBlock(T::paragraph),
                 templateBlock(T::h2, QStringLiteral("Timeline")), templateBlock(T::paragraph)}};
    return {QString(), QStringLiteral("📄"), {templateBlock(T::paragraph)}};
}
} // namespace NoteTemplates
