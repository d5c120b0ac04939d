#include "presentation/screens/diagram_editor/diagram_records.h"

#include <cmath>
#include <limits>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

namespace diagram {
namespace {

using json::strict::find;
using json::strict::typeError;

double finiteNumber(const Json &v, const char *key) {
    if (!v.is_number()) typeError(key, "a number");
    const double d = v.get<double>();
    // A number past the double range parses as infinity, which would write back as null.
    if (!std::isfinite(d)) typeError(key, "a finite number");
    return d;
}

double requiredNumber(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) typeError(key, "a number");
    return finiteNumber(*v, key);
}

std::optional<double> optionalNumber(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    return finiteNumber(*v, key);
}

std::optional<qint64> optionalInt64(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) typeError(key, "an integer");
    if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) typeError(key, "an integer");
    return v->get<qint64>();
}

std::optional<bool> optionalBool(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) typeError(key, "a boolean");
    return v->get<bool>();
}

void requireObject(const Json &j, const char *what) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: %1 is not an object").arg(QLatin1String(what)));
}

Json point(const QPointF &p) { return Json::array({p.x(), p.y()}); }

} // namespace

Json Node::toJson(bool inlineImage) const {
    Json j = Json::object();
    j["id"] = id;
    j["t"] = int(shape);
    j["x"] = pos.x();
    j["y"] = pos.y();
    j["w"] = size.width();
    j["h"] = size.height();
    j["l"] = label;
    j["c"] = color;
    if (icon) j["ic"] = *icon;
    if (image && inlineImage) j["im"] = *image;
    if (imageKey) j["ik"] = *imageKey;
    if (stroke) j["sc"] = *stroke;
    if (strokeWidth != 1.4) j["sw"] = strokeWidth;
    if (opacity != 1.0) j["op"] = opacity;
    if (fontSize != 13) j["fs"] = fontSize;
    if (!bold) j["bd"] = false;
    if (italic) j["it"] = true;
    if (fontColor) j["fc"] = *fontColor;
    if (align != 1) j["al"] = align;
    return j;
}

Node Node::fromJson(const Json &j) {
    requireObject(j, "a node");
    Node n;
    n.id = json::strict::requiredText(j, "id");
    if (const auto t = json::strict::optionalInt(j, "t")) {
        if (*t < 0 || *t >= kShapeCount) typeError("t", "a shape index from 0 to 45");
        n.shape = Shape(*t);
    }
    n.pos = QPointF(requiredNumber(j, "x"), requiredNumber(j, "y"));
    n.size = QSizeF(requiredNumber(j, "w"), requiredNumber(j, "h"));
    n.label = json::strict::optionalText(j, "l").value_or(QString());
    n.color = optionalInt64(j, "c").value_or(kDefaultNodeColor);
    n.icon = json::strict::optionalText(j, "ic");
    n.image = json::strict::optionalText(j, "im");
    n.imageKey = json::strict::optionalText(j, "ik");
    n.stroke = optionalInt64(j, "sc");
    n.strokeWidth = optionalNumber(j, "sw").value_or(1.4);
    n.opacity = optionalNumber(j, "op").value_or(1.0);
    n.fontSize = optionalNumber(j, "fs").value_or(13);
    n.bold = optionalBool(j, "bd").value_or(true);
    n.italic = optionalBool(j, "it").value_or(false);
    n.fontColor = optionalInt64(j, "fc");
    n.align = json::strict::optionalInt(j, "al").value_or(1);
    return n;
}

Json Edge::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["f"] = from;
    j["t"] = to;
    j["l"] = label;
    Json p = Json::array();
    for (const QPointF &pt : points) p.push_back(point(pt));
    j["p"] = std::move(p);
    j["d"] = dashed;
    j["sc"] = startCap;
    j["ec"] = endCap;
    j["o"] = orthogonal;
    if (sourceAnchor) j["sa"] = point(*sourceAnchor);
    if (targetAnchor) j["ta"] = point(*targetAnchor);
    if (mid) {
        j["m"] = *mid;
        j["ma"] = midAxis;
    }
    if (curved) j["cv"] = true;
    if (color) j["lc"] = *color;
    if (width != 1.6) j["lw"] = width;
    return j;
}

std::optional<QPointF> Edge::_anchorFromJson(const Json &value) {
    if (!value.is_array() || value.size() != 2) return std::nullopt;
    return QPointF(finiteNumber(value[0], "anchor"), finiteNumber(value[1], "anchor"));
}

Edge Edge::fromJson(const Json &j) {
    requireObject(j, "an edge");
    Edge e(json::strict::requiredText(j, "id"), json::strict::requiredText(j, "f"), json::strict::requiredText(j, "t"));
    e.label = json::strict::optionalText(j, "l").value_or(QString());
    if (const Json *p = find(j, "p")) {
        if (!p->is_array()) typeError("p", "a list of points");
        for (const Json &pt : *p) {
            if (!pt.is_array() || pt.size() < 2) typeError("p", "a list of points");
            e.points.append(QPointF(finiteNumber(pt[0], "p"), finiteNumber(pt[1], "p")));
        }
    }
    e.dashed = optionalBool(j, "d").value_or(false);
    e.orthogonal = optionalBool(j, "o").value_or(true);
    e.curved = optionalBool(j, "cv").value_or(false);
    e.startCap = json::strict::optionalInt(j, "sc").value_or(cap::none);
    e.endCap = json::strict::optionalInt(j, "ec").value_or(cap::arrow);
    e.midAxis = json::strict::optionalInt(j, "ma").value_or(0);
    e.mid = optionalNumber(j, "m");
    e.width = optionalNumber(j, "lw").value_or(1.6);
    e.color = optionalInt64(j, "lc");
    if (const auto it = j.find("sa"); it != j.end()) e.sourceAnchor = _anchorFromJson(*it);
    if (const auto it = j.find("ta"); it != j.end()) e.targetAnchor = _anchorFromJson(*it);
    return e;
}

Json Document::toJson(bool inlineImages) const {
    Json j = Json::object();
    j["name"] = name;
    Json n = Json::array();
    for (const Node &node : nodes) n.push_back(node.toJson(inlineImages));
    j["nodes"] = std::move(n);
    Json e = Json::array();
    for (const Edge &edge : edges) e.push_back(edge.toJson());
    j["edges"] = std::move(e);
    j["grid"] = grid;
    j["gridSize"] = gridSize;
    j["gridStyle"] = gridStyle;
    j["snap"] = snap;
    if (bg) j["bg"] = *bg;
    return j;
}

Document Document::read(const Json &j) {
    requireObject(j, "the document");
    Document d;
    auto list = [&j](const char *key) -> const Json * {
        const Json *v = find(j, key);
        if (v && !v->is_array()) typeError(key, "a list");
        return v;
    };
    if (const Json *nodes = list("nodes")) {
        d.nodes.reserve(qsizetype(nodes->size()));
        for (const Json &n : *nodes) d.nodes.append(Node::fromJson(n));
    }
    if (const Json *edges = list("edges")) {
        d.edges.reserve(qsizetype(edges->size()));
        for (const Json &e : *edges) d.edges.append(Edge::fromJson(e));
    }
    d.name = json::strict::optionalText(j, "name").value_or(QStringLiteral("Untitled"));
    d.grid = optionalBool(j, "grid").value_or(true);
    d.gridSize = optionalNumber(j, "gridSize").value_or(24);
    d.gridStyle = json::strict::optionalInt(j, "gridStyle").value_or(0);
    d.snap = optionalBool(j, "snap").value_or(false);
    d.bg = optionalInt64(j, "bg");
    return d;
}

} // namespace diagram
