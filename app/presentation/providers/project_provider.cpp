#include "presentation/providers/project_provider.h"

#include <QUuid>
#include <algorithm>

#include "core/utils/log.h"

ProjectProvider::ProjectProvider(BoardClock clock, IdSource newId, QObject *parent)
    : Store(parent), m_clock(clock ? std::move(clock) : BoardClock(&BoardTime::now)),
      m_newId(newId ? std::move(newId) : IdSource([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); })),
      m_projectStore(
          {.key = QString::fromLatin1(kProjectsKey), .storeName = QStringLiteral("ProjectProvider"), .keepGoodElements = true},
          [](const Project &p) { return p.toJson(); }, &Project::fromJson),
      m_columnStore(
          {.key = QString::fromLatin1(kColumnsKey), .storeName = QStringLiteral("ProjectProvider"), .keepGoodElements = true},
          [](const KanbanColumn &c) { return c.toJson(); }, &KanbanColumn::fromJson) {
    load();
}

ProjectProvider::~ProjectProvider() = default;

QFuture<void> ProjectProvider::load() {
    auto promise = async::startedPromise();
    m_projectStore.load().then(this, [this, promise](const StoredListLoad<Project> &projects) {
        m_columnStore.load().then(this, [this, promise, projects](const StoredListLoad<KanbanColumn> &columns) {
            for (const auto &[what, skipped, state, key] :
                 {std::tuple{"projects", projects.skipped, projects.state, projects.backupKey},
                  std::tuple{"columns", columns.skipped, columns.state, columns.backupKey}})
                if (skipped > 0 || state == StoredListState::Unreadable)
                    wfLog("ProjectProvider") << "stored" << what << "could not all be read; kept under" << key;
            m_projects = projects.items;
            m_columns = columns.items;
            notifyListeners();
            m_gate.open();
            promise->finish();
        });
    });
    return promise->future();
}

QList<KanbanColumn> ProjectProvider::columnsOf(const QString &projectId) const {
    QList<KanbanColumn> out;
    for (const KanbanColumn &c : m_columns)
        if (c.projectId == projectId) out << c;
    std::stable_sort(out.begin(), out.end(), [](const KanbanColumn &a, const KanbanColumn &b) { return a.order < b.order; });
    return out;
}

std::optional<KanbanColumn> ProjectProvider::firstColumnOf(const QString &projectId) const {
    const auto cols = columnsOf(projectId);
    if (cols.isEmpty()) return std::nullopt;
    return cols.first();
}

std::optional<Project> ProjectProvider::projectById(const QString &id) const {
    for (const Project &p : m_projects)
        if (p.id == id) return p;
    return std::nullopt;
}

QFuture<Project> ProjectProvider::add(const QString &name, const QString &description, int colorIndex) {
    return gated<Project>([this, name, description, colorIndex] {
        const Project p{m_newId(), name, description, colorIndex, m_clock()};
        m_projects.append(p);
        m_columns.append(defaultColumns(p.id, m_newId));
        return saveColumns()
            .then(this, [this] { return saveProjects(); })
            .unwrap()
            .then(this, [this, p] {
                notifyListeners();
                return p;
            });
    });
}

void ProjectProvider::addManually(const Project &project) {
    (void)gated<void>([this, project] {
        if (projectById(project.id)) return async::ready();
        m_projects.append(project);
        // Not awaited: a failed write goes unnoticed, the next one carries the list.
        (void)saveProjects();
        notifyListeners();
        return async::ready();
    });
}

QFuture<void> ProjectProvider::update(const Project &project) {
    return gated<void>([this, project] {
        const auto it = std::find_if(m_projects.begin(), m_projects.end(), [&](const Project &p) { return p.id == project.id; });
        if (it == m_projects.end()) return async::ready();
        *it = project;
        return notifyAfter(saveProjects());
    });
}

QFuture<void> ProjectProvider::remove(const QString &projectId) {
    return gated<void>([this, projectId] {
        m_projects.removeIf([&](const Project &p) { return p.id == projectId; });
        m_columns.removeIf([&](const KanbanColumn &c) { return c.projectId == projectId; });
        const QList<KanbanColumn> columnsNow = m_columns;
        return notifyAfter(saveProjects().then(this, [this, columnsNow] { return m_columnStore.save(columnsNow); }).unwrap());
    });
}

QFuture<KanbanColumn> ProjectProvider::createColumn(const QString &projectId, const QString &name, qint64 colorValue) {
    return gated<KanbanColumn>([this, projectId, name, colorValue] {
        const int order =
            int(std::count_if(m_columns.begin(), m_columns.end(), [&](const KanbanColumn &c) { return c.projectId == projectId; }));
        const KanbanColumn c{m_newId(), name, projectId, order, colorValue};
        m_columns.append(c);
        return saveColumns().then(this, [this, c] {
            notifyListeners();
            return c;
        });
    });
}

QFuture<void> ProjectProvider::renameColumn(const QString &columnId, const QString &name) {
    return gated<void>([this, columnId, name] {
        const auto it = std::find_if(m_columns.begin(), m_columns.end(), [&](const KanbanColumn &c) { return c.id == columnId; });
        if (it == m_columns.end()) return async::ready();
        it->name = name;
        return notifyAfter(saveColumns());
    });
}

QFuture<void> ProjectProvider::deleteColumn(const QString &columnId) {
    return gated<void>([this, columnId] {
        m_columns.removeIf([&](const KanbanColumn &c) { return c.id == columnId; });
        return notifyAfter(saveColumns());
    });
}

QFuture<void> ProjectProvider::migrateFrom(int index) {
    for (int i = index; i < m_projects.size(); ++i) {
        const QString id = m_projects[i].id;
        if (std::any_of(m_columns.begin(), m_columns.end(), [&](const KanbanColumn &c) { return c.projectId == id; })) continue;
        m_columns.append(defaultColumns(id, m_newId));
        return saveColumns().then(this, [this, i] { return migrateFrom(i + 1); }).unwrap();
    }
    return async::ready();
}

QFuture<void> ProjectProvider::migrateOldProjects() {
    return gated<void>([this] { return migrateFrom(0); });
}

QFuture<void> ProjectProvider::restoreAll(const QList<Project> &projects) {
    return gated<void>([this, projects] {
        m_projects = projects;
        return notifyAfter(saveProjects());
    });
}

QFuture<void> ProjectProvider::restoreColumns(const QList<KanbanColumn> &columns) {
    return gated<void>([this, columns] {
        m_columns = columns;
        return notifyAfter(saveColumns());
    });
}

QFuture<void> ProjectProvider::restoreColumnsAppend(const QList<KanbanColumn> &columns) {
    return gated<void>([this, columns] {
        for (const KanbanColumn &c : columns)
            if (std::none_of(m_columns.begin(), m_columns.end(), [&](const KanbanColumn &x) { return x.id == c.id; }))
                m_columns.append(c);
        return notifyAfter(saveColumns());
    });
}

QFuture<void> ProjectProvider::whenSaved() {
    return m_projectStore.whenIdle().then(this, [this] { return m_columnStore.whenIdle(); }).unwrap();
}
