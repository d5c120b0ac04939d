#pragma once
// The monitor's grid: cards in rows of 1, 2 or 3 columns by the width (below 480 one, below
// 900 two, else three), 12 pixels between cards and rows, every card
// (w − (columns − 1) × 12) / columns wide and each row as tall as its tallest card.
#include <QList>
#include <QWidget>

class SystemMonitorCardGrid : public QWidget {
public:
    explicit SystemMonitorCardGrid(QWidget *parent = nullptr);
    void addCard(QWidget *card);
    const QList<QWidget *> &cards() const { return m_cards; }
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Places the cards at `width` (or only measures); answers the height used.
    int arrange(int width, bool apply) const;
    QList<QWidget *> m_cards;
};
