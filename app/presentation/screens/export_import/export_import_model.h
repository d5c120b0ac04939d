#pragma once
// What the export and import screen counts and decides, without widgets: the pills of the
// current data card, the asynchronous counts behind some of them, the preview's creation line,
// the data a restore takes under the section chips, and the one-line failure texts.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "core/utils/json.h"

struct BackupStores;
class ConnectionProfile;
class Preferences;

namespace ExportImportModel {

// One count pill; no colour means the scheme's primary colour.
struct Pill {
    QString label;
    qint64 count = 0;
    std::optional<QColor> color;
};
using Pills = QList<Pill>;

// The store pills of the current data card, in the card's order, each kept by its show rule
// ("Saved Queries" is not among them: it comes from countSavedQueries).
Pills storePills(const BackupStores &stores);
// The "Saved Queries" pill of a count (none when the count is 0).
std::optional<Pill> savedQueriesPill(qint64 count);

// The lengths of the lists under each profile's "saved_queries_" + id object, added; a text
// that is not an object adds nothing, nor do its values that are not lists.
QFuture<qint64> countSavedQueries(const QList<ConnectionProfile> &profiles, Preferences &prefs);

// The length of the JSON list stored as text under the key, read in its owner's form (the
// protected entries are revealed first); 0 when missing, empty, not JSON, not a list or not
// revealable.
QFuture<qint64> lenStr(const QString &key);

// The second table's pills in order, with their counts (zeros included: the card drops them).
QFuture<Pills> countExtraStores(Preferences &prefs);

// "expimp_created" + " " + the "exportedAt" text with every "T" a blank, cut to 19 characters;
// none when "exportedAt" is not a text.
std::optional<QString> createdLine(const Json &backup);

// The nine selectable sections in the selection's order, with their chip labels.
const QList<std::pair<QString, QString>> &selectableSections();
// The backup without the selectable sections switched off; every other member stays.
Json restoreData(const Json &backup, const QList<std::pair<QString, bool>> &selection);

// The failure's own description: its message without the kind prefix the readers put before
// it ("FormatException: " and the like).
QString failureDescription(const QString &message);
// The operation's prefix text (a string key), a blank, and the description.
QString failureLine(const char *prefixKey, const QString &description);

} // namespace ExportImportModel
