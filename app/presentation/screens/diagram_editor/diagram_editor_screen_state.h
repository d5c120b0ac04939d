#pragma once
// The diagram editor's one state, without widgets: the open document, the view (pan offset,
// zoom, the canvas view's size), the selection, connect mode, the undo and redo snapshots, the
// picture blobs and the autosave. The screen shows it and repaints on `changed`; the painter,
// the frame, the tools and the file formats work on it. Every rule here runs in tests without
// a window.
//
// Contract:
// - Every edit records an undo point (`_pushUndo`) and then changes the document through
//   `_mutate`, which emits `changed` and restarts the 700 ms autosave. Selection changes, view
//   moves and connect-source changes only emit `changed`.
// - A snapshot is the compact document text with pictures out of line: nodes carry their blob
//   key ("ik"), the pictures live in the blob map, stored under "diagram_blobs_v1" and written
//   only when it changed. The undo list keeps the 60 newest snapshots; redo pushes back onto
//   it without that limit; a new undo point empties the redo list.
// - `_loadJson` is all or nothing: it reads the whole document first and replaces the open one
//   only when every record read; otherwise it throws AppException and nothing changed. A load
//   from outside (file, library, clipboard, paste) drops the blob key of a node that brings
//   its picture inline, so that picture gets a fresh key and never overwrites one that earlier
//   snapshots name; snapshot loads (undo, redo, autosave) keep their keys.
// - The autosave ("diagram_autosave_v1") is read once by `initState`. A stored text that does
//   not read loads nothing and is first kept under its backup key (the stored-list rule), so
//   the next write cannot destroy it. Writes asked for while that load runs wait for it.
//   `dispose` writes a pending autosave at once.
// - Decoded pictures are keyed by node id and remember the text they came from; a node whose
//   picture text changed is decoded again. Decoding runs off the UI thread; the result is
//   stored on the UI thread, only while the editor is shown.
// - "After the next frame" work (picture decoding after a load, the fit after an auto layout)
//   waits for `frameDrawn`, which the screen calls after its next paint and tests call directly.
// - Time, the autosave timer and the keyboard modifiers come from DiagramEditorPlatform, so
//   tests drive them by hand.
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/json.h"
#include "presentation/screens/diagram_editor/diagram_layout.h"
#include "presentation/screens/diagram_editor/diagram_records.h"
#include "presentation/screens/diagram_editor/diagram_routing.h"

// What the state asks of the machine: a clock, one one-shot timer and the keyboard's
// modifier state at this moment.
class DiagramEditorPlatform {
public:
    virtual ~DiagramEditorPlatform() = default;
    virtual qint64 nowMs() = 0;
    // Replaces a pending timer.
    virtual void startTimer(int ms, std::function<void()> fire) = 0;
    virtual void cancelTimer() = 0;
    virtual bool timerPending() const = 0;
    virtual Qt::KeyboardModifiers keyboardModifiers() = 0;

    // The real clock, a QTimer and QGuiApplication::queryKeyboardModifiers.
    static std::unique_ptr<DiagramEditorPlatform> system();
};

// How a document arrives in `_loadJson`.
enum class DiagramLoad {
    outside,  // a file, the library, the clipboard or a paste
    snapshot, // undo, redo or the autosave
};

class DiagramEditorScreenState : public QObject, public diagram::Routing {
    Q_OBJECT
public:
    struct DecodedPicture {
        QImage image;
        QString source; // the picture text it was decoded from
    };

    static constexpr int kUndoLimit = 60;
    static constexpr int kAutosaveDelayMs = 700;
    static constexpr double kEdgeHitTolerance = 8; // view pixels
    static QString autosaveKey() { return QStringLiteral("diagram_autosave_v1"); }
    static QString blobsKey() { return QStringLiteral("diagram_blobs_v1"); }

    explicit DiagramEditorScreenState(std::unique_ptr<DiagramEditorPlatform> platform = nullptr, QObject *parent = nullptr);
    ~DiagramEditorScreenState() override;

    // The document and the view. Change the document only through `_mutate` (after
    // `_pushUndo` for an edit).
    diagram::Document doc;
    QPointF pan{-2600, -2600}; // where canvas point (0, 0) lies in the canvas view
    double zoom = 1;
    std::optional<QSizeF> viewSize; // none before the first layout
    QStringList selectedIds;        // insertion order
    std::optional<QString> primaryId;
    std::optional<QString> selectedEdgeId;
    bool connectMode = false;
    std::optional<QString> connectSourceId;
    QList<diagram::Guide> guides;
    QHash<QString, DecodedPicture> _images;

    // Lifecycle: the screen calls initState once, setShown as it shows and hides, frameDrawn
    // after each paint and dispose when it closes.
    QFuture<void> initState() { return _loadAutosave(); }
    void dispose();
    void setShown(bool shown) { m_shown = shown; }
    bool isShown() const { return m_shown; }
    void afterNextFrame(std::function<void()> work) { m_afterFrame.push_back(std::move(work)); }
    void frameDrawn();
    DiagramEditorPlatform &platform() { return *m_platform; }

    // Document and JSON.
    Json _toJson(bool inlineImages = true) const;
    void _loadJson(const Json &document, DiagramLoad kind = DiagramLoad::outside);
    QString _newId(const QString &prefix);
    diagram::Node *_nodeById(const std::optional<QString> &id);
    const diagram::Node *_nodeById(const std::optional<QString> &id) const;

    // The selection. `_selNodes` lists the selected nodes in drawing order (not in the order
    // they were picked); `_applyToSel` is one undo point and one change of each of them, and
    // nothing at all without a selected node; `_deleteSelected` removes the selected nodes with
    // every connector at them (one undo point), or else the selected connector.
    QList<diagram::Node> _selNodes() const;
    void _applyToSel(const std::function<void(diagram::Node &)> &change);
    void _deleteSelected();

    // Undo, blobs and the autosave.
    void _registerBlobs();
    QString _snapshot();
    void _pushUndo();
    void _mutate(const std::function<void()> &change);
    void _autosave();
    void _writeAutosave();
    QFuture<void> _loadAutosave();
    void _ensureImagesDecoded();
    void _undoAction();
    void _redoAction();
    const QStringList &undoList() const { return m_undo; }
    const QStringList &redoList() const { return m_redo; }
    int blobSeq() const { return m_blobSeq; }
    bool blobsDirty() const { return m_blobsDirty; }
    // The last autosave write could not reach the store (its text stays in the cache).
    bool autosaveFailed() const { return m_autosaveFailed; }
    std::optional<QString> blob(const QString &key) const;
    QStringList blobKeys() const { return m_blobOrder; }
    // A new diagram empties the blob map with both lists (and marks it to be written).
    void clearHistoryAndBlobs();

    // Hit tests and taps.
    QPointF _toCanvas(QPointF viewPos) const { return (viewPos - pan) / zoom; }
    diagram::Node *_hitNode(QPointF canvasPoint);
    static double _distToSegment(QPointF p, QPointF a, QPointF b);
    std::optional<QString> _hitEdge(QPointF canvasPoint) const;
    void _onTapUp(QPointF viewPos);

    // Layout, snapping and the view.
    double _snapStep() const { return diagram::Layout::snapStep(doc.snap, doc.gridSize); }
    double _snap(double v) const { return diagram::Layout::snap(v, _snapStep()); }
    void _autoLayout(bool horizontal = false);
    void _recenter();
    void _fitToScreen();
    void _snack(const QString &message, bool error = false);

    // Runs a change of view values and emits `changed` once.
    void viewUpdate(const std::function<void()> &change);

signals:
    // A view update: repaint.
    void changed();
    // A short message; the frame shows it on red (error) or indigo while the editor is shown.
    void snack(const QString &message, bool error);

private:
    Json snapshotJson();
    void loadStoredBlobs(const QString &text);
    void finishAutosaveLoad();
    void storeBlob(const QString &key, const QString &text);

    std::unique_ptr<DiagramEditorPlatform> m_platform;
    bool m_shown = false;
    std::vector<std::function<void()>> m_afterFrame;
    QStringList m_undo;
    QStringList m_redo;
    QHash<QString, QString> m_blobs;
    QStringList m_blobOrder;
    int m_blobSeq = 0;
    bool m_blobsDirty = false;
    bool m_autosaveFailed = false;
    qint64 m_idCounter = 0;
    bool m_loadingAutosave = false;
    bool m_writeAfterLoad = false;
    QHash<QString, QString> m_decoding; // node id → picture text being decoded
};
