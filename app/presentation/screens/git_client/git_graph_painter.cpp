#include "presentation/screens/git_client/git_graph_painter.h"

#include <QPainter>
#include <QPainterPath>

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
        for (const QString &parent : commits[i].parents) {
            const auto it = m_rowOfHash->constFind(parent);
            if (it == m_rowOfHash->constEnd()) continue;
            const int b = it.value();
            if (nodeCentre(b, 0).y() < top) continue;
            const int l = commits[b].lane;
            QColor color = GitPalette::lane(std::max(a, l));
            color.setAlphaF(0.92);
            p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF end = nodeCentre(b, l);
            QPainterPath path(start);
            if (l == a) {
                path.lineTo(end);
            } else {
                const qreal x2 = end.x();
                const qreal y1 = start.y() + m_rowHeight;
                path.cubicTo(QPointF(start.x(), start.y() + m_rowHeight * 0.62), QPointF(x2, start.y() + m_rowHeight * 0.38),
                             QPointF(x2, y1));
                if (y1 < end.y()) path.lineTo(end);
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
