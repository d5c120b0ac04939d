#pragma once
// A right-aligned row of buttons for a bar that may be narrower than all of them: the buttons
// that do not fit leave the row for a "more" menu at its end, so none is cut or squeezed.
#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QPushButton;

class ExplorerOverflowRow : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerOverflowRow(QWidget *parent = nullptr);

    void addButton(QAbstractButton *button);
    // Whether the button belongs in the bar at all (its own visibility is the row's to set).
    void setWanted(QAbstractButton *button, bool wanted);
    // The wanted buttons the width leaves for the menu, in order.
    QList<QAbstractButton *> overflowed() const { return m_overflowed; }
    QPushButton *moreButton() const { return m_more; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void showMenu();

    QList<QAbstractButton *> m_buttons;
    QHash<QAbstractButton *, bool> m_wanted;
    QList<QAbstractButton *> m_overflowed;
    QPushButton *m_more = nullptr;
};
