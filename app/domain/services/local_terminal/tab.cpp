#include "domain/services/local_terminal/tab.h"

#include <atomic>

namespace lterm {

namespace {
std::atomic<quint64> g_nextTabSerial{1};
}

Tab::Tab(Empty, QString name, std::optional<QString> workingDirectory, LocalShellContext context)
    : name(std::move(name)), workingDirectory(std::move(workingDirectory)), m_serial(g_nextTabSerial++),
      m_context(std::move(context)) {}

Tab::Tab(QString name, std::optional<QString> workingDirectory, LocalShellContext context)
    : Tab(Empty{}, std::move(name), std::move(workingDirectory), std::move(context)) {
    spawn();
}

std::unique_ptr<Tab> Tab::empty(QString name, std::optional<QString> workingDirectory, LocalShellContext context) {
    std::unique_ptr<Tab> t(new Tab(Empty{}, std::move(name), std::move(workingDirectory), std::move(context)));
    t->customName = true;
    return t;
}

Tab::~Tab() = default;

QList<Pty *> Tab::panes() const {
    QList<Pty *> out;
    for (const auto &[id, p] : m_panes) out << p.get();
    return out;
}

Pty *Tab::pane(const QString &id) const {
    for (const auto &[key, p] : m_panes)
        if (key == id) return p.get();
    return nullptr;
}

QString Tab::nextId() const { return QStringLiteral("t") + QString::number(paneSeq); }

QString Tab::nextLabel() const { return paneSeq <= 25 ? QString(QChar(char16_t(65 + paneSeq))) : QString::number(paneSeq); }

Pty *Tab::store(std::unique_ptr<Pty> pane) {
    ++paneSeq;
    Pty *p = pane.get();
    m_panes.emplace_back(p->id(), std::move(pane));
    if (!root) root = std::make_shared<Leaf>(p->id());
    return p;
}

Pty *Tab::spawn(const std::optional<QString> &cwd) {
    const std::optional<QString> folder = cwd ? cwd : workingDirectory;
    return store(std::make_unique<Pty>(nextId(), nextLabel(), folder, m_context));
}

Pty *Tab::spawnSsh(const ConnectionProfile &profile, const std::optional<QString> &sshKey) {
    return store(Pty::ssh(nextId(), nextLabel(), profile, sshKey));
}

void Tab::split(const QString &id, Dir dir, const std::optional<QString> &cwd, const std::optional<ConnectionProfile> &ssh,
                const std::optional<QString> &sshKey) {
    Pty *added = ssh ? spawnSsh(*ssh, sshKey) : spawn(cwd);
    const Placement p = placementOf(dir);
    root = insertLeaf(root, id, std::make_shared<Leaf>(added->id()), p.axis, p.after);
    lastSplitPaneId = added->id();
}

void Tab::close(const QString &id) {
    if (m_panes.size() <= 1) return;
    for (auto it = m_panes.begin(); it != m_panes.end(); ++it) {
        if (it->first != id) continue;
        std::unique_ptr<Pty> gone = std::move(it->second);
        m_panes.erase(it);
        gone->dispose();
        break;
    }
    root = removeLeaf(root, id);
}

void Tab::move(const QString &id, const QString &targetId, Dir dir) {
    if (id == targetId) return;
    const Placement p = placementOf(dir);
    root = insertLeaf(removeLeaf(root, id), targetId, std::make_shared<Leaf>(id), p.axis, p.after);
}

void Tab::replacePane(const QString &id, const std::optional<ConnectionProfile> &ssh, const std::optional<QString> &sshKey) {
    for (auto &entry : m_panes) {
        if (entry.first != id) continue;
        const QString label = entry.second->label();
        entry.second->dispose();
        entry.second = ssh ? Pty::ssh(id, label, *ssh, sshKey) : std::make_unique<Pty>(id, label, workingDirectory, m_context);
        return;
    }
}

std::optional<QString> Tab::neighbor(const QString &id, Dir dir) const { return neighborOf(root, id, dir); }

void Tab::dispose() {
    for (auto &[id, p] : m_panes) p->dispose();
}

} // namespace lterm
