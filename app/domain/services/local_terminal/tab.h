#pragma once
// One local terminal tab: it owns its panes by id (in insertion order) and arranges them in a
// split tree. Ids are "t" + the count of panes ever spawned and labels "A" to "Z", then the
// count in decimal; neither is ever reused, since the count only grows. After every tree
// operation the tree's leaves are exactly the tab's panes.
//
// `serial` tells tabs apart for as long as the application runs (never reused, unlike an
// address); the job watch keys its entries by it.
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/services/local_terminal/local_shell.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/split_tree.h"

namespace lterm {

class Tab {
public:
    // A tab with one new local pane as its whole tree.
    explicit Tab(QString name, std::optional<QString> workingDirectory = std::nullopt,
                 LocalShellContext context = LocalShellContext::system());
    // A tab without panes and with a fixed name; a layout restore fills it.
    static std::unique_ptr<Tab> empty(QString name, std::optional<QString> workingDirectory,
                                      LocalShellContext context = LocalShellContext::system());
    ~Tab();
    Tab(const Tab &) = delete;
    Tab &operator=(const Tab &) = delete;

    quint64 serial() const { return m_serial; }
    QString name;
    bool customName = false;
    bool jobDone = false;
    std::optional<QString> workingDirectory;
    NodePtr root;
    int paneSeq = 0;
    std::optional<QString> layoutId;
    std::optional<QString> lastSplitPaneId;

    QList<Pty *> panes() const;
    Pty *pane(const QString &id) const;
    int paneCount() const { return int(m_panes.size()); }

    Pty *spawn(const std::optional<QString> &cwd = std::nullopt);
    Pty *spawnSsh(const ConnectionProfile &profile, const std::optional<QString> &sshKey);

    void split(const QString &id, Dir dir, const std::optional<QString> &cwd = std::nullopt,
               const std::optional<ConnectionProfile> &ssh = std::nullopt, const std::optional<QString> &sshKey = std::nullopt);
    void close(const QString &id);
    void move(const QString &id, const QString &targetId, Dir dir);
    void replacePane(const QString &id, const std::optional<ConnectionProfile> &ssh = std::nullopt,
                     const std::optional<QString> &sshKey = std::nullopt);
    std::optional<QString> neighbor(const QString &id, Dir dir) const;
    // Disposes every pane in order; the panes and the tree stay as they are.
    void dispose();

    QString nextId() const;
    QString nextLabel() const;

private:
    struct Empty {};
    Tab(Empty, QString name, std::optional<QString> workingDirectory, LocalShellContext context);
    Pty *store(std::unique_ptr<Pty> pane);

    quint64 m_serial;
    LocalShellContext m_context;
    std::vector<std::pair<QString, std::unique_ptr<Pty>>> m_panes;
};

} // namespace lterm
