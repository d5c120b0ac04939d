#pragma once
// Small building blocks of the database explorer's views: pill buttons, labels, badges,
// popup menus at the pointer, bottom sheets and the dialog frame.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <functional>

#include "core/theme/accent_colors.h"
#include "presentation/widgets/modal_overlay.h"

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

// A compact pill: icon (optional) and label in the colour on a tint of it with a border.
// tint/border are the opacities of the fill and the outline (12 %/30 % for the explorer's
// mini actions, 10 %/35 % for the bulk buttons).
QPushButton *pill(const QColor &color, const QString &icon, const QString &text, qreal tint = 0.12, qreal border = 0.30,
                  QWidget *parent = nullptr);
// A filled button in the colour (black text on amber, white on anything else).
QPushButton *filledButton(const QColor &color, const QString &icon, const QString &text, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);
// A flat icon button with a tooltip.
QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip, int size = 18,
                        QWidget *parent = nullptr);
void setButtonIcon(QPushButton *button, const QString &icon, const QColor &color, int size = 16);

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
class Sheet : public ModalOverlay {
    Q_OBJECT
public:
    Sheet(QWidget *host, const QString &icon, const QString &title, const QList<SheetEntry> &entries,
          std::function<void(const QString &)> onChoice);
    // Chooses an entry as a tap would (tests and keyboard).
    void choose(const QString &key);
    QStringList keys() const;

protected:
    QRect panelGeometry(const QRect &area) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void(const QString &)> m_onChoice;
    QStringList m_keys;
};

// A centred dialog card: a title row, content and a row of actions. Clicking outside or
// Escape dismisses it unless it is made non-dismissible.
class Dialog : public ModalOverlay {
    Q_OBJECT
public:
    Dialog(QWidget *host, int width, const QString &objectName);
    // Title row: the icon and the title in the colour (normal text when invalid).
    QHBoxLayout *setTitle(const QString &icon, const QString &title, const QColor &color = QColor());
    QVBoxLayout *content() const { return m_content; }
    QHBoxLayout *actions() const { return m_actions; }
    void setDismissible(bool on) { m_dismissible = on; }
    // Fraction of the window height the card may take at most (it scrolls inside).
    void setHeightFraction(qreal f) { m_heightFraction = f; }
    void setFixedHeightFraction(qreal f) { m_fixedHeightFraction = f; }
    void setWidthRule(std::function<int(int)> rule) { m_widthRule = std::move(rule); }
    // A box tinted with the colour holding `text` (and optionally an icon).
    QLabel *addTintedBox(const QString &text, const QColor &color, const QString &icon = QString());

protected:
    QRect panelGeometry(const QRect &area) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_card;
    QWidget *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_outer;
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
    int m_width;
    bool m_dismissible = true;
    qreal m_heightFraction = 0.9;
    qreal m_fixedHeightFraction = 0;
    std::function<int(int)> m_widthRule;
};

} // namespace ExplorerUi
