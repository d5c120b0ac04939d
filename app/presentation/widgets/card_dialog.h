#pragma once
// A centred card over the dimmed window: a title row, content that scrolls when the window is
// short of room, and a row of actions. A tap outside it or Escape dismisses it unless it is made
// non-dismissible (ModalOverlay::setDismissible); Enter presses the action at the right. The
// dialogs of the explorer and of the import and export tools are built on it.
#include <QColor>
#include <QString>
#include <functional>

#include "presentation/widgets/modal_overlay.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class CardDialog : public ModalOverlay {
    Q_OBJECT
public:
    CardDialog(QWidget *host, int width, const QString &objectName);
    // Title row: the icon and the title in the colour (normal text when invalid).
    QHBoxLayout *setTitle(const QString &icon, const QString &title, const QColor &color = QColor());
    QVBoxLayout *content() const { return m_content; }
    QHBoxLayout *actions() const { return m_actions; }
    // Fraction of the window height the card may take at most (it scrolls inside).
    void setHeightFraction(qreal f) { m_heightFraction = f; }
    void setFixedHeightFraction(qreal f) { m_fixedHeightFraction = f; }
    // One height for every content (up to the height fraction of the window): a wizard's
    // steps then keep the card, and its buttons, in place.
    void setSteadyHeight(int pixels) { m_steadyHeight = pixels; }
    void setWidthRule(std::function<int(int)> rule) { m_widthRule = std::move(rule); }
    // A box tinted with the colour holding `text` (and optionally an icon).
    QLabel *addTintedBox(const QString &text, const QColor &color, const QString &icon = QString());

protected:
    QRect panelGeometry(const QRect &area) const override;
    // The button marked default, else the right-most shown, enabled button of the actions row
    // (the card's confirming action).
    QPushButton *defaultButton() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_card;
    QWidget *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_outer;
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
    int m_width;
    qreal m_heightFraction = 0.9;
    qreal m_fixedHeightFraction = 0;
    int m_steadyHeight = 0;
    std::function<int(int)> m_widthRule;
};
