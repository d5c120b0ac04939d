#include "presentation/screens/diagram_editor/diagram_commands.h"

#include <QHash>
#include <QKeySequence>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "presentation/screens/diagram_editor/diagram_tech_icons.h"

using diagram::Edge;
using diagram::Node;
using diagram::Shape;

namespace diagram {

const QList<ShapeSpec> &shapeSpecs() {
    static const QList<ShapeSpec> rows = [] {
        const QString general = QStringLiteral("General"), flow = QStringLiteral("Flowchart"),
                      uml = QStringLiteral("Data & UML"), er = QStringLiteral("Entity Relation"),
                      bpmn = QStringLiteral("BPMN & Network");
        return QList<ShapeSpec>{
            {Shape::rectangle, "rectangle", "Rectangle", general},
            {Shape::rounded, "rounded_corner", "Rounded", general},
            {Shape::ellipse, "circle", "Ellipse", general},
            {Shape::triangle, "change_history", "Triangle", general},
            {Shape::hexagon, "hexagon", "Hexagon", general},
            {Shape::pentagon, "pentagon", "Pentagon", general},
            {Shape::octagon, "stop", "Octagon", general},
            {Shape::star, "star", "Star", general},
            {Shape::cross, "add", "Cross", general},
            {Shape::cube, "view_in_ar", "Cube", general},
            {Shape::callout, "chat_bubble", "Callout", general},
            {Shape::arrowRight, "arrow_forward", "Arrow", general},
            {Shape::text, "title", "Text", general},
            {Shape::process, "crop_16_9", "Process", flow},
            {Shape::diamond, "diamond", "Decision", flow},
            {Shape::terminator, "crop_7_5", "Terminator", flow},
            {Shape::parallelogram, "input", "Data", flow},
            {Shape::document, "description", "Document", flow},
            {Shape::manualInput, "keyboard", "Manual Input", flow},
            {Shape::card, "credit_card", "Card", flow},
            {Shape::step, "double_arrow", "Step", flow},
            {Shape::note, "sticky_note_2", "Note", flow},
            {Shape::internalStorage, "grid_on", "Internal Storage", flow},
            {Shape::delay, "hourglass_empty", "Delay", flow},
            {Shape::merge, "merge", "Merge", flow},
            {Shape::orGate, "call_merge", "Or", flow},
            {Shape::summingJunction, "add_circle", "Summing Junction", flow},
            {Shape::offPageConnector, "shield", "Off-page", flow},
            {Shape::cylinder, "storage", "Database", uml},
            {Shape::cloud, "cloud", "Cloud", uml},
            {Shape::actor, "person", "Actor", uml},
            {Shape::umlPackage, "folder", "Package", uml},
            {Shape::umlClass, "view_agenda", "Class", uml},
            {Shape::component, "widgets", "Component", uml},
            {Shape::lifeline, "vertical_align_bottom", "Lifeline", uml},
            {Shape::umlState, "rounded_corner", "State", uml},
            {Shape::startState, "radio_button_checked", "Start", uml},
            {Shape::endState, "adjust", "End", uml},
            {Shape::interfaceLollipop, "toll", "Interface", uml},
            {Shape::erTable, "table_chart", "ER Table", er},
            {Shape::bpmnEvent, "radio_button_unchecked", "Event", bpmn},
            {Shape::bpmnGateway, "diamond", "Gateway", bpmn},
            {Shape::server, "dns", "Server", bpmn},
            {Shape::firewall, "local_fire_department", "Firewall", bpmn},
        };
    }();
    return rows;
}

QSizeF defaultSize(Shape shape) {
    switch (shape) {
    case Shape::ellipse: return {120, 80};
    case Shape::text: return {120, 40};
    case Shape::actor: return {64, 100};
    case Shape::cylinder: return {110, 92};
    case Shape::cloud: return {150, 96};
    case Shape::triangle: return {110, 90};
    case Shape::terminator:
    case Shape::delay: return {130, 60};
    case Shape::star:
    case Shape::pentagon:
    case Shape::octagon:
    case Shape::cross:
    case Shape::merge:
    case Shape::offPageConnector: return {96, 92};
    case Shape::cube: return {120, 96};
    case Shape::umlClass: return {150, 92};
    case Shape::orGate:
    case Shape::summingJunction: return {72, 72};
    case Shape::lifeline: return {90, 180};
    case Shape::erTable: return {170, 130};
    case Shape::startState:
    case Shape::endState: return {44, 44};
    case Shape::umlState: return {130, 80};
    case Shape::interfaceLollipop: return {70, 96};
    case Shape::bpmnEvent:
    case Shape::bpmnGateway: return {66, 66};
    case Shape::server: return {92, 112};
    case Shape::firewall: return {120, 84};
    case Shape::techIcon: return {74, 90};
    case Shape::image: return {160, 120};
    default: return {140, 70};
    }
}

QList<const TechIcon *> _techMatches(const QString &query) {
    QList<const TechIcon *> out;
    for (const TechIcon &t : _techIcons())
        if (query.isEmpty() || t.name.toLower().contains(query) || t.key.contains(query)) out.append(&t);
    return out;
}

PaletteView paletteView(const QString &search) {
    const QString q = search.trimmed().toLower();
    PaletteView view;
    for (const ShapeSpec &row : shapeSpecs()) {
        if (!q.isEmpty() && !row.label.toLower().contains(q)) continue;
        const QString heading = row.section.toUpper();
        auto it = std::find_if(view.sections.begin(), view.sections.end(), [&](const PaletteSection &s) { return s.heading == heading; });
        if (it == view.sections.end()) {
            view.sections.append({heading, {}});
            it = view.sections.end() - 1;
        }
        it->rows.append(&row);
    }
    view.tech = _techMatches(q);
    return view;
}

QSizeF imageNodeSize(QSize pixels) {
    const double w = pixels.width(), h = pixels.height();
    const double width = w <= 220 ? w : 220;
    const double height = w <= 220 ? h : 220 / w * h;
    return {width, std::clamp(height, 40.0, 500.0)};
}

const QList<qint64> &paletteColors() {
    static const QList<qint64> c = {0xFF3B82F6, 0xFF22C55E, 0xFFF59E0B, 0xFFEF4444, 0xFF8B5CF6, 0xFF14B8A6, 0xFFEC4899, 0xFF64748B};
    return c;
}

const QList<qint64> &fontColorExtras() {
    static const QList<qint64> c = {0xFFFFFFFF, 0xFF0F172A};
    return c;
}

const QList<qint64> &backgroundColors() {
    static const QList<qint64> c = {0xFFFFFFFF, 0xFFF8FAFC, 0xFFF5F1E8, 0xFFE2E8F0, 0xFFE8F1FB, 0xFFEAF6EE, 0xFF334155, 0xFF0F172A};
    return c;
}

const QStringList &inspectorCapNames() {
    static const QStringList names = {"None", "Arrow", "Open", "Diamond", "Circle", "Crow", "One"};
    return names;
}

QString colorTooltip(std::optional<qint64> color) {
    if (!color) return QStringLiteral("auto");
    return QStringLiteral("#") + QStringLiteral("%1").arg(quint32(*color) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

const QList<DiagramTemplate> &templates() {
    constexpr qint64 slate = 0xFF64748B, amber = 0xFFF59E0B, blue = 0xFF3B82F6, green = 0xFF10B981, violet = 0xFF8B5CF6,
                     cyan = 0xFF06B6D4;
    static const QList<DiagramTemplate> all = [&] {
        const QString rule(6, QChar(0x2500));
        const auto lines = [&](QStringList l) {
            l.insert(1, rule);
            return l.join(QLatin1Char('\n'));
        };
        return QList<DiagramTemplate>{
            {"monolith",
             {{Shape::actor, 260, 0, 60, 80, "Client", slate},
              {Shape::rounded, 240, 130, 130, 50, "Load Balancer", amber},
              {Shape::rectangle, 220, 240, 170, 70, "Monolith App", blue},
              {Shape::cylinder, 255, 370, 100, 84, "Database", green}},
             {{0, 1, {}}, {1, 2, {}}, {2, 3, {}}}},
            {"threeTier",
             {{Shape::actor, 262, 0, 56, 80, "Browser", slate},
              {Shape::rectangle, 210, 130, 170, 60, "Web Server (Nginx)", amber},
              {Shape::rectangle, 210, 240, 170, 60, "App Server", blue},
              {Shape::cylinder, 245, 350, 100, 84, "Database", green}},
             {{0, 1, {}}, {1, 2, {}}, {2, 3, {}}}},
            {"microservices",
             {{Shape::rounded, 240, 0, 130, 50, "API Gateway", amber},
              {Shape::rectangle, 40, 130, 140, 60, "Auth Service", blue},
              {Shape::rectangle, 240, 130, 140, 60, "User Service", blue},
              {Shape::rectangle, 440, 130, 140, 60, "Order Service", blue},
              {Shape::cylinder, 60, 250, 90, 74, "Auth DB", green},
              {Shape::cylinder, 265, 250, 90, 74, "User DB", green},
              {Shape::cylinder, 470, 250, 90, 74, "Order DB", green},
              {Shape::rounded, 240, 370, 130, 50, "Message Queue", violet}},
             {{0, 1, {}}, {0, 2, {}}, {0, 3, {}}, {1, 4, {}}, {2, 5, {}}, {3, 6, {}}, {3, 7, {}, true}, {2, 7, {}, true}}},
            {"k8s",
             {{Shape::rounded, 240, 0, 120, 46, "Ingress", amber},
              {Shape::rounded, 240, 90, 120, 46, "Service", cyan},
              {Shape::rectangle, 110, 185, 100, 54, "Pod", blue},
              {Shape::rectangle, 250, 185, 100, 54, "Pod", blue},
              {Shape::rectangle, 390, 185, 100, 54, "Pod", blue},
              {Shape::cylinder, 250, 300, 100, 78, "StatefulSet DB", green}},
             {{0, 1, {}}, {1, 2, {}}, {1, 3, {}}, {1, 4, {}}, {2, 5, {}}, {3, 5, {}}, {4, 5, {}}}},
            {"aws",
             {{Shape::actor, 268, 0, 56, 78, "Users", slate},
              {Shape::rounded, 238, 108, 120, 44, "Route 53", amber},
              {Shape::rounded, 238, 186, 120, 44, "CloudFront", amber},
              {Shape::rounded, 238, 264, 120, 44, "ALB", amber},
              {Shape::rectangle, 110, 344, 120, 56, "EC2", blue},
              {Shape::rectangle, 366, 344, 120, 56, "EC2", blue},
              {Shape::cylinder, 250, 440, 100, 78, "RDS", green},
              {Shape::cube, 470, 186, 92, 72, "S3 Bucket", violet}},
             {{0, 1, {}}, {1, 2, {}}, {2, 3, {}}, {3, 4, {}}, {3, 5, {}}, {4, 6, {}}, {5, 6, {}}, {2, 7, {}, true}}},
            {"gcp",
             {{Shape::actor, 268, 0, 56, 78, "Users", slate},
              {Shape::rounded, 238, 108, 120, 44, "Cloud DNS", blue},
              {Shape::rounded, 238, 186, 120, 44, "Cloud LB", blue},
              {Shape::rectangle, 100, 276, 140, 56, "Compute Engine", green},
              {Shape::rectangle, 360, 276, 140, 56, "Compute Engine", green},
              {Shape::cylinder, 250, 386, 100, 78, "Cloud SQL", amber},
              {Shape::cube, 470, 186, 92, 72, "Cloud Storage", violet}},
             {{0, 1, {}}, {1, 2, {}}, {2, 3, {}}, {2, 4, {}}, {3, 5, {}}, {4, 5, {}}, {2, 6, {}, true}}},
            {"erd",
             {{Shape::erTable, 40, 60, 160, 120, lines({"users", "id  PK", "name", "email"}), blue},
              {Shape::erTable, 330, 30, 160, 130, lines({"orders", "id  PK", "user_id  FK", "total", "created_at"}), green},
              {Shape::erTable, 330, 220, 160, 120, lines({"products", "id  PK", "name", "price"}), amber}},
             {{0, 1, "1 : N"}, {1, 2, "N : M"}}},
        };
    }();
    return all;
}

const DiagramTemplate *templateFor(const QString &value) {
    for (const DiagramTemplate &t : templates())
        if (t.value == value) return &t;
    return nullptr;
}

QList<MenuEntry> contextMenuEntries(MenuTarget target) {
    const auto e = [](const char *value, const char *labelKey, const char *hint = nullptr, bool danger = false) {
        return MenuEntry{QString::fromLatin1(value), tr_(labelKey), hint ? KeyHint::inText(QString::fromUtf8(hint)) : QString(), danger};
    };
    const MenuEntry line;
    const QString deleteKey = KeyHint::of(QKeySequence(Qt::Key_Delete));
    switch (target) {
    case MenuTarget::node: {
        MenuEntry del = e("delete", "diag_menu_delete", nullptr, true);
        del.hint = deleteKey;
        return {e("edit", "diag_menu_edit_label", "2×"),
                e("duplicate", "diag_menu_duplicate", "⌘D"),
                line,
                e("copy", "diag_menu_copy", "⌘C"),
                e("cut", "diag_menu_cut", "⌘X"),
                e("paste", "diag_menu_paste", "⌘V"),
                line,
                e("front", "diag_bring_front"),
                e("back", "diag_send_back"),
                line,
                e("layoutv", "diag_menu_layout_v", "⌘G"),
                line,
                del};
    }
    case MenuTarget::canvas:
        return {e("paste", "diag_menu_paste", "⌘V"),
                e("selectall", "diag_menu_select_all", "⌘A"),
                line,
                e("layoutv", "diag_menu_layout_v", "⌘G"),
                e("layouth", "diag_menu_layout_h", "⌘⇧G"),
                line,
                e("fit", "diag_menu_fit"),
                e("reset", "diag_menu_reset_zoom"),
                e("recenter", "diag_menu_recenter", "⌘0")};
    case MenuTarget::edge:
        return {e("edgelabel", "diag_menu_edit_label"),   e("edgedash", "diag_menu_toggle_dashed"),
                e("edgecurve", "diag_menu_toggle_curved"), e("edgeroute", "diag_menu_toggle_orthogonal"),
                e("edgestraight", "diag_menu_clear_waypoints"), line,
                e("delete", "diag_menu_delete", nullptr, true)};
    }
    return {};
}

std::optional<ClipboardRecords> readClipboardPayload(const QString &payload) {
    const auto parsed = json::parse(payload);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto nodes = parsed->find("nodes");
    const auto edges = parsed->find("edges");
    if (nodes == parsed->end() || edges == parsed->end() || !nodes->is_array() || !edges->is_array()) return std::nullopt;
    ClipboardRecords out;
    try {
        for (const Json &n : *nodes) {
            if (!n.is_object()) return std::nullopt;
            out.nodes.append(Node::fromJson(n));
        }
        for (const Json &e : *edges) {
            if (!e.is_object()) return std::nullopt;
            out.edges.append(Edge::fromJson(e));
        }
    } catch (const AppException &) {
        return std::nullopt;
    }
    return out;
}

} // namespace diagram

// ---- selection ----

QList<Edge> DiagramCommands::_selInnerEdges() const {
    QList<Edge> out;
    for (const Edge &e : s.doc.edges)
        if (s.selectedIds.contains(e.from) && s.selectedIds.contains(e.to)) out.append(e);
    return out;
}

Edge *DiagramCommands::_edgeById(const std::optional<QString> &id) {
    if (!id) return nullptr;
    for (Edge &e : s.doc.edges)
        if (e.id == *id) return &e;
    return nullptr;
}

QString DiagramCommands::shownKey() const {
    Json key = Json::array();
    key.push_back(json::dump(Json(s.selectedIds.join(QLatin1Char('\n')).toStdString())));
    if (const Node *p = s._nodeById(s.primaryId)) key.push_back(p->toJson(false));
    for (const Edge &e : s.doc.edges)
        if (s.selectedEdgeId && e.id == *s.selectedEdgeId) key.push_back(e.toJson());
    Json doc = s.doc.toJson(false);
    doc.erase("nodes");
    doc.erase("edges");
    key.push_back(std::move(doc));
    return json::dump(key);
}

void DiagramCommands::_selectAll() {
    s.viewUpdate([this] {
        s.selectedIds.clear();
        for (const Node &n : s.doc.nodes) s.selectedIds.append(n.id);
        s.primaryId = s.selectedIds.isEmpty() ? std::nullopt : std::optional<QString>(s.selectedIds.last());
        s.selectedEdgeId.reset();
    });
}

// ---- single edits ----

void DiagramCommands::editPrimary(const std::function<void(Node &)> &change) {
    if (!s._nodeById(s.primaryId)) return;
    s._pushUndo();
    s._mutate([&] {
        if (Node *n = s._nodeById(s.primaryId)) change(*n);
    });
}

void DiagramCommands::editEdge(const std::function<void(Edge &)> &change) {
    if (!_edgeById(s.selectedEdgeId)) return;
    s._pushUndo();
    s._mutate([&] {
        if (Edge *e = _edgeById(s.selectedEdgeId)) change(*e);
    });
}

void DiagramCommands::editDocument(const std::function<void(diagram::Document &)> &change) {
    s._pushUndo();
    s._mutate([&] { change(s.doc); });
}

void DiagramCommands::_shapeSwitch(Shape to) {
    s._applyToSel([to](Node &n) {
        if (n.size == diagram::defaultSize(n.shape)) n.size = diagram::defaultSize(to);
        n.shape = to;
    });
}

void DiagramCommands::styleBarColor(qint64 color) {
    const Node *p = s._nodeById(s.primaryId);
    if (!p) return;
    const bool text = p->shape == Shape::text;
    s._applyToSel([&](Node &n) {
        if (text)
            n.fontColor = color;
        else
            n.color = color;
    });
}

void DiagramCommands::setNodeLabel(const QString &nodeId, const std::optional<QString> &text) {
    if (!text || !s._nodeById(nodeId)) return;
    s._pushUndo();
    s._mutate([&] {
        if (Node *n = s._nodeById(nodeId)) n->label = *text;
    });
}

void DiagramCommands::setEdgeLabel(const QString &edgeId, const std::optional<QString> &text) {
    if (!text || !_edgeById(edgeId)) return;
    s._pushUndo();
    s._mutate([&] {
        if (Edge *e = _edgeById(edgeId)) e->label = *text;
    });
}

// ---- arrange ----

void DiagramCommands::_alignSelected(const QString &mode) {
    const QList<Node> nodes = _selNodes();
    if (nodes.size() < 2) return;
    double l = nodes[0].pos.x(), r = nodes[0].rect().right(), t = nodes[0].pos.y(), b = nodes[0].rect().bottom();
    for (const Node &n : nodes) {
        l = std::min(l, n.pos.x());
        r = std::max(r, n.rect().right());
        t = std::min(t, n.pos.y());
        b = std::max(b, n.rect().bottom());
    }
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    s._pushUndo();
    s._mutate([&] {
        for (Node &n : s.doc.nodes) {
            if (!s.selectedIds.contains(n.id)) continue;
            if (mode == QLatin1String("left")) n.pos.setX(l);
            else if (mode == QLatin1String("right")) n.pos.setX(r - n.size.width());
            else if (mode == QLatin1String("centerH")) n.pos.setX(cx - n.size.width() / 2);
            else if (mode == QLatin1String("top")) n.pos.setY(t);
            else if (mode == QLatin1String("bottom")) n.pos.setY(b - n.size.height());
            else if (mode == QLatin1String("middleV")) n.pos.setY(cy - n.size.height() / 2);
        }
    });
}

void DiagramCommands::_distributeSelected(bool horizontal) {
    QList<Node> nodes = _selNodes();
    if (nodes.size() < 3) return;
    const auto along = [horizontal](const Node &n) { return horizontal ? n.center().x() : n.center().y(); };
    std::stable_sort(nodes.begin(), nodes.end(), [&](const Node &a, const Node &b) { return along(a) < along(b); });
    const double first = along(nodes.first());
    const double step = (along(nodes.last()) - first) / double(nodes.size() - 1);
    s._pushUndo();
    s._mutate([&] {
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            Node *n = s._nodeById(nodes[i].id);
            if (!n) continue;
            const double c = first + double(i) * step;
            if (horizontal)
                n->pos.setX(c - n->size.width() / 2);
            else
                n->pos.setY(c - n->size.height() / 2);
        }
    });
}

void DiagramCommands::_sameSize(bool width) {
    const Node *p = s._nodeById(s.primaryId);
    if (!p || s.selectedIds.size() < 2) return;
    const QSizeF ref = p->size;
    s._applyToSel([&](Node &n) {
        if (width)
            n.size.setWidth(ref.width());
        else
            n.size.setHeight(ref.height());
    });
}

QStringList DiagramCommands::_zGroup(const QString &nodeId) const {
    if (!s.selectedIds.contains(nodeId)) return {nodeId};
    QStringList out;
    for (const Node &n : s.doc.nodes)
        if (s.selectedIds.contains(n.id)) out.append(n.id);
    return out;
}

void DiagramCommands::_bringToFront(const QString &nodeId) {
    if (!s._nodeById(nodeId)) return;
    const QStringList group = _zGroup(nodeId);
    s._pushUndo();
    s._mutate([&] {
        for (const QString &id : group) {
            const auto it = std::find_if(s.doc.nodes.begin(), s.doc.nodes.end(), [&](const Node &n) { return n.id == id; });
            if (it == s.doc.nodes.end()) continue;
            const Node moved = *it;
            s.doc.nodes.erase(it);
            s.doc.nodes.append(moved);
        }
    });
}

void DiagramCommands::_sendToBack(const QString &nodeId) {
    if (!s._nodeById(nodeId)) return;
    const QStringList group = _zGroup(nodeId);
    s._pushUndo();
    s._mutate([&] {
        for (auto g = group.crbegin(); g != group.crend(); ++g) {
            const auto it = std::find_if(s.doc.nodes.begin(), s.doc.nodes.end(), [&](const Node &n) { return n.id == *g; });
            if (it == s.doc.nodes.end()) continue;
            const Node moved = *it;
            s.doc.nodes.erase(it);
            s.doc.nodes.prepend(moved);
        }
    });
}

void DiagramCommands::_toggleTwoWay(const QString &edgeId) {
    if (!_edgeById(edgeId)) return;
    s._pushUndo();
    s._mutate([&] {
        Edge *e = _edgeById(edgeId);
        if (!e) return;
        if (e->startCap != diagram::cap::none && e->endCap != diagram::cap::none) {
            e->startCap = diagram::cap::none;
            return;
        }
        if (e->endCap == diagram::cap::none) e->endCap = diagram::cap::arrow;
        e->startCap = e->endCap;
    });
}

// ---- clipboard ----

void DiagramCommands::_copySelection() {
    const QList<Node> nodes = _selNodes();
    if (nodes.isEmpty()) return;
    Json list = Json::array();
    for (const Node &n : nodes) list.push_back(n.toJson(true));
    Json edges = Json::array();
    for (const Edge &e : _selInnerEdges()) edges.push_back(e.toJson());
    Json payload = Json::object();
    payload["nodes"] = std::move(list);
    payload["edges"] = std::move(edges);
    const QString text = json::dump(payload);
    internalClipboard = text;
    if (toClipboard) toClipboard(QString::fromLatin1(diagram::kClipboardPrefix) + text);
    s._snack(QString::number(nodes.size()) + QStringLiteral(" ") + tr_("diag_copied"));
}

void DiagramCommands::_cutSelection() {
    if (s.selectedIds.isEmpty()) return;
    _copySelection();
    s._deleteSelected();
}

void DiagramCommands::_paste(const std::optional<QString> &systemText) {
    const QString prefix = QString::fromLatin1(diagram::kClipboardPrefix);
    std::optional<QString> payload;
    if (systemText && systemText->startsWith(prefix)) payload = systemText->mid(prefix.size());
    if (!payload) payload = internalClipboard;
    if (!payload) return;
    const auto records = diagram::readClipboardPayload(*payload);
    if (!records) return;
    _pasteNodes(records->nodes, records->edges);
}

void DiagramCommands::_pasteNodes(const QList<Node> &nodes, const QList<Edge> &edges) {
    if (nodes.isEmpty()) return;
    const QPointF by(diagram::kPasteOffset, diagram::kPasteOffset);
    QHash<QString, QString> ids;
    QList<Node> copies;
    for (const Node &n : nodes) {
        Node c = n;
        c.id = s._newId(QStringLiteral("n"));
        ids.insert(n.id, c.id);
        c.pos += by;
        // A picture that travels inline gets a key of its own, never the one an older snapshot names.
        if (c.image) c.imageKey.reset();
        copies.append(c);
    }
    QList<Edge> edgeCopies;
    for (const Edge &e : edges) {
        if (!ids.contains(e.from) || !ids.contains(e.to)) continue;
        Edge c = e;
        c.id = s._newId(QStringLiteral("e"));
        c.from = ids.value(e.from);
        c.to = ids.value(e.to);
        for (QPointF &p : c.points) p += by;
        edgeCopies.append(c);
    }
    appendAndSelect(copies, edgeCopies);
    s._ensureImagesDecoded();
}

void DiagramCommands::_duplicateSelected() { _pasteNodes(_selNodes(), _selInnerEdges()); }

void DiagramCommands::appendAndSelect(const QList<Node> &nodes, const QList<Edge> &edges) {
    s._pushUndo();
    s._mutate([&] {
        s.doc.nodes.append(nodes);
        s.doc.edges.append(edges);
        s.selectedIds.clear();
        for (const Node &n : nodes) s.selectedIds.append(n.id);
        s.primaryId = nodes.last().id;
        s.selectedEdgeId.reset();
    });
}

// ---- palette ----

QPointF DiagramCommands::_viewportCenterInCanvas() const {
    const QSizeF view = s.viewSize.value_or(QSizeF(800, 600));
    return s._toCanvas(QPointF(view.width() / 2, view.height() / 2));
}

void DiagramCommands::_addShape(Shape shape, std::optional<QPointF> at) {
    const QPointF c = at.value_or(_viewportCenterInCanvas());
    Node n;
    n.shape = shape;
    n.size = diagram::defaultSize(shape);
    n.id = s._newId(QStringLiteral("n"));
    n.pos = c - QPointF(n.size.width() / 2, n.size.height() / 2);
    if (shape == Shape::text) n.label = tr_("diag_text_label");
    if (shape == Shape::erTable) n.label = QStringLiteral("Entity\nid PK\nname\nemail");
    n.color = shape == Shape::text ? 0 : diagram::kDefaultNodeColor;
    appendAndSelect({n}, {});
}

void DiagramCommands::_addTechIcon(const QString &key, std::optional<QPointF> at) {
    const diagram::TechIcon *icon = diagram::techIcon(key);
    if (!icon) return;
    const QPointF c = at.value_or(_viewportCenterInCanvas());
    Node n;
    n.id = s._newId(QStringLiteral("ic"));
    n.shape = Shape::techIcon;
    n.pos = c - QPointF(37, 45);
    n.size = diagram::defaultSize(Shape::techIcon);
    n.label = icon->name;
    n.color = qint64(icon->color);
    n.icon = key;
    appendAndSelect({n}, {});
}

void DiagramCommands::addImage(const QString &base64, const QImage &picture) {
    Node n;
    n.id = s._newId(QStringLiteral("img"));
    n.shape = Shape::image;
    n.size = diagram::imageNodeSize(picture.size());
    n.pos = _viewportCenterInCanvas() - QPointF(n.size.width() / 2, n.size.height() / 2);
    n.color = 0xFFFFFFFF;
    n.image = base64;
    s._images.insert(n.id, {picture, base64});
    appendAndSelect({n}, {});
}

// ---- templates ----

void DiagramCommands::_addTemplate(const QString &value) {
    const diagram::DiagramTemplate *t = diagram::templateFor(value);
    if (!t || t->nodes.isEmpty()) return;
    QPointF origin;
    if (!s.doc.nodes.isEmpty()) {
        QRectF all = s.doc.nodes.first().rect();
        for (const Node &n : s.doc.nodes) all = all.united(n.rect());
        origin = QPointF(all.right() + diagram::kTemplateGap, all.top());
    } else {
        const QSizeF view = s.viewSize.value_or(QSizeF(900, 600));
        origin = s._toCanvas(QPointF(view.width() / 2, view.height() / 2)) - QPointF(300, 220);
    }
    QList<Node> made;
    const auto _mk = [&](const diagram::TemplateNode &row) -> const Node & {
        Node n;
        n.id = s._newId(QStringLiteral("n"));
        n.shape = row.shape;
        n.pos = origin + QPointF(row.x, row.y);
        n.size = QSizeF(row.w, row.h);
        n.label = row.label;
        n.color = row.color;
        made.append(n);
        return made.last();
    };
    for (const diagram::TemplateNode &row : t->nodes) _mk(row);
    QList<Edge> edges;
    for (const diagram::TemplateEdge &row : t->edges) {
        diagram::EdgeStyle style;
        style.label = row.label;
        style.dashed = row.dashed;
        edges.append(Edge(s._newId(QStringLiteral("e")), made[row.from].id, made[row.to].id, style));
    }
    appendAndSelect(made, edges);
    s.afterNextFrame([this] {
        if (s.isShown()) s._fitToScreen();
    });
}

// ---- context menu ----

DiagramCommands::MenuHit DiagramCommands::menuSelect(QPointF p) {
    MenuHit hit;
    if (const Node *n = s._hitNode(p)) {
        hit = {diagram::MenuTarget::node, n->id};
    } else if (const auto e = s._hitEdge(p)) {
        hit = {diagram::MenuTarget::edge, *e};
    }
    s.viewUpdate([&] {
        switch (hit.target) {
        case diagram::MenuTarget::node:
            if (!s.selectedIds.contains(hit.id)) s.selectedIds = QStringList{hit.id};
            s.primaryId = hit.id;
            s.selectedEdgeId.reset();
            break;
        case diagram::MenuTarget::edge:
            s.selectedEdgeId = hit.id;
            s.primaryId.reset();
            s.selectedIds.clear();
            break;
        case diagram::MenuTarget::canvas:
            s.primaryId.reset();
            s.selectedEdgeId.reset();
            s.selectedIds.clear();
            break;
        }
    });
    return hit;
}

void DiagramCommands::menuAction(const MenuHit &hit, const QString &v, const std::function<void(const QString &)> &deferred) {
    const auto defer = [&] {
        if (deferred) deferred(v);
    };
    const auto onEdge = [&](const std::function<void(Edge &)> &change) {
        if (!_edgeById(hit.id)) return;
        s._pushUndo();
        s._mutate([&] {
            if (Edge *e = _edgeById(hit.id)) change(*e);
        });
    };
    if (v == QLatin1String("edit") || v == QLatin1String("paste") || v == QLatin1String("reset") || v == QLatin1String("edgelabel")) {
        if (v != QLatin1String("edgelabel") || _edgeById(hit.id)) defer();
    } else if (v == QLatin1String("duplicate")) _duplicateSelected();
    else if (v == QLatin1String("copy")) _copySelection();
    else if (v == QLatin1String("cut")) _cutSelection();
    else if (v == QLatin1String("front")) _bringToFront(hit.id);
    else if (v == QLatin1String("back")) _sendToBack(hit.id);
    else if (v == QLatin1String("delete")) s._deleteSelected();
    else if (v == QLatin1String("selectall")) _selectAll();
    else if (v == QLatin1String("layoutv")) s._autoLayout(false);
    else if (v == QLatin1String("layouth")) s._autoLayout(true);
    else if (v == QLatin1String("fit")) s._fitToScreen();
    else if (v == QLatin1String("recenter")) s._recenter();
    else if (v == QLatin1String("edgedash")) onEdge([](Edge &e) { e.dashed = !e.dashed; });
    else if (v == QLatin1String("edgecurve")) onEdge([](Edge &e) { e.curved = !e.curved; });
    else if (v == QLatin1String("edgeroute")) onEdge([](Edge &e) { e.orthogonal = !e.orthogonal; });
    else if (v == QLatin1String("edgestraight")) onEdge([](Edge &e) {
        e.points.clear();
        e.mid.reset();
    });
}
