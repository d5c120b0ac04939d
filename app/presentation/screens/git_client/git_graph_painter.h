#pragma once
// The painting of the commit graph column: lanes, edges and dots of the graph rows, the rows
// laid 46 high from the top. Lane L's centre is at x = laneWidth·L + leftOffset + laneWidth/2,
// row R's at y = rowHeight·R + rowHeight/2.
//
// Edges first (2.2 wide, round caps and joins, anti-aliased), from each row to each loaded
// parent, in the palette colour of the larger of the two lanes at 0.92 opacity, along
// GitParse::edgeRoute: straight within a lane, a cubic curve where it changes lane within one
// row (control points 0.62 and 0.38 of a row below the start). Then the dots:
// the uncommitted row a ring (r 5.5) with a small centre (r 1.6); any other row an optional
// selection halo (r 9, 0.22), a disc of the background (r 7 for HEAD, else 6), the lane disc
// (r 5), a ring (r 7) for HEAD, and a white centre (r 2, 0.9).
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/services/git/git_types.h"

class QPainter;

class GitGraphPainter {
public:
    GitGraphPainter() = default;
    // commitsVersion tells one filling of the list from the next (GitClientScreenState::commitsVersion):
    // the list and its version together are "the list object".
    GitGraphPainter(const QList<Commit> *commits, quint64 commitsVersion, const QMap<QString, int> *rowOfHash,
                    std::optional<QString> selectedHash, QString headHash, QColor background, qreal rowHeight = 46,
                    qreal laneWidth = 16, qreal leftOffset = 14);

    void paint(QPainter &painter, const QSizeF &size) const;
    // Only what crosses `exposed` (a paint event's area): a tall column repaints a viewport's worth.
    void paint(QPainter &painter, const QSizeF &size, const QRectF &exposed) const;
    // True unless the commit list is the same object (and version) and the selected hash, the head hash and
    // the background are equal.
    bool shouldRepaint(const GitGraphPainter &previous) const;

    QPointF nodeCentre(int row, int lane) const;
    // The column width the graph view gives the painting: (laneCount + 1) · laneWidth + 28.
    static int columnWidth(int laneCount, int laneWidth = 16) { return (laneCount + 1) * laneWidth + 28; }

private:
    const QList<Commit> *m_commits = nullptr;
    quint64 m_version = 0;
    const QMap<QString, int> *m_rowOfHash = nullptr;
    std::optional<QString> m_selected;
    QString m_head;
    QColor m_background;
    qreal m_rowHeight = 46, m_laneWidth = 16, m_leftOffset = 14;
};

// A widget that shows one painter and repaints by its rule.
class GitGraphCanvas : public QWidget {
public:
    explicit GitGraphCanvas(QWidget *parent = nullptr) : QWidget(parent) {}
    void setPainter(const GitGraphPainter &painter);
    int repaintCount() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GitGraphPainter m_painter;
    bool m_hasPainter = false;
    int m_repaints = 0;
};
