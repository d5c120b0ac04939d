#pragma once
// A layout that places its items left to right at their preferred sizes and wraps them onto
// further rows, `spacing` apart both ways. It answers height-for-width, so the layout that
// holds it gives it the height of the rows it needs at the width it gets. Hidden widgets take
// no room. Rows start at the left edge unless centred.
#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    // Takes every item out; their widgets are hidden at once and deleted on a later turn (one of
    // them may be the button whose click asked for the new set).
    void clear();
    // Each row sits in the middle of the width (legends, tiles).
    void setCentered(bool centered);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    // All items in one row.
    QSize sizeHint() const override;
    // The widest item.
    QSize minimumSize() const override;

private:
    // Places the items inside `rect` (or only measures); answers the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    bool m_centered = false;
};
