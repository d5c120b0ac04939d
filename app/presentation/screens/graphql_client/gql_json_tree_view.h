#pragma once
// The GraphQL client's response tree: GqlJsonTreeNode's rows painted, only those in view.
// A container row: an arrow (down while open), the member name in double quotes and ": ", the
// preview ("{ N fields }", a size smaller), cut to one line, then a copy control 4 px after the
// text; a click on the row toggles it, on the copy control copies the value as two-space JSON
// ("Copied node" for 900 ms) and leaves it as it is. A leaf: the member name and the value,
// wrapped over as many lines as it needs (row heights follow, measured from the monospace
// advance, so a row's height costs no text layout). Children sit 16 px right of their parent,
// the whole tree 12 px from the edges. Colours: the two sets of the GraphQL tools.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QList>
#include <QVector>

#include "presentation/screens/graphql_client/gql_json_tree_node.h"

class GqlJsonTreeView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Colors {
        QColor key, text, number, boolean, null, muted;
    };
    static Colors colorsFor(bool dark);

    explicit GqlJsonTreeView(QWidget *parent = nullptr);

    // A new value: every node starts again.
    void setData(Json value);
    void setDark(bool dark);
    GqlJsonTreeNode &model() { return m_model; }
    const QList<jsonview::Row> &rows() const { return m_rows; }
    QRect rowRect(int row) const;
    QRect copyControl(int row) const;
    void toggleRow(int row);
    void copyRow(int row);

Q_SIGNALS:
    void copied(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void rebuildRows();
    void relayout();
    int rowAt(int y) const;
    int textLeft(int row) const;
    QString labelOf(int row) const;
    int lineCount(int row, int width) const;

    GqlJsonTreeNode m_model;
    QList<jsonview::Row> m_rows;
    QVector<int> m_tops;
    Colors m_colors;
    QFont m_font, m_small, m_bold;
    qreal m_advance = 7;
    int m_line = 17;
};
