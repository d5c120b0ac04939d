#include "presentation/screens/git_client/git_graph_painter.h"

#include <QPainter>
#include <QPainterPath>

#include "domain/services/git/git_parse.h"

GitGraphPainter::GitGraphPainter(const QList<Commit> *commits, quint64 commitsVersion, const QMap<QString, int> *rowOfHash,
                                 std::optional<QString> selectedHash, QString headHash, QColor background, qreal rowHeight,
                                 qreal laneWidth, qreal leftOffset)
    : m_commits(commits), m_version(commitsVersion), m_rowOfHash(rowOfHash), m_selected(std::move(selectedHash)),
      m_head(std::move(headHash)), m_background(background), m_rowHeight(rowHeight), m_laneWidth(laneWidth),
      m_leftOffset(leftOffset) {}

QPointF GitGraphPainter::nodeCentre(int row, int lane) const {
    return {m_laneWidth * lane + m_leftOffset + m_laneWidth / 2, m_rowHeight * row + m_rowHeight / 2};
}

void GitGraphPainter::paint(QPainter &p, const QSizeF &size) const { paint(p, size, QRectF(QPointF(0, 0), size)); }

void GitGraphPainter::paint(QPainter &p, const QSizeF &, const QRectF &exposed) const {
    if (!m_commits || !m_rowOfHash) return;
    // A node's halo reaches 9 beyond its centre, an edge's pen 1.1 beyond its path.
    const qreal top = exposed.top() - 10, bottom = exposed.bottom() + 10;
    const QList<Commit> &commits = *m_commits;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < int(commits.size()); ++i) {
        const int a = commits[i].lane;
        const QPointF start = nodeCentre(i, a);
        if (start.y() > bottom) break; // parents lie further down
        for (int k = 0; k < int(commits[i].parents.size()); ++k) {
            const QList<GitParse::GraphPoint> route = GitParse::edgeRoute(commits, *m_rowOfHash, i, k);
            if (route.isEmpty()) continue;
            const int b = route.last().row;
            if (nodeCentre(b, 0).y() < top) continue;
            const int l = route.last().lane;
            QColor color = GitPalette::lane(std::max(a, l));
            color.setAlphaF(0.92);
            p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath path(start);
            for (int s = 1; s < int(route.size()); ++s) {
                const QPointF from = nodeCentre(route[s - 1].row, route[s - 1].lane);
                const QPointF to = nodeCentre(route[s].row, route[s].lane);
                if (route[s].lane == route[s - 1].lane) {
                    path.lineTo(to);
                } else {
                    // A change of lane takes one row.
                    const qreal h = to.y() - from.y();
                    path.cubicTo(QPointF(from.x(), from.y() + h * 0.62), QPointF(to.x(), from.y() + h * 0.38), to);
                }
            }
            p.drawPath(path);
        }
    }
    for (int i = 0; i < int(commits.size()); ++i) {
        const Commit &c = commits[i];
        const QPointF centre = nodeCentre(i, c.lane);
        if (centre.y() < top || centre.y() > bottom) continue;
        const QColor color = GitPalette::lane(c.lane);
        if (c.isWip) {
            p.setPen(QPen(color, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 5.5, 5.5);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(centre, 1.6, 1.6);
            continue;
        }
        const bool isHead = !m_head.isEmpty() && c.hash == m_head;
        p.setPen(Qt::NoPen);
        if (m_selected && *m_selected == c.hash) {
            QColor halo = color;
            halo.setAlphaF(0.22);
            p.setBrush(halo);
            p.drawEllipse(centre, 9, 9);
        }
        p.setBrush(m_background);
        p.drawEllipse(centre, isHead ? 7 : 6, isHead ? 7 : 6);
        p.setBrush(color);
        p.drawEllipse(centre, 5, 5);
        if (isHead) {
            p.setPen(QPen(color, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 7, 7);
            p.setPen(Qt::NoPen);
        }
        QColor white(Qt::white);
        white.setAlphaF(0.9);
        p.setBrush(white);
        p.drawEllipse(centre, 2, 2);
    }
    p.restore();
}

bool GitGraphPainter::shouldRepaint(const GitGraphPainter &previous) const {
    return m_commits != previous.m_commits || m_version != previous.m_version || m_selected != previous.m_selected ||
           m_head != previous.m_head || m_background != previous.m_background;
}

void GitGraphCanvas::setPainter(const GitGraphPainter &painter) {
    const bool repaint = !m_hasPainter || painter.shouldRepaint(m_painter);
    m_painter = painter;
    m_hasPainter = true;
    if (repaint) {
        ++m_repaints;
        update();
    }
}

void GitGraphCanvas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    m_painter.paint(p, size());
}
