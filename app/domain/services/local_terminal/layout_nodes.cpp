#include "domain/services/local_terminal/layout_nodes.h"

#include <algorithm>
#include <cmath>

#include "domain/services/local_terminal/tab.h"
#include "domain/services/terminal/terminal_emulator.h"

namespace lterm {

namespace layout_nodes_detail {

Json optText(const std::optional<QString> &text) { return text ? Json(*text) : Json(nullptr); }

QString textOf(const Json &node, const char *key) {
    const auto it = node.find(key);
    if (it == node.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

std::optional<QString> optTextOf(const Json &node, const char *key) {
    const auto it = node.find(key);
    if (it == node.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace layout_nodes_detail
using namespace layout_nodes_detail;

Json serializeNode(const NodePtr &node, const Tab &tab, const ProbedFolders &folders) {
    if (!node) return Json::object({{"type", "leaf"}, {"cwd", optText(tab.workingDirectory)}});
    if (const Leaf *leaf = node->asLeaf()) {
        const Pty *pane = tab.pane(leaf->id);
        Json j = Json::object();
        j["type"] = "leaf";
        if (!pane || !pane->sshProfile()) {
            const std::optional<QString> probed = folders.value(leaf->id);
            j["cwd"] = optText(probed ? probed : tab.workingDirectory);
        } else {
            j["ssh"] = pane->sshKey().value_or(QString());
            const QString alias = pane->sshProfile()->alias;
            j["sshAlias"] = alias.isEmpty() ? Json(nullptr) : Json(alias);
        }
        if (pane && !pane->startupCmd.isEmpty()) j["cmd"] = pane->startupCmd;
        return j;
    }
    const Split *split = node->asSplit();
    Json j = Json::object();
    j["type"] = "split";
    j["axis"] = split->axis == Axis::horizontal ? "h" : "v";
    j["ratio"] = double(split->ratio);
    j["first"] = serializeNode(split->first, tab, folders);
    j["second"] = serializeNode(split->second, tab, folders);
    return j;
}

Json serializeTab(const Tab &tab, const ProbedFolders &folders) {
    Json j = Json::object();
    j["name"] = tab.name;
    j["workingDirectory"] = optText(tab.workingDirectory);
    j["root"] = serializeNode(tab.root, tab, folders);
    return j;
}

QString missingTargetWarning(const QString &name) {
    return QStringLiteral("\r\n\x1b[33m⚠ Profil SSH \"") + name + QStringLiteral("\" tidak ditemukan — pane dibuka sebagai shell lokal.\x1b[0m\r\n");
}

NodePtr deserializeNode(const Json &node, Tab &tab, const QHash<QString, ConnectionProfile> &pool) {
    const Json empty = Json::object({{"type", "leaf"}});
    const Json &n = node.is_object() ? node : empty;
    const auto type = n.find("type");
    const bool leaf = type != n.end() && type->is_string() && type->get<std::string>() == "leaf";
    if (leaf) {
        const std::optional<QString> key = optTextOf(n, "ssh");
        const QString cmd = textOf(n, "cmd");
        if (!key) {
            const std::optional<QString> cwd = optTextOf(n, "cwd");
            Pty *p = tab.spawn(cwd ? cwd : tab.workingDirectory);
            p->startupCmd = cmd;
            return std::make_shared<Leaf>(p->id());
        }
        if (pool.contains(*key)) {
            Pty *p = tab.spawnSsh(*pool.constFind(*key), key);
            p->startupCmd = cmd;
            return std::make_shared<Leaf>(p->id());
        }
        Pty *p = tab.spawn(tab.workingDirectory);
        const std::optional<QString> alias = optTextOf(n, "sshAlias");
        if (p->terminal()) p->terminal()->write(missingTargetWarning(alias ? *alias : *key).toUtf8());
        return std::make_shared<Leaf>(p->id());
    }
    const auto axis = n.find("axis");
    const bool h = axis != n.end() && axis->is_string() && axis->get<std::string>() == "h";
    double ratio = 0.5;
    if (const auto r = n.find("ratio"); r != n.end() && r->is_number()) ratio = r->get<double>();
    if (!std::isfinite(ratio)) ratio = 0.5;
    ratio = std::clamp(ratio, 0.1, 0.9);
    const auto first = n.find("first");
    const auto second = n.find("second");
    NodePtr a = deserializeNode(first != n.end() ? *first : empty, tab, pool);
    NodePtr b = deserializeNode(second != n.end() ? *second : empty, tab, pool);
    return std::make_shared<Split>(h ? Axis::horizontal : Axis::vertical, a, b, ratio);
}

} // namespace lterm
