#pragma once
// What the diagram editor's keys and pointer do, without widgets: the keyboard map with the
// arrow-key nudge, zoom about a point, the one drag gesture machine of the canvas (pan,
// marquee, move, resize, new connector, connector end, bend and segment drags), hover and the
// cursor it asks for, alignment snapping while moving, resizing, the wheel, trackpad and
// middle-button navigation and the minimap's jump. The canvas widget turns Qt events into
// these calls; tests call them directly.
//
// Contract:
// - Works on one DiagramEditorScreenState, which owns the document, view, selection and undo;
//   this holds only the transient gesture fields. Document edits go through the state's
//   `_pushUndo` and `_mutate`; in-drag steps are view updates and the release autosaves.
// - Positions handed in are view positions (logical pixels of the canvas view); pick
//   distances are view pixels divided by the zoom.
// - Modifiers of pointer gestures (Shift for marquee and ratio, Ctrl for marquee) are read from
//   the state's platform at the moment they matter, so a test drives them by hand.
// - "Mod" is Ctrl; the Super key (Qt's Meta) takes no part.
// - Operations later tools provide (clipboard, labels, palette drop, save) are hooks; a hook
//   not set does nothing.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace diagram {

enum class CanvasCursor { standard, grabbing, resizeMainDiagonal, resizeAntiDiagonal, resizeVertical, resizeHorizontal, crosshair, move };

// One key event as the keyboard map reads it.
struct KeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool down = true;
    bool repeat = false;
    bool searchFocused = false; // the palette's search field has the focus
};

// A drag start, step or end: the view position and whether a finger made it.
struct PanDetails {
    QPointF pos;
    bool touch = false;
};

} // namespace diagram

class DiagramEditorInteraction {
public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 4.0;
    static constexpr double kZoomStep = 1.2;
    static constexpr double kWheelZoom = 1.12;
    static constexpr qint64 kNudgeGroupMs = 700;
    static constexpr double kHoverMargin = 22;
    static constexpr QSizeF kMinimapSize{168, 116};
    static constexpr QSizeF kFallbackView{800, 600};

    struct Hooks {
        std::function<void()> copy, paste, cut, duplicate, selectAll, save;
        std::function<void(const QString &nodeId)> editLabel;
        std::function<void(const QString &edgeId)> editEdgeLabel;
        std::function<void(diagram::Shape, QPointF)> addShape;
        std::function<void(const QString &iconKey, QPointF)> addTechIcon;
    };

    explicit DiagramEditorInteraction(DiagramEditorScreenState &state) : s(state) {}

    DiagramEditorScreenState &s;
    Hooks hooks;

    // Transient gesture state; none of it is saved.
    bool spaceHeld = false;
    std::optional<QString> draggedNode;
    int resizeHandle = -1;
    std::optional<QRectF> resizeStartRect;
    QPointF panStart;
    std::optional<QString> hoverNode;
    std::optional<QString> linkFrom;
    std::optional<QPointF> linkTo;
    std::optional<QString> bendEdge;
    int bendIndex = -1;
    std::optional<QString> endEdge;
    bool endIsStart = false;
    std::optional<QPointF> endPoint;
    std::optional<QString> segEdge;
    int segA = -1, segB = -1, segC = -1;
    bool segVertical = true;
    std::optional<QRectF> marquee;
    std::optional<QPointF> marqueeStart;
    bool marqueeAdditive = false;
    std::optional<int> panPointer;
    double pinchStartZoom = 1;
    int hoverHandle = -1;
    bool hoveringNode = false;
    std::optional<qint64> lastNudgeMs;
    std::optional<QString> internalClipboard;
    QString paletteSearch;

    // Keys.
    static std::optional<QPointF> _arrowNudge(int key);
    // True when handled; ignored keys go on to the application (command palette and so on).
    bool _onKey(const diagram::KeyPress &k);
    void _deleteSelected();
    diagram::Edge *_edgeById(const std::optional<QString> &id);

    // Zoom.
    QPointF viewCentre() const;
    void _zoomAt(QPointF viewPos, double factor);
    void _zoomButton(double factor) { _zoomAt(viewCentre(), factor); }
    void _resetZoom();

    // Hit tests.
    diagram::Node *_hitNodeNear(QPointF p);
    int _hitHandle(QPointF p);
    bool _hitSideHandle(const diagram::Node &node, QPointF p) const;
    static std::optional<QPointF> _cardinalAnchor(const diagram::Node &node, QPointF p);

    // The drag gesture, taps and hover.
    void _onPanStart(const diagram::PanDetails &d);
    void _onPanUpdate(const diagram::PanDetails &d);
    void _onPanEnd();
    void _onDoubleTapDown(QPointF viewPos);
    void onHover(QPointF viewPos);
    bool _beginSegDrag(diagram::Edge &edge, const diagram::Node &from, const diagram::Node &to, QPointF p);
    static QList<QPointF> _bendsOf(const QList<QPointF> &route);
    static QPointF _mkOff(bool vertical, double free, double along) { return vertical ? QPointF(free, along) : QPointF(along, free); }
    static double _freeOf(QPointF p, bool vertical) { return vertical ? p.x() : p.y(); }
    static double _alongOf(QPointF p, bool vertical) { return vertical ? p.y() : p.x(); }
    // The re-attach preview line (A on the fixed node, B the loose end), while an end drags.
    std::optional<std::pair<QPointF, QPointF>> endDragPreview();
    // A palette item dropped at a view position: an icon key wins over a shape.
    void paletteDrop(QPointF viewPos, std::optional<diagram::Shape> shape, std::optional<QString> iconKey);

    // Snapping and resizing.
    void _computeSnap();
    void _applyResize(diagram::Node &node, QPointF delta);

    // Looks.
    diagram::CanvasCursor _canvasCursor() const;
    QColor _canvasBg(bool dark) const;
    QColor _gridColor(bool dark) const;

    // Navigation. `scrollDelta` follows the scrolling direction: positive y scrolls down.
    void _onScroll(QPointF viewPos, QPointF scrollDelta, bool mod);
    void pinchStart() { pinchStartZoom = s.zoom; }
    void pinchUpdate(QPointF viewPos, QPointF panDelta, double scale);
    void middleDown(int pointer);
    void middleMove(int pointer, QPointF delta);
    void middleUp(int pointer);
    // A point of the minimap box: the view centres on the diagram point shown there.
    void jump(QPointF m);

private:
    QSizeF viewOrFallback() const { return s.viewSize.value_or(kFallbackView); }
    void clearSegDrag();
};
