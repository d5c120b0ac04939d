#pragma once
// The catalogue of 48 tool definitions that the home pages show as cards, the table from tool
// id to navigation index, the badge rules, the card order ("home_tool_order") and the grid's
// column rule. Colours marked "theme" in the catalogue are read from the current colour scheme.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The store figures the badges read, taken at the moment a card is drawn.
struct HomeCounts {
    int savedConnections = 0;
    int dbSessions = 0;
    int sshProfiles = 0; // saved connections that are "SSH Only" or tunnel through SSH
    int projects = 0;
    int pendingTasks = 0;
    int completedTasks = 0;
    int notes = 0;
    int snippets = 0;
    int vibeProfiles = 0;
    // From the application's stores (stores not built yet count nothing).
    static HomeCounts read();
};

struct ToolDef {
    QString id;
    QString icon;
    QString title;
    QString subtitle;
    QColor color;
    // The badge text for the current figures; empty for none.
    std::function<QString(const HomeCounts &)> badge;
    // The one custom action of the catalogue: the Settings card opens the settings sheet.
    bool opensSettings = false;
    // The tool needs macOS itself (its caches, sensors and fans); elsewhere its card says so.
    bool macOnly = false;
    QString badgeFor(const HomeCounts &c) const { return badge ? badge(c) : QString(); }
    // Whether the tool can do its work on the running system.
    bool worksHere() const;
};

namespace ToolsCatalogue {
inline const QString kOrderKey = QStringLiteral("home_tool_order");

// The 48 definitions in catalogue (default) order.
QList<ToolDef> all();
QStringList ids();
// The definition of an id; the first definition when the id has none.
ToolDef byIdOrFirst(const QString &id);
// The navigation index a tool id leads to on the desktop; 0 when it has none.
int navIndexFor(const QString &toolId);

// Badge rules.
QString connectionsBadge(const HomeCounts &c);
QString sshBadge(const HomeCounts &c);
QString projectsBadge(const HomeCounts &c);
QString notesBadge(const HomeCounts &c);
QString snippetsBadge(const HomeCounts &c);

// Stored ids that are catalogue ids (each once, in stored order), then the other catalogue ids.
QStringList mergeOrder(const QStringList &stored, const QStringList &catalogueIds);
// The ordered ids without the excluded ones and those the menu hides.
QStringList shownIds(const QStringList &ordered, const QStringList &excluded,
                     const std::function<bool(const QString &)> &visible);
// Moves the shown tool at `from` to drop position `to` (both among the shown tools, `to` a gap
// counted before the removal); ids that are not shown keep their places in the order.
QStringList reorder(const QStringList &ordered, const QStringList &shown, int from, int to);
// Columns for a most-columns value and the width: 2 up to a maximum of 2, else width / 160
// clamped to 2 .. maximum.
int responsiveCols(int maxColumns, qreal width);
// Width-to-height ratio of the static grid's cards.
qreal cardAspect(int columns);

// The ids the desktop home page and the narrow home tab leave out of their grids.
const QStringList &desktopExcluded();
const QStringList &narrowExcluded();
} // namespace ToolsCatalogue
