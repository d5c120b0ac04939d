#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/security/stored_list.h"
#include "platform/preferences.h"

using diagram::Edge;
using diagram::Node;

namespace {

class SystemDiagramPlatform : public DiagramEditorPlatform {
public:
    SystemDiagramPlatform() {
        m_clock.start();
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto fire = std::exchange(m_fire, nullptr)) fire();
        });
    }
    qint64 nowMs() override { return m_clock.elapsed(); }
    void startTimer(int ms, std::function<void()> fire) override {
        m_fire = std::move(fire);
        m_timer.start(ms);
    }
    void cancelTimer() override {
        m_timer.stop();
        m_fire = nullptr;
    }
    bool timerPending() const override { return m_timer.isActive(); }
    Qt::KeyboardModifiers keyboardModifiers() override {
        // The hardware state now; a program without a GUI (the fuzz driver) has none.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return Qt::NoModifier;
        return QGuiApplication::queryKeyboardModifiers();
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::function<void()> m_fire;
};

StoredListOptions storedEntry(const QString &key) {
    return {.key = key, .storeName = QStringLiteral("DiagramEditor"), .format = StoredListFormat::ObjectText};
}

} // namespace

std::unique_ptr<DiagramEditorPlatform> DiagramEditorPlatform::system() { return std::make_unique<SystemDiagramPlatform>(); }

DiagramEditorScreenState::DiagramEditorScreenState(std::unique_ptr<DiagramEditorPlatform> platform, QObject *parent)
    : QObject(parent), m_platform(platform ? std::move(platform) : DiagramEditorPlatform::system()) {}

DiagramEditorScreenState::~DiagramEditorScreenState() = default;

void DiagramEditorScreenState::dispose() {
    if (m_platform->timerPending()) {
        m_platform->cancelTimer();
        m_loadingAutosave = false; // closing: the change is written even before the load ended
        _writeAutosave();
    }
}

void DiagramEditorScreenState::frameDrawn() {
    auto work = std::exchange(m_afterFrame, {});
    for (auto &w : work) w();
}

void DiagramEditorScreenState::viewUpdate(const std::function<void()> &change) {
    change();
    emit changed();
}

// ---- document and JSON ----

Json DiagramEditorScreenState::_toJson(bool inlineImages) const { return doc.toJson(inlineImages); }

void DiagramEditorScreenState::_loadJson(const Json &document, DiagramLoad kind) {
    diagram::Document next = diagram::Document::read(document); // throws before anything changed
    if (kind == DiagramLoad::outside) {
        // A picture that comes inline gets a fresh key: the one it brings may name another
        // picture in the blob map that earlier undo snapshots still show.
        for (Node &n : next.nodes)
            if (n.image) n.imageKey.reset();
    }
    doc = std::move(next);
    primaryId.reset();
    selectedEdgeId.reset();
    selectedIds.clear();
    for (Node &n : doc.nodes) {
        if (n.image || !n.imageKey) continue;
        const auto it = m_blobs.constFind(*n.imageKey);
        if (it != m_blobs.constEnd()) n.image = *it;
    }
    afterNextFrame([this] {
        if (m_shown) _ensureImagesDecoded();
    });
}

QList<Node> DiagramEditorScreenState::_selNodes() const {
    QList<Node> out;
    for (const Node &n : doc.nodes)
        if (selectedIds.contains(n.id)) out.append(n);
    return out;
}

void DiagramEditorScreenState::_applyToSel(const std::function<void(Node &)> &change) {
    if (_selNodes().isEmpty()) return;
    _pushUndo();
    _mutate([&] {
        for (Node &n : doc.nodes)
            if (selectedIds.contains(n.id)) change(n);
    });
}

void DiagramEditorScreenState::_deleteSelected() {
    if (selectedIds.isEmpty() && !selectedEdgeId) return;
    _pushUndo();
    _mutate([this] {
        if (!selectedIds.isEmpty()) {
            const QStringList gone = selectedIds;
            doc.edges.removeIf([&](const Edge &e) { return gone.contains(e.from) || gone.contains(e.to); });
            doc.nodes.removeIf([&](const Node &n) { return gone.contains(n.id); });
            selectedIds.clear();
            primaryId.reset();
        } else {
            const QString id = *selectedEdgeId;
            doc.edges.removeIf([&](const Edge &e) { return e.id == id; });
            selectedEdgeId.reset();
        }
    });
}

QString DiagramEditorScreenState::_newId(const QString &prefix) {
    const QString suffix = QStringLiteral("_") + QString::number(doc.nodes.size() + doc.edges.size());
    for (;;) {
        const QString candidate = prefix + QString::number(m_idCounter++) + suffix;
        const bool taken = std::any_of(doc.nodes.cbegin(), doc.nodes.cend(), [&](const Node &n) { return n.id == candidate; }) ||
                           std::any_of(doc.edges.cbegin(), doc.edges.cend(), [&](const Edge &e) { return e.id == candidate; });
        if (!taken) return candidate;
    }
}

Node *DiagramEditorScreenState::_nodeById(const std::optional<QString> &id) {
    return const_cast<Node *>(std::as_const(*this)._nodeById(id));
}

const Node *DiagramEditorScreenState::_nodeById(const std::optional<QString> &id) const {
    if (!id) return nullptr;
    for (const Node &n : doc.nodes)
        if (n.id == *id) return &n;
    return nullptr;
}

// ---- blobs, undo and the autosave ----

std::optional<QString> DiagramEditorScreenState::blob(const QString &key) const {
    const auto it = m_blobs.constFind(key);
    if (it == m_blobs.constEnd()) return std::nullopt;
    return *it;
}

void DiagramEditorScreenState::storeBlob(const QString &key, const QString &text) {
    if (!m_blobs.contains(key)) m_blobOrder.append(key);
    m_blobs.insert(key, text);
}

void DiagramEditorScreenState::_registerBlobs() {
    for (Node &n : doc.nodes) {
        if (!n.image) continue;
        if (!n.imageKey) n.imageKey = QStringLiteral("b") + QString::number(m_blobSeq++);
        const auto it = m_blobs.constFind(*n.imageKey);
        if (it == m_blobs.constEnd() || *it != *n.image) {
            storeBlob(*n.imageKey, *n.image);
            m_blobsDirty = true;
        }
    }
}

Json DiagramEditorScreenState::snapshotJson() {
    _registerBlobs();
    return _toJson(false);
}

QString DiagramEditorScreenState::_snapshot() { return json::dump(snapshotJson()); }

void DiagramEditorScreenState::_pushUndo() {
    m_undo.append(_snapshot());
    while (m_undo.size() > kUndoLimit) m_undo.removeFirst();
    m_redo.clear();
}

void DiagramEditorScreenState::_mutate(const std::function<void()> &change) {
    viewUpdate(change);
    _autosave();
}

void DiagramEditorScreenState::_autosave() {
    m_platform->startTimer(kAutosaveDelayMs, [this] { _writeAutosave(); });
}

void DiagramEditorScreenState::_writeAutosave() {
    m_platform->cancelTimer();
    if (m_loadingAutosave) {
        // The stored text may still have to be kept aside before it is replaced.
        m_writeAfterLoad = true;
        return;
    }
    const QString snapshot = _snapshot();
    std::optional<QString> blobText;
    if (m_blobsDirty) {
        Json blobs = Json::object();
        for (const QString &key : std::as_const(m_blobOrder)) blobs[key.toStdString()] = m_blobs.value(key);
        blobText = json::dump(blobs);
    }
    m_blobsDirty = false;
    Preferences &prefs = Preferences::instance();
    bool written = prefs.setString(autosaveKey(), snapshot);
    if (blobText) written = prefs.setString(blobsKey(), *blobText) && written;
    m_autosaveFailed = !written;
}

void DiagramEditorScreenState::loadStoredBlobs(const QString &text) {
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) throw AppException(QStringLiteral("the stored pictures are not a JSON object"));
    for (const auto &[key, value] : parsed->items()) {
        if (!value.is_string()) continue;
        const QString k = QString::fromStdString(key);
        storeBlob(k, QString::fromStdString(value.get<std::string>()));
        if (!k.startsWith(QLatin1Char('b'))) continue;
        bool ok = false;
        const int n = k.mid(1).toInt(&ok, 10);
        if (ok && n >= m_blobSeq && n < std::numeric_limits<int>::max()) m_blobSeq = n + 1;
    }
}

QFuture<void> DiagramEditorScreenState::_loadAutosave() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_loadingAutosave = true;
    auto blobs = std::make_shared<StoredListCore>(storedEntry(blobsKey()));
    auto autosave = std::make_shared<StoredListCore>(storedEntry(autosaveKey()));
    // A stored value that does not read is copied under its backup key before anything writes.
    auto keepIfBad = [this](std::shared_ptr<StoredListCore> core, bool bad, std::function<void()> next) {
        if (!bad) {
            core->finishLoad();
            next();
            return;
        }
        core->keepUnreadable().then(this, [core, next](const QString &) {
            core->finishLoad();
            next();
        });
    };
    auto readDocument = [this, autosave, keepIfBad, done] {
        autosave->readRaw().then(this, [this, autosave, keepIfBad, done](const StoredListCore::Raw &raw) {
            // A text the settings reader took only in part is kept aside too, and still loaded.
            bool bad = raw.state == StoredListState::Unreadable || raw.partial;
            if (raw.state == StoredListState::Loaded && !raw.texts.value(0).isEmpty()) {
                const auto parsed = json::parse(raw.texts.value(0));
                try {
                    if (!parsed || !parsed->is_object()) throw AppException(QStringLiteral("the autosave is not a JSON object"));
                    _loadJson(*parsed, DiagramLoad::snapshot);
                } catch (const AppException &) {
                    bad = true;
                }
            }
            keepIfBad(autosave, bad, [this, done] {
                finishAutosaveLoad();
                done->finish();
            });
        });
    };
    blobs->readRaw().then(this, [this, blobs, keepIfBad, readDocument](const StoredListCore::Raw &raw) {
        bool bad = raw.state == StoredListState::Unreadable || raw.partial;
        if (raw.state == StoredListState::Loaded && !raw.texts.value(0).isEmpty()) {
            try {
                loadStoredBlobs(raw.texts.value(0));
            } catch (const AppException &) {
                bad = true;
            }
        }
        // Unreadable pictures do not stop the document: it is the user's work.
        keepIfBad(blobs, bad, readDocument);
    });
    return done->future();
}

void DiagramEditorScreenState::finishAutosaveLoad() {
    m_loadingAutosave = false;
    if (m_shown) emit changed();
    if (std::exchange(m_writeAfterLoad, false)) _writeAutosave();
}

void DiagramEditorScreenState::_ensureImagesDecoded() {
    for (const Node &n : std::as_const(doc.nodes)) {
        if (n.shape != diagram::Shape::image || !n.image) continue;
        const auto have = _images.constFind(n.id);
        if (have != _images.constEnd() && have->source == *n.image) continue;
        if (m_decoding.value(n.id) == *n.image) continue;
        auto bytes = QByteArray::fromBase64Encoding(n.image->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) continue;
        const QString id = n.id;
        const QString text = *n.image;
        m_decoding.insert(id, text);
        QtConcurrent::run([data = std::move(bytes.decoded)] { return QImage::fromData(data); })
            .then(this, [this, id, text](const QImage &image) {
                if (m_decoding.value(id) == text) m_decoding.remove(id);
                if (image.isNull() || !m_shown) return;
                viewUpdate([&] { _images.insert(id, DecodedPicture{image, text}); });
            });
    }
}

void DiagramEditorScreenState::_undoAction() {
    if (m_undo.isEmpty()) return;
    m_redo.append(_snapshot());
    viewUpdate([this] {
        const auto parsed = json::parse(m_undo.takeLast());
        try {
            if (parsed) _loadJson(*parsed, DiagramLoad::snapshot);
        } catch (const AppException &) {} // our own snapshot text always reads
    });
    _autosave();
}

void DiagramEditorScreenState::_redoAction() {
    if (m_redo.isEmpty()) return;
    m_undo.append(_snapshot()); // no trimming here
    viewUpdate([this] {
        const auto parsed = json::parse(m_redo.takeLast());
        try {
            if (parsed) _loadJson(*parsed, DiagramLoad::snapshot);
        } catch (const AppException &) {}
    });
    _autosave();
}

void DiagramEditorScreenState::clearHistoryAndBlobs() {
    m_undo.clear();
    m_redo.clear();
    m_blobs.clear();
    m_blobOrder.clear();
    m_blobsDirty = true;
}

// ---- hit tests and taps ----

Node *DiagramEditorScreenState::_hitNode(QPointF p) {
    for (qsizetype i = doc.nodes.size() - 1; i >= 0; --i) {
        Node &n = doc.nodes[i];
        const double left = n.pos.x(), top = n.pos.y();
        if (left <= p.x() && p.x() < left + n.size.width() && top <= p.y() && p.y() < top + n.size.height()) return &n;
    }
    return nullptr;
}

double DiagramEditorScreenState::_distToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    if (len2 == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0);
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

std::optional<QString> DiagramEditorScreenState::_hitEdge(QPointF p) const {
    const double tolerance = kEdgeHitTolerance / zoom;
    for (const Edge &e : doc.edges) {
        const Node *source = _nodeById(e.from);
        const Node *target = _nodeById(e.to);
        if (!source || !target) continue;
        const Route route = _routePolyline(e, *source, *target);
        for (qsizetype i = 0; i + 1 < route.size(); ++i)
            if (_distToSegment(p, route[i], route[i + 1]) < tolerance) return e.id;
    }
    return std::nullopt;
}

void DiagramEditorScreenState::_onTapUp(QPointF viewPos) {
    const QPointF p = _toCanvas(viewPos);
    const Node *hit = _hitNode(p);
    if (connectMode) {
        if (!hit || (connectSourceId && *connectSourceId == hit->id)) {
            viewUpdate([this] { connectSourceId.reset(); });
        } else if (!connectSourceId) {
            const QString id = hit->id;
            viewUpdate([this, id] { connectSourceId = id; });
        } else {
            const QString to = hit->id;
            _pushUndo();
            _mutate([this, to] {
                doc.edges.append(Edge(_newId(QStringLiteral("e")), *connectSourceId, to));
                connectSourceId.reset();
            });
        }
        return;
    }
    if (!hit) {
        const auto edge = _hitEdge(p);
        viewUpdate([this, edge] {
            selectedEdgeId = edge;
            primaryId.reset();
            selectedIds.clear();
        });
        return;
    }
    const QString id = hit->id;
    const bool shift = m_platform->keyboardModifiers().testFlag(Qt::ShiftModifier);
    viewUpdate([this, id, shift] {
        selectedEdgeId.reset();
        if (shift) {
            if (!selectedIds.removeOne(id)) selectedIds.append(id);
            primaryId = selectedIds.isEmpty() ? std::nullopt : std::optional<QString>(selectedIds.last());
        } else {
            selectedIds = {id};
            primaryId = id;
        }
    });
}

// ---- layout and the view ----

void DiagramEditorScreenState::_autoLayout(bool horizontal) {
    QList<int> order;
    for (qsizetype i = 0; i < doc.nodes.size(); ++i)
        if (selectedIds.contains(doc.nodes[i].id)) order.append(int(i));
    if (order.size() < 2) {
        order.clear();
        for (qsizetype i = 0; i < doc.nodes.size(); ++i) order.append(int(i));
    }
    if (order.size() < 2) {
        _snack(AppStrings::of(QStringLiteral("diag_layout_needs_two")), true);
        return;
    }
    QHash<QString, int> slot; // node id → position in order; the first node of a repeated id
    for (qsizetype k = 0; k < order.size(); ++k)
        if (!slot.contains(doc.nodes[order[k]].id)) slot.insert(doc.nodes[order[k]].id, int(k));
    QList<QList<int>> children(order.size());
    QList<int> inDegree(order.size(), 0);
    QList<int> followed;
    for (qsizetype i = 0; i < doc.edges.size(); ++i) {
        const Edge &e = doc.edges[i];
        const auto from = slot.constFind(e.from);
        const auto to = slot.constFind(e.to);
        if (from == slot.constEnd() || to == slot.constEnd() || e.from == e.to) continue;
        followed.append(int(i));
        children[*from].append(*to);
        ++inDegree[*to];
    }
    QList<int> roots;
    for (qsizetype k = 0; k < order.size(); ++k)
        if (inDegree[k] == 0) roots.append(int(k));
    if (roots.isEmpty()) roots.append(0);
    const QList<int> layerOf = diagram::Layout::layers(children, roots);

    _pushUndo();
    _mutate([&] {
        diagram::Layout::arrange(doc.nodes, order, layerOf, horizontal, _snapStep());
        for (int i : followed) {
            doc.edges[i].points.clear();
            doc.edges[i].mid.reset();
        }
    });
    afterNextFrame([this] {
        if (m_shown) _fitToScreen();
    });
}

void DiagramEditorScreenState::_recenter() {
    const diagram::ViewPlacement place = diagram::Layout::recenter(doc.nodes, viewSize);
    viewUpdate([&] {
        zoom = place.zoom;
        pan = place.offset;
    });
}

void DiagramEditorScreenState::_fitToScreen() {
    const auto place = diagram::Layout::fit(doc.nodes, doc.edges, viewSize);
    if (!place) return;
    viewUpdate([&] {
        zoom = place->zoom;
        pan = place->offset;
    });
}

void DiagramEditorScreenState::_snack(const QString &message, bool error) {
    if (m_shown) emit snack(message, error);
}
