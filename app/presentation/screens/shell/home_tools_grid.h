#pragma once
// The grid of tool cards of the home pages, in the user's order ("home_tool_order"), with an
// edit mode in which the cards are dragged into a new order, and a door to menu management.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "presentation/screens/shell/tools_catalogue.h"

class QVBoxLayout;
class QPushButton;

// One tool card: glyph tile, title, subtitle and badge (compact: no subtitle).
class FeatureCard : public QWidget {
    Q_OBJECT
public:
    FeatureCard(const ToolDef &def, const QString &badge, bool compact, std::function<void()> onTap, QWidget *parent = nullptr);
    const QString &toolId() const { return m_def.id; }
    const QString &badge() const { return m_badge; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ToolDef m_def;
    QString m_badge;
    bool m_compact;
    std::function<void()> m_onTap;
};

class HomeToolsGrid : public QWidget {
    Q_OBJECT
public:
    // `onNavigate` is given on the desktop (cards of tools with a navigation entry switch to
    // it) and left empty on the narrow layout (every card opens its screen as a page).
    HomeToolsGrid(int maxColumns, QStringList excludedIds, std::function<void(int)> onNavigate = {}, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    const QStringList &order() const { return m_order; }
    // The ids of the cards shown now, in order.
    QStringList shownIds() const;
    int columns() const { return m_columns; }
    QList<FeatureCard *> cards() const;
    // The edit list's drop: moves the row at `from` to gap `to` and saves the order.
    void moveShown(int from, int to);
    // What a tap on the card of `id` does.
    void tapTool(const QString &id);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void loadOrder();
    void saveOrder();
    void rebuild();
    void layoutCards();
    QStringList orderedIds() const;

    int m_maxColumns;
    QStringList m_excluded;
    std::function<void(int)> m_onNavigate;
    bool m_editing = false;
    bool m_queued = false;
    QStringList m_order;
    int m_columns = 2;
    QWidget *m_controls = nullptr;
    QPushButton *m_editButton = nullptr;
    QWidget *m_body = nullptr;
    QList<QWidget *> m_items;
    int m_cardHeight = 56;
};
