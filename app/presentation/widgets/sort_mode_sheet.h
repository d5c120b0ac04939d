#pragma once
// The bottom sheet that picks how a saved-profile list is sorted: one tile per mode, the chosen
// one outlined and checked. The connections list and the SSH host list open it with their own
// texts.
#include <QFuture>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <utility>

class QWidget;
class OverlayPanel;

struct SortModeChoice {
    QString mode; // the tile's "mode" property
    QString icon;
    QString title;
    QString subtitle;
};

struct SortModeSheetSpec {
    QString objectName;
    QString title;
    QList<SortModeChoice> choices;
    std::function<QString()> current;
    std::function<QFuture<void>(const QString &mode)> choose;
    // A newly chosen tile moves to its look over 150 ms instead of at once.
    bool animateChoice = false;
};

OverlayPanel *showSortModeSheet(QWidget *host, SortModeSheetSpec spec);

// The tiles of a saved-profile list's three modes in order (manual, by name, by usage), named
// and drawn as SavedProfileListModel names them; each with its title and subtitle keys.
QList<SortModeChoice> savedProfileSortChoices(const std::array<std::pair<const char *, const char *>, 3> &keys);
// The sort button's icon for a mode's name.
QString savedProfileSortIcon(const QString &mode);
