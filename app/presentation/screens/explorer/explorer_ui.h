#pragma once
// Small building blocks of the database explorer's views: its fixed texts in the running
// language, popup menus at the pointer, bottom sheets of choices and rows of controls that may
// be cut at the left.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <functional>

#include "core/theme/accent_colors.h"
#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QMenu;
class QVBoxLayout;
class QHBoxLayout;

namespace ExplorerUi {

// The explorer's fixed colours are the shared accents.
using namespace AccentColors;

// A fixed text of the explorer in the running language ("id" or "en").
QString localized(const QString &indonesian, const QString &english);

// A colour counts as red for menu labels when its red channel is above 200 and its green
// and blue channels are below 120.
bool isStrongRed(const QColor &color);

// A row of controls that may be narrower than its content: what does not fit is cut at the
// left, the controls stay at the right.
QHBoxLayout *clippedRow(QWidget *parent, QWidget **holder);

// One popup entry. An empty key is a divider.
struct MenuEntry {
    QString key;
    QString label;
    QColor color;     // the label's colour; invalid: normal text
    QString icon;     // optional leading icon
    QColor iconColor; // invalid: the label's colour
    QString hint;     // right-aligned hint text
    QString subtitle; // a second, smaller line
    bool enabled = true;
    int height = 28;
    static MenuEntry divider() { return {}; }
};
// An entry made the way the table menus make theirs: the label takes the colour only when
// it is a strong red.
MenuEntry popupItem(const QString &key, const QString &label, const QColor &color);

// Opens a popup at `globalPos` and calls `onChoice` with the chosen key once it has closed;
// dismissing calls nothing. The menu (object name `objectName`) deletes itself afterwards.
QMenu *popupMenu(QWidget *parent, const QPoint &globalPos, const QList<MenuEntry> &entries,
                 std::function<void(const QString &)> onChoice, const QString &objectName, int minimumWidth = 0, int radius = 10);

// One bottom-sheet entry. An empty key is a divider.
struct SheetEntry {
    QString key;
    QString icon;
    QColor iconColor;
    QString title;
    QString subtitle;
    QColor titleColor; // invalid: normal text
    int titleWeight = 400;
    QColor subtitleColor; // invalid: variant text
    static SheetEntry divider() { return {}; }
};

// A modal sheet at the bottom of the window: drag handle, header, entries. Choosing an entry
// closes the sheet first and then calls onChoice.
class Sheet : public OverlayPanel {
    Q_OBJECT
public:
    Sheet(QWidget *host, const QString &icon, const QString &title, const QList<SheetEntry> &entries,
          std::function<void(const QString &)> onChoice);
    // Chooses an entry as a tap would (tests and keyboard).
    void choose(const QString &key);
    QStringList keys() const;

private:
    std::function<void(const QString &)> m_onChoice;
    QStringList m_keys;
};

} // namespace ExplorerUi
