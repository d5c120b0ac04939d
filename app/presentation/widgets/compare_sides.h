#pragma once

// What the schema and data compare screens share: a source and a target side, each a
// connection and one of its databases, chosen through searchable dropdowns.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/widgets/kit/label.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class SessionPool;
class _SearchableDropdown;

struct CompareSide {
    std::optional<ConnectionProfile> profile;
    std::optional<QString> db;
    QStringList dbList;
    quint64 generation = 0; // bumped with the connection: a database listing applies only with its own
};

namespace CompareSides {

// Back, the emblem and the title; the caller adds its actions, then `finishTitleBar`.
QHBoxLayout *startTitleBar(QWidget *bar, const QString &backName, std::function<void()> onBack, QWidget *emblem,
                           const QString &title);
// The spinner (returned through `spinner`) and the Compare button.
QPushButton *finishTitleBar(QHBoxLayout *row, QWidget *bar, const QColor &accent, const QString &icon, const QString &objectName,
                            QWidget **spinner);

// The dot and "Source" or "Target" above a side's dropdowns.
QHBoxLayout *sideHeading(QWidget *parent, bool isSource, const QColor &color);

// Every profile but those holding only SSH settings, in the store's order.
QList<ConnectionProfile> offeredProfiles(const QList<ConnectionProfile> &profiles);
// The alias, or the host when the alias is empty.
QString connectionLabel(const ConnectionProfile &profile);

// The saved connections on offer, with the side's one shown as chosen.
void offerConnections(_SearchableDropdown *dropdown, const QList<ConnectionProfile> &offered,
                      const std::optional<ConnectionProfile> &chosen, std::function<void(const ConnectionProfile &)> choose);
// Plain names on offer (databases, tables); hidden while there are none.
void offerNames(_SearchableDropdown *dropdown, const QStringList &names, const std::optional<QString> &chosen,
                std::function<void(const QString &)> choose);

// Lists the databases of `profile` into the side `sideOf` gives; a single one is chosen at
// once. A listing that arrives after the owner closed, or after the side changed its
// connection, is dropped. A failure shows `errorPrefix` and the server's message.
void loadDatabases(QWidget *owner, SessionPool *pool, const ConnectionProfile &profile, std::function<CompareSide &()> sideOf,
                   const QString &errorPrefix, std::function<void()> applied);

// The body's states (choose, comparing, error, empty): items centred in the page.
QWidget *centredColumn(QWidget *parent, const QList<QWidget *> &items);
QLabel *centredLine(const QString &text, const QColor &color, Kit::TextSize size, int weight);

} // namespace CompareSides
