#pragma once
// The explorer's navigation column: the connection, the schema filter and a tree of the
// schemas with their tables, views, routines, events, triggers and saved queries, loaded
// when a node opens and cached per schema. The tree is painted row by row from the
// explorer's state, so large schemas cost nothing while collapsed or scrolled away.
#include <QWidget>

#include "presentation/screens/explorer/explorer_row_view.h"

class ExplorerWorkspace;
class QLabel;
class QLineEdit;
class QTimer;

class ExplorerTree : public ExplorerRowView {
    Q_OBJECT
public:
    enum class Kind { schema, loading, category, table, object };
    enum class Part { none, row, chevron, add, more };
    struct Node {
        Kind kind = Kind::schema;
        QString schema;
        QString category;
        QString text;
        QString badge;
        QString detail; // table rows text
        int index = -1; // saved query or object position
    };

    explicit ExplorerTree(ExplorerWorkspace *screen, QWidget *parent);

    void rebuild();
    const QList<Node> &nodes() const { return m_nodes; }
    // Row of the first node matching; -1 when none.
    int find(Kind kind, const QString &schema, const QString &text = {}, const QString &category = {}) const;
    QRect partRect(int row, Part part) const;
    std::pair<int, Part> hit(const QPoint &viewportPos) const;
    // What a click, right click or long press on a part of a row does.
    void click(int row, Part part, const QPoint &globalPos);
    void secondaryClick(int row, const QPoint &globalPos);
    void longPress(int row, const QPoint &globalPos);

protected:
    int partAt(int row, const QPoint &viewportPos) const override;
    void clickPart(int row, int part, const QPoint &globalPos) override { click(row, Part(part), globalPos); }
    void secondaryClickRow(int row, const QPoint &globalPos) override { secondaryClick(row, globalPos); }
    void longPressRow(int row, const QPoint &globalPos) override { longPress(row, globalPos); }
    QString tooltipOf(int row, int part) const override;

private:
    friend class ExplorerTreeDelegate;
    class Model;
    bool isCreatable(const QString &category) const;

    ExplorerWorkspace *m_screen;
    Model *m_model;
    QList<Node> m_nodes;
    QTimer *m_spin;
};

class ExplorerSidebar : public QWidget {
    Q_OBJECT
public:
    ExplorerSidebar(ExplorerWorkspace *screen, QWidget *parent);

    void refresh();
    ExplorerTree *tree() const { return m_tree; }
    QLineEdit *filterField() const { return m_filter; }

private:
    ExplorerWorkspace *m_screen;
    QLabel *m_count;
    QLineEdit *m_filter;
    ExplorerTree *m_tree;
    QWidget *m_noMatch;
    QLabel *m_noMatchText;
};
