#pragma once
// The entry screen of the five games: a pinned collapsing header and one card per game; a tap
// pushes the game as a page above the hub. The hub holds no state and reads and writes no
// preference (the games keep their own results), so nothing on it changes when a game closes.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "presentation/widgets/kit/tap_row.h"

class QLabel;
class QPushButton;
class QScrollArea;

// One card's content; texts of the string table are looked up when the card is built.
struct _GameCardContent {
    QString emoji;
    QString title;
    QString subtitle;
    QColor accent;
    QString description;
    QStringList chips;
    std::function<QWidget *()> open;
};

// The five cards in order, in the language in force.
QList<_GameCardContent> gamesHubCards();

// A game's card: one tap target with an ink ripple, tinted with its accent.
class _GameCard : public Kit::TapRow {
public:
    _GameCard(const _GameCardContent &card, std::function<void()> onTap, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    // The texts the card shows, top to bottom (tests).
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_title;
    QColor m_accent;
    QVariantAnimation m_ripple;
    QPointF m_rippleAt;
};

// The header: 160 px expanded, down to 56 as the list scrolls, pinned above it.
class GamesHubHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpanded = 160;
    static constexpr int kCollapsed = 56;
    explicit GamesHubHeader(QWidget *parent = nullptr);
    // Shrinks by the list's scroll offset, never below the collapsed height.
    void setScrollOffset(int offset);
    QPushButton *backButton() const { return m_back; }
    QString tagline() const;

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QPushButton *m_back;
    QWidget *m_block;   // the emoji square, title and tagline at the bottom left
    QLabel *m_tagline;
    QLabel *m_barTitle; // the title beside the arrow once collapsed
};

class GamesHubScreen : public QWidget {
    Q_OBJECT
public:
    explicit GamesHubScreen(QWidget *parent = nullptr);

    QList<_GameCard *> cards() const { return m_cards; }
    GamesHubHeader *header() const { return m_header; }
    QScrollArea *list() const { return m_scroll; }

signals:
    // The back control: the hub's page closes when it was pushed; nothing happens in the shell.
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    GamesHubHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<_GameCard *> m_cards;
    bool m_shownDark = false;
};
