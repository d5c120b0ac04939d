#pragma once
// Every board and the columns of all boards: "saved_projects" and "kanban_columns", each one
// JSON array text. The constructor starts the load. A command changes memory when it is
// called, writes what it changed (waiting for each write) and then notifies; a failed write
// fails the command's future, keeps the change and tells nobody. Commands asked for before the
// first load has finished wait for it. Records that do not read are skipped and the stored
// value is kept under its backup key. The cards of a board live in TasksProvider.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/kanban_column.h"
#include "domain/models/project.h"
#include "domain/services/security/stored_list.h"

class ProjectProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kProjectsKey = "saved_projects";
    static constexpr const char *kColumnsKey = "kanban_columns";
    using IdSource = std::function<QString()>;

    // Defaults: the current local time and random UUID version 4 texts.
    explicit ProjectProvider(BoardClock clock = {}, IdSource newId = {}, QObject *parent = nullptr);
    ~ProjectProvider() override;

    // Reads both lists again, replacing them whole (the backup calls it after a restore).
    QFuture<void> load();

    QList<Project> projects() const { return m_projects; }
    QList<KanbanColumn> columns() const { return m_columns; }
    QList<KanbanColumn> columnsOf(const QString &projectId) const;
    std::optional<KanbanColumn> firstColumnOf(const QString &projectId) const;
    std::optional<Project> projectById(const QString &id) const;

    QFuture<Project> add(const QString &name, const QString &description, int colorIndex);
    void addManually(const Project &project);
    QFuture<void> update(const Project &project);
    QFuture<void> remove(const QString &projectId);
    QFuture<KanbanColumn> createColumn(const QString &projectId, const QString &name, qint64 colorValue);
    QFuture<void> renameColumn(const QString &columnId, const QString &name);
    QFuture<void> deleteColumn(const QString &columnId);
    // Default columns for every board without any; tells no one.
    QFuture<void> migrateOldProjects();
    QFuture<void> restoreAll(const QList<Project> &projects);
    QFuture<void> restoreColumns(const QList<KanbanColumn> &columns);
    QFuture<void> restoreColumnsAppend(const QList<KanbanColumn> &columns);

    QFuture<void> whenSaved();
    // Finishes once the constructor's load is done.
    QFuture<void> whenLoaded() { return m_gate.whenOpen(); }

private:
    template <typename R> QFuture<R> gated(std::function<QFuture<R>()> op) { return m_gate.run<R>(this, std::move(op)); }
    QFuture<void> saveProjects() { return m_projectStore.save(m_projects); }
    QFuture<void> saveColumns() { return m_columnStore.save(m_columns); }
    QFuture<void> notifyAfter(QFuture<void> saved) {
        return saved.then(this, [this] { notifyListeners(); });
    }
    QFuture<void> migrateFrom(int index);

    BoardClock m_clock;
    IdSource m_newId;
    QList<Project> m_projects;
    QList<KanbanColumn> m_columns;
    StoredList<Project> m_projectStore;
    StoredList<KanbanColumn> m_columnStore;
    LoadGate m_gate;
};
