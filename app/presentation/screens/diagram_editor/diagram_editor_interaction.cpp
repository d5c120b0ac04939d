#include "presentation/screens/diagram_editor/diagram_editor_interaction.h"

#include <QLineF>
#include <array>
#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/minimap_painter.h"

using diagram::Edge;
using diagram::Node;

namespace {

bool diagInteractionCall(const std::function<void()> &f) {
    if (f) f();
    return true;
}

double diagInteractionDist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

} // namespace

// ---- keys ----

std::optional<QPointF> DiagramEditorInteraction::_arrowNudge(int key) {
    switch (key) {
    case Qt::Key_Left: return QPointF(-1, 0);
    case Qt::Key_Right: return QPointF(1, 0);
    case Qt::Key_Up: return QPointF(0, -1);
    case Qt::Key_Down: return QPointF(0, 1);
    default: return std::nullopt;
    }
}

bool DiagramEditorInteraction::_onKey(const diagram::KeyPress &k) {
    if (k.key == Qt::Key_Space && !k.repeat && !k.searchFocused) {
        if (spaceHeld != k.down) s.viewUpdate([&] { spaceHeld = k.down; });
        return true;
    }
    const std::optional<QPointF> arrow = _arrowNudge(k.key);
    if (!k.down || (k.repeat && !arrow)) return false;
    const bool mod = k.modifiers.testFlag(Qt::ControlModifier);
    const bool shift = k.modifiers.testFlag(Qt::ShiftModifier);
    if (mod) {
        switch (k.key) {
        case Qt::Key_Z:
            shift ? s._redoAction() : s._undoAction();
            return true;
        case Qt::Key_Y: s._redoAction(); return true;
        case Qt::Key_C: return diagInteractionCall(hooks.copy);
        case Qt::Key_V: return diagInteractionCall(hooks.paste);
        case Qt::Key_X: return diagInteractionCall(hooks.cut);
        case Qt::Key_D: return diagInteractionCall(hooks.duplicate);
        case Qt::Key_A: return diagInteractionCall(hooks.selectAll);
        case Qt::Key_S: return diagInteractionCall(hooks.save);
        case Qt::Key_0: s._recenter(); return true;
        case Qt::Key_Equal:
        case Qt::Key_Plus: _zoomButton(kZoomStep); return true;
        case Qt::Key_Minus: _zoomButton(1 / kZoomStep); return true;
        case Qt::Key_G: s._autoLayout(shift); return true;
        default: break;
        }
    }
    if (k.key == Qt::Key_F2 || k.key == Qt::Key_Return || k.key == Qt::Key_Enter) {
        if (const Node *n = s._nodeById(s.primaryId)) {
            if (hooks.editLabel) hooks.editLabel(n->id);
            return true;
        }
        if (const Edge *e = _edgeById(s.selectedEdgeId)) {
            if (hooks.editEdgeLabel) hooks.editEdgeLabel(e->id);
            return true;
        }
    }
    if (k.key == Qt::Key_Escape) {
        s.viewUpdate([this] {
            if (s.connectMode) {
                s.connectMode = false;
                s.connectSourceId.reset();
            } else if (linkFrom) {
                linkFrom.reset();
                linkTo.reset();
            } else if (marquee) {
                marquee.reset();
                marqueeStart.reset();
            } else {
                s.selectedIds.clear();
                s.primaryId.reset();
                s.selectedEdgeId.reset();
            }
        });
        return true;
    }
    if (arrow && !s.selectedIds.isEmpty()) {
        const double step = shift ? s._snapStep() : 1;
        const qint64 now = s.platform().nowMs();
        if (!lastNudgeMs || now - *lastNudgeMs > kNudgeGroupMs) s._pushUndo();
        lastNudgeMs = now;
        const QPointF by = *arrow * step;
        s._mutate([&] {
            for (Node &n : s.doc.nodes)
                if (s.selectedIds.contains(n.id)) n.pos += by;
        });
        return true;
    }
    if ((k.key == Qt::Key_Delete || k.key == Qt::Key_Backspace) && (!s.selectedIds.isEmpty() || s.selectedEdgeId)) {
        _deleteSelected();
        return true;
    }
    return false;
}

void DiagramEditorInteraction::_deleteSelected() { s._deleteSelected(); }

Edge *DiagramEditorInteraction::_edgeById(const std::optional<QString> &id) {
    if (!id) return nullptr;
    for (Edge &e : s.doc.edges)
        if (e.id == *id) return &e;
    return nullptr;
}

// ---- zoom ----

QPointF DiagramEditorInteraction::viewCentre() const {
    const QSizeF v = viewOrFallback();
    return QPointF(v.width() / 2, v.height() / 2);
}

void DiagramEditorInteraction::_zoomAt(QPointF p, double factor) {
    const double next = std::clamp(s.zoom * factor, kMinZoom, kMaxZoom);
    if (next == s.zoom) return; // the point under p stays where it is
    const QPointF c = (p - s.pan) / s.zoom;
    s.viewUpdate([&] {
        s.pan = p - c * next;
        s.zoom = next;
    });
}

void DiagramEditorInteraction::_resetZoom() { _zoomAt(viewCentre(), 1 / s.zoom); }

// ---- hit tests ----

Node *DiagramEditorInteraction::_hitNodeNear(QPointF p) {
    for (qsizetype i = s.doc.nodes.size() - 1; i >= 0; --i) {
        Node &n = s.doc.nodes[i];
        const QRectF r = n.rect().adjusted(-kHoverMargin, -kHoverMargin, kHoverMargin, kHoverMargin);
        if (r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom()) return &n;
    }
    return nullptr;
}

int DiagramEditorInteraction::_hitHandle(QPointF p) {
    if (s.selectedIds.size() != 1) return -1;
    const Node *n = s._nodeById(s.primaryId);
    if (!n) return -1;
    const QList<QPointF> pts = diagram::Routing::_resizePts(n->rect());
    for (int i = 0; i < pts.size(); ++i)
        if (diagInteractionDist(pts[i], p) <= 9 / s.zoom) return i;
    return -1;
}

bool DiagramEditorInteraction::_hitSideHandle(const Node &node, QPointF p) const {
    const QList<QPointF> pts = diagram::Routing::_sideHandlePts(node.rect());
    return std::any_of(pts.begin(), pts.end(), [&](QPointF h) { return diagInteractionDist(h, p) <= 12 / s.zoom; });
}

std::optional<QPointF> DiagramEditorInteraction::_cardinalAnchor(const Node &node, QPointF p) {
    const QPointF c = node.center();
    const double rx = (p.x() - c.x()) / node.size.width();
    const double ry = (p.y() - c.y()) / node.size.height();
    if (std::abs(rx) < 0.22 && std::abs(ry) < 0.22) return std::nullopt;
    if (std::abs(rx) >= std::abs(ry)) return rx >= 0 ? QPointF(1.0, 0.5) : QPointF(0.0, 0.5);
    return ry >= 0 ? QPointF(0.5, 1.0) : QPointF(0.5, 0.0);
}

// ---- the drag gesture ----

void DiagramEditorInteraction::_onPanStart(const diagram::PanDetails &d) {
    const QPointF p = s._toCanvas(d.pos);
    panStart = d.pos;
    const double z = s.zoom;
    if (!s.connectMode) {
        Edge *e = _edgeById(s.selectedEdgeId);
        const Node *from = e ? s._nodeById(e->from) : nullptr;
        const Node *to = e ? s._nodeById(e->to) : nullptr;
        if (e && from && to) {
            const auto route = s._routePolyline(*e, *from, *to);
            const QString id = e->id;
            for (const bool start : {true, false}) {
                if (diagInteractionDist(start ? route.first() : route.last(), p) <= 11 / z) {
                    s._pushUndo();
                    endEdge = id;
                    endIsStart = start;
                    endPoint = p;
                    return;
                }
            }
            for (int i = 0; i < e->points.size(); ++i) {
                if (diagInteractionDist(e->points[i], p) <= 9 / z) {
                    s._pushUndo();
                    bendEdge = id;
                    bendIndex = i;
                    return;
                }
            }
            if (!e->orthogonal) {
                for (int k = 0; k + 1 < route.size(); ++k) {
                    if (diagInteractionDist((route[k] + route[k + 1]) / 2, p) <= 9 / z) {
                        s._pushUndo();
                        s.viewUpdate([&] {
                            if (Edge *live = _edgeById(id)) live->points.insert(std::min<qsizetype>(k, live->points.size()), p);
                        });
                        bendEdge = id;
                        bendIndex = k;
                        return;
                    }
                }
            } else if (_beginSegDrag(*e, *from, *to, p)) {
                return;
            }
        }
        const Node *side = s._nodeById(hoverNode);
        if (!side) side = s._nodeById(s.primaryId);
        if (side && _hitSideHandle(*side, p)) {
            const QString id = side->id;
            s.viewUpdate([&] {
                linkFrom = id;
                linkTo = p;
            });
            return;
        }
        const int h = _hitHandle(p);
        if (h >= 0) {
            s._pushUndo();
            resizeHandle = h;
            resizeStartRect = s._nodeById(s.primaryId)->rect();
            return;
        }
    }
    const Node *node = s._hitNode(p);
    if (s.connectMode || !node) {
        draggedNode.reset();
        if (!s.connectMode && !node && !spaceHeld && !d.touch) {
            const Qt::KeyboardModifiers m = s.platform().keyboardModifiers();
            marqueeAdditive = m.testFlag(Qt::ShiftModifier) || m.testFlag(Qt::ControlModifier);
            marqueeStart = p;
            s.viewUpdate([&] { marquee = QRectF(p, QSizeF(0, 0)); });
        }
        return;
    }
    const QString id = node->id;
    s._pushUndo();
    draggedNode = id;
    if (!s.selectedIds.contains(id)) {
        s.viewUpdate([&] {
            s.selectedIds = {id};
            s.primaryId = id;
            s.selectedEdgeId.reset();
        });
    }
}

void DiagramEditorInteraction::_onPanUpdate(const diagram::PanDetails &d) {
    const QPointF delta = d.pos - panStart;
    panStart = d.pos;
    const QPointF q = s._toCanvas(d.pos);
    if (endEdge) {
        const Node *under = s._hitNode(q);
        const std::optional<QString> hovered = under ? std::optional<QString>(under->id) : std::nullopt;
        s.viewUpdate([&] {
            endPoint = q;
            hoverNode = hovered;
        });
    } else if (segEdge) {
        Edge *e = _edgeById(segEdge);
        if (!e || segA < 0 || segB >= e->points.size()) return;
        const double v = segVertical ? q.x() : q.y();
        s.viewUpdate([&] {
            auto setFree = [&](int i) {
                QPointF &pt = e->points[i];
                pt = _mkOff(segVertical, v, _alongOf(pt, segVertical));
            };
            setFree(segA);
            setFree(segB);
            if (segC >= 0 && segC < e->points.size()) setFree(segC);
        });
    } else if (bendEdge) {
        Edge *e = _edgeById(bendEdge);
        if (!e || bendIndex < 0 || bendIndex >= e->points.size()) return;
        s.viewUpdate([&] { e->points[bendIndex] = q; });
    } else if (linkFrom) {
        s.viewUpdate([&] { linkTo = q; });
    } else if (marquee && marqueeStart) {
        s.viewUpdate([&] { marquee = QRectF(*marqueeStart, q).normalized(); });
    } else if (resizeHandle < 0 && !draggedNode) {
        s.viewUpdate([&] { s.pan += delta; });
    } else if (resizeHandle < 0) {
        s.viewUpdate([&] {
            for (Node &n : s.doc.nodes)
                if (s.selectedIds.contains(n.id)) n.pos += delta / s.zoom;
            _computeSnap();
        });
    } else if (Node *n = s._nodeById(s.primaryId)) {
        s.viewUpdate([&] { _applyResize(*n, delta / s.zoom); });
    }
}

void DiagramEditorInteraction::clearSegDrag() {
    segEdge.reset();
    segA = segB = segC = -1;
}

void DiagramEditorInteraction::_onPanEnd() {
    if (segEdge) {
        Edge *e = _edgeById(segEdge);
        const Node *from = e ? s._nodeById(e->from) : nullptr;
        const Node *to = e ? s._nodeById(e->to) : nullptr;
        s.viewUpdate([&] {
            if (e && from && to) {
                for (QPointF &pt : e->points) pt = QPointF(s._snap(pt.x()), s._snap(pt.y()));
                e->points = _bendsOf(s._routePolyline(*e, *from, *to));
            }
            clearSegDrag();
        });
        s._autosave();
    } else if (endEdge) {
        Edge *e = _edgeById(endEdge);
        const Node *target = endPoint ? s._hitNode(*endPoint) : nullptr;
        if (e && target && target->id != (endIsStart ? e->to : e->from)) {
            const std::optional<QPointF> anchor = _cardinalAnchor(*target, *endPoint);
            const QString id = target->id;
            s._mutate([&] {
                if (endIsStart) {
                    e->from = id;
                    e->sourceAnchor = anchor;
                } else {
                    e->to = id;
                    e->targetAnchor = anchor;
                }
            });
        }
        s.viewUpdate([&] {
            endEdge.reset();
            endPoint.reset();
        });
        s._autosave();
    } else if (bendEdge) {
        Edge *e = _edgeById(bendEdge);
        s.viewUpdate([&] {
            if (e && bendIndex >= 0 && bendIndex < e->points.size()) {
                QPointF &pt = e->points[bendIndex];
                pt = QPointF(s._snap(pt.x()), s._snap(pt.y()));
            }
            bendEdge.reset();
            bendIndex = -1;
        });
        s._autosave();
    } else if (linkFrom) {
        const Node *target = linkTo ? s._hitNode(*linkTo) : nullptr;
        if (target && target->id != *linkFrom) {
            const QString from = *linkFrom, to = target->id;
            s._pushUndo();
            s._mutate([&] { s.doc.edges.append(Edge(s._newId(QStringLiteral("e")), from, to)); });
        }
        s.viewUpdate([&] {
            linkFrom.reset();
            linkTo.reset();
        });
    } else if (marquee && marqueeStart) {
        const QRectF box = *marquee;
        s.viewUpdate([&] {
            if (!marqueeAdditive) s.selectedIds.clear();
            for (const Node &n : s.doc.nodes) {
                const QRectF r = n.rect();
                const bool overlaps = r.left() < box.right() && box.left() < r.right() && r.top() < box.bottom() && box.top() < r.bottom();
                if (overlaps && !s.selectedIds.contains(n.id)) s.selectedIds.append(n.id);
            }
            s.primaryId = s.selectedIds.isEmpty() ? std::nullopt : std::optional<QString>(s.selectedIds.last());
            s.selectedEdgeId.reset();
            marquee.reset();
            marqueeStart.reset();
            marqueeAdditive = false;
        });
    } else {
        bool saved = false;
        Node *resized = resizeHandle >= 0 ? s._nodeById(s.primaryId) : nullptr;
        s.viewUpdate([&] {
            const double step = s._snapStep();
            if (resized) {
                resized->pos = QPointF(s._snap(resized->pos.x()), s._snap(resized->pos.y()));
                resized->size = QSizeF(std::max(step, s._snap(resized->size.width())), std::max(step, s._snap(resized->size.height())));
                saved = true;
            }
            if (draggedNode) {
                for (Node &n : s.doc.nodes)
                    if (s.selectedIds.contains(n.id)) n.pos = QPointF(s._snap(n.pos.x()), s._snap(n.pos.y()));
                saved = true;
            }
            s.guides.clear();
            resizeHandle = -1;
            resizeStartRect.reset();
            draggedNode.reset();
        });
        if (saved) s._autosave();
    }
}

bool DiagramEditorInteraction::_beginSegDrag(Edge &edge, const Node &from, const Node &to, QPointF p) {
    const auto longEnough = [](QPointF a, QPointF b) { return QPointF::dotProduct(b - a, b - a) >= 4; };
    const auto route = s._routePolyline(edge, from, to);
    bool near = false;
    for (int i = 0; i + 1 < route.size() && !near; ++i)
        near = longEnough(route[i], route[i + 1]) && s._distToSegment(p, route[i], route[i + 1]) <= 8 / s.zoom;
    if (!near) return false;
    s._pushUndo();
    edge.points = _bendsOf(route);
    edge.mid.reset();
    const auto r2 = s._routePolyline(edge, from, to);
    int k = -1;
    double best = 0;
    for (int i = 0; i + 1 < r2.size(); ++i) {
        if (!longEnough(r2[i], r2[i + 1])) continue;
        const double dist = s._distToSegment(p, r2[i], r2[i + 1]);
        if (k < 0 || dist < best) {
            k = i;
            best = dist;
        }
    }
    if (k < 0) return true;
    const bool vertical = std::abs(r2[k].x() - r2[k + 1].x()) < 0.5;
    const int last = int(r2.size()) - 2;
    const double f = _freeOf(p, vertical);
    QList<QPointF> &pts = edge.points;
    if (k > 0 && k < last) {
        segA = k - 1;
        segB = k;
        segC = -1;
    } else if (k == 0) {
        const QPointF sPt = r2[0], b = r2[1];
        const double dir = _alongOf(sPt, vertical) <= _alongOf(b, vertical) ? 1 : -1;
        const double stub = _alongOf(sPt, vertical) + 20 * dir;
        const QPointF a = _mkOff(vertical, _freeOf(sPt, vertical), stub), m = _mkOff(vertical, f, stub),
                      n = _mkOff(vertical, f, _alongOf(b, vertical));
        if (pts.isEmpty()) pts.append(n);
        else pts[0] = n;
        pts.insert(0, m);
        pts.insert(0, a);
        segA = 1;
        segB = 2;
        segC = 0;
    } else {
        const QPointF ePt = r2.last(), b = r2[k];
        const double dir = _alongOf(ePt, vertical) <= _alongOf(b, vertical) ? 1 : -1;
        const double stub = _alongOf(ePt, vertical) + 20 * dir;
        const QPointF a = _mkOff(vertical, _freeOf(ePt, vertical), stub), m = _mkOff(vertical, f, stub),
                      n = _mkOff(vertical, f, _alongOf(b, vertical));
        if (pts.isEmpty()) pts.append(n);
        else pts.last() = n;
        pts.append(m);
        pts.append(a);
        const int count = int(pts.size());
        segA = count - 3;
        segB = count - 2;
        segC = count - 1;
    }
    const QString id = edge.id;
    s.viewUpdate([&] {
        segEdge = id;
        segVertical = vertical;
    });
    return true;
}

QList<QPointF> DiagramEditorInteraction::_bendsOf(const QList<QPointF> &route) {
    const QList<QPointF> r = diagram::Routing::_reduceCollinear(route);
    if (r.size() <= 2) return {};
    return r.mid(1, r.size() - 2);
}

void DiagramEditorInteraction::_onDoubleTapDown(QPointF viewPos) {
    const QPointF p = s._toCanvas(viewPos);
    if (const Node *n = s._hitNode(p)) {
        if (hooks.editLabel) hooks.editLabel(n->id);
        return;
    }
    if (Edge *e = _edgeById(s.selectedEdgeId)) {
        for (int i = 0; i < e->points.size(); ++i) {
            if (diagInteractionDist(e->points[i], p) < 10 / s.zoom) {
                const QString id = e->id;
                s._pushUndo();
                s._mutate([&] {
                    if (Edge *live = _edgeById(id)) live->points.removeAt(i);
                });
                return;
            }
        }
    }
    if (const auto edge = s._hitEdge(p); edge && hooks.editEdgeLabel) hooks.editEdgeLabel(*edge);
}

void DiagramEditorInteraction::onHover(QPointF viewPos) {
    const QPointF p = s._toCanvas(viewPos);
    const int handle = s.connectMode ? -1 : _hitHandle(p);
    const bool over = s._hitNode(p) != nullptr;
    std::optional<QString> near = hoverNode;
    if (!s.connectMode) {
        const Node *n = _hitNodeNear(p);
        near = n ? std::optional<QString>(n->id) : std::nullopt;
    }
    if (handle == hoverHandle && over == hoveringNode && near == hoverNode) return;
    s.viewUpdate([&] {
        hoverHandle = handle;
        hoveringNode = over;
        hoverNode = near;
    });
}

std::optional<std::pair<QPointF, QPointF>> DiagramEditorInteraction::endDragPreview() {
    const Edge *e = _edgeById(endEdge);
    if (!e || !endPoint) return std::nullopt;
    const Node *fixed = s._nodeById(endIsStart ? e->to : e->from);
    if (!fixed) return std::nullopt;
    QPointF b = *endPoint;
    if (const Node *under = s._hitNode(*endPoint); under && under->id != fixed->id) {
        const std::optional<QPointF> anchor = _cardinalAnchor(*under, *endPoint);
        b = anchor ? diagram::Routing::_anchorPt(*under, *anchor) : under->center();
    }
    return std::pair(diagram::Routing::_borderPoint(fixed->rect(), b), b);
}

void DiagramEditorInteraction::paletteDrop(QPointF viewPos, std::optional<diagram::Shape> shape, std::optional<QString> iconKey) {
    if (!s.viewSize) return;
    const QPointF c = s._toCanvas(viewPos);
    const QPointF at(s._snap(c.x()), s._snap(c.y()));
    if (iconKey) {
        if (hooks.addTechIcon) hooks.addTechIcon(*iconKey, at);
    } else if (shape && hooks.addShape) {
        hooks.addShape(*shape, at);
    }
}

// ---- snapping and resizing ----

void DiagramEditorInteraction::_computeSnap() {
    s.guides.clear();
    const Node *d = s._nodeById(draggedNode);
    if (!d) return;
    const double tolerance = 6 / s.zoom;
    double bestX = tolerance, bestY = tolerance;
    std::optional<double> shiftX, shiftY, guideX, guideY;
    const auto xs = [](const Node &n) { return std::array{n.pos.x(), n.center().x(), n.pos.x() + n.size.width()}; };
    const auto ys = [](const Node &n) { return std::array{n.pos.y(), n.center().y(), n.pos.y() + n.size.height()}; };
    const auto scan = [](const std::array<double, 3> &mine, const std::array<double, 3> &theirs, double &best,
                         std::optional<double> &shift, std::optional<double> &guide) {
        for (double a : mine)
            for (double b : theirs)
                if (std::abs(a - b) < best) {
                    best = std::abs(a - b);
                    shift = b - a;
                    guide = b;
                }
    };
    for (const Node &n : s.doc.nodes) {
        if (s.selectedIds.contains(n.id)) continue;
        scan(xs(*d), xs(n), bestX, shiftX, guideX);
        scan(ys(*d), ys(n), bestY, shiftY, guideY);
    }
    const QPointF shift(shiftX.value_or(0), shiftY.value_or(0));
    if (!shift.isNull())
        for (Node &n : s.doc.nodes)
            if (s.selectedIds.contains(n.id)) n.pos += shift;
    if (guideX) s.guides.append(diagram::Guide{true, *guideX});
    if (guideY) s.guides.append(diagram::Guide{false, *guideY});
}

void DiagramEditorInteraction::_applyResize(Node &node, QPointF delta) {
    const int h = resizeHandle;
    const bool left = h == 0 || h == 6 || h == 7, right = h == 2 || h == 3 || h == 4;
    const bool top = h == 0 || h == 1 || h == 2, bottom = h == 4 || h == 5 || h == 6;
    const bool corner = h == 0 || h == 2 || h == 4 || h == 6;
    double l = node.pos.x(), t = node.pos.y(), r = l + node.size.width(), b = t + node.size.height();
    if (left) l = std::min(l + delta.x(), r - 24);
    if (right) r = std::max(r + delta.x(), l + 24);
    if (top) t = std::min(t + delta.y(), b - 20);
    if (bottom) b = std::max(b + delta.y(), t + 20);
    double w = r - l, ht = b - t;
    const bool shift = s.platform().keyboardModifiers().testFlag(Qt::ShiftModifier);
    if (corner && shift && resizeStartRect && resizeStartRect->height() > 0) {
        const double ratio = resizeStartRect->width() / resizeStartRect->height();
        if (w / ht > ratio) w = ratio * ht;
        else ht = w / ratio;
        if (left) l = r - w;
        if (top) t = b - ht;
    }
    node.pos = QPointF(l, t);
    node.size = QSizeF(w, ht);
}

// ---- looks ----

diagram::CanvasCursor DiagramEditorInteraction::_canvasCursor() const {
    using diagram::CanvasCursor;
    if (spaceHeld || panPointer) return CanvasCursor::grabbing;
    switch (hoverHandle) {
    case 0:
    case 4: return CanvasCursor::resizeMainDiagonal;
    case 2:
    case 6: return CanvasCursor::resizeAntiDiagonal;
    case 1:
    case 5: return CanvasCursor::resizeVertical;
    case 3:
    case 7: return CanvasCursor::resizeHorizontal;
    default: break;
    }
    if (s.connectMode) return CanvasCursor::crosshair;
    if (hoveringNode) return CanvasCursor::move;
    return CanvasCursor::standard;
}

QColor DiagramEditorInteraction::_canvasBg(bool dark) const {
    if (s.doc.bg) return QColor::fromRgba(QRgb(quint32(*s.doc.bg & 0xFFFFFFFF)));
    return QColor::fromRgba(dark ? 0xFF0F172A : 0xFFF8FAFC);
}

QColor DiagramEditorInteraction::_gridColor(bool dark) const {
    return AppTheme::relativeLuminance(_canvasBg(dark)) >= 0.45 ? QColor::fromRgba(0x1A000000) : QColor::fromRgba(0x21FFFFFF);
}

// ---- navigation ----

void DiagramEditorInteraction::_onScroll(QPointF viewPos, QPointF scrollDelta, bool mod) {
    if (mod) {
        _zoomAt(viewPos, scrollDelta.y() >= 0 ? 1 / kWheelZoom : kWheelZoom);
        return;
    }
    s.viewUpdate([&] { s.pan -= scrollDelta; });
}

void DiagramEditorInteraction::pinchUpdate(QPointF viewPos, QPointF panDelta, double scale) {
    s.viewUpdate([&] { s.pan += panDelta; });
    const double factor = pinchStartZoom * scale / s.zoom;
    if (std::abs(factor - 1) > 0.001) _zoomAt(viewPos, factor);
}

void DiagramEditorInteraction::middleDown(int pointer) {
    if (!panPointer) s.viewUpdate([&] { panPointer = pointer; });
}

void DiagramEditorInteraction::middleMove(int pointer, QPointF delta) {
    if (panPointer == pointer) s.viewUpdate([&] { s.pan += delta; });
}

void DiagramEditorInteraction::middleUp(int pointer) {
    if (panPointer == pointer) s.viewUpdate([&] { panPointer.reset(); });
}

void DiagramEditorInteraction::jump(QPointF m) {
    const auto map = diagram::MinimapPainter::mapping(s.doc.nodes, kMinimapSize);
    if (!map) return;
    const QPointF c = map->unmap(m);
    const QSizeF v = viewOrFallback();
    s.viewUpdate([&] { s.pan = QPointF(v.width() / 2 - c.x() * s.zoom, v.height() / 2 - c.y() * s.zoom); });
}
