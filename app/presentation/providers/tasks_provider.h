#pragma once
// Every kanban card of every board, trashed ones included, and each board's activity log.
// Cards live in "saved_tasks" (one card text per element), the log in "board_activity_v1".
// A command changes memory when it is called, then writes the whole card list, waits for the
// write and only then notifies; a failed write fails the command's future, keeps the change in
// memory and tells nobody. Commands asked for before the first load has finished wait for it,
// so an early change is neither lost to the stored list nor writes over it.
// Stored cards that do not read are skipped; the stored value is kept under its backup key.
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/task_item.h"
#include "domain/services/security/stored_list.h"

class TasksProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kTasksKey = "saved_tasks";
    static constexpr const char *kActivityKey = "board_activity_v1";
    static constexpr int kActivityLimit = 150;
    using IdSource = std::function<QString()>;

    // Defaults: the current local time and random UUID version 4 texts.
    explicit TasksProvider(BoardClock clock = {}, IdSource newId = {}, QObject *parent = nullptr);
    ~TasksProvider() override;

    QFuture<void> load();
    // Finishes once a load has finished (at once after the first).
    QFuture<void> whenLoaded() { return m_gate.whenOpen(); }

    QList<TaskItem> tasks() const { return m_tasks; }
    QList<TaskItem> pending() const;
    QList<TaskItem> completed() const;
    QList<TaskItem> byColumn(const QString &columnId) const;
    QList<TaskItem> byProject(const QString &projectId) const;
    QList<TaskItem> trashedByProject(const QString &projectId) const;
    int pendingCountFor(const QString &projectId) const;
    int totalCountFor(const QString &projectId) const;
    // Newest first; an entry whose "ts" does not read carries the time of this call.
    QList<QPair<BoardTime, QString>> activityOf(const QString &projectId) const;

    struct NewCard {
        QString title;
        std::optional<QString> description;
        TaskPriority priority = TaskPriority::medium;
        std::optional<BoardTime> dueDate;
        std::optional<QString> projectId;
        std::optional<QString> columnId;
        QStringList labels;
        QList<SubTask> subTasks;
        QList<Attachment> attachments;
    };
    QFuture<TaskItem> addCard(const NewCard &card);
    QFuture<void> update(const TaskItem &card);
    QFuture<void> trash(const QString &id);
    QFuture<void> restore(const QString &id);
    // `delete` is a keyword: the card leaves for good.
    QFuture<void> delete_(const QString &id);
    QFuture<void> deleteByProject(const QString &projectId);
    QFuture<void> moveCardToPosition(const QString &id, const QString &columnId, int index);
    QFuture<void> reorderInColumn(const QString &columnId, int from, int to);
    QFuture<void> migrateOrphanCards(const QString &projectId, const QString &columnId);
    // The project's live cards whose column is none of `columnIds` (a column deleted while they
    // lay in the trash) go to `columnId` by migrateOrphanCards' rule.
    QFuture<void> rehomeStrandedCards(const QString &projectId, const QStringList &columnIds, const QString &columnId);
    void logActivity(const QString &projectId, const QString &text);
    QFuture<void> restoreAll(const QList<TaskItem> &cards);
    QFuture<void> restoreAppend(const QList<TaskItem> &cards);

    // Completed last, then by priority rank; ties in no defined order.
    static void _sortFree(QList<TaskItem> &cards);
    // Finishes when no card write is waiting or being written.
    QFuture<void> whenSaved() { return m_store.whenIdle(); }

private:
    template <typename R> QFuture<R> gated(std::function<QFuture<R>()> op) { return m_gate.run<R>(this, std::move(op)); }
    QFuture<void> saveThenNotify();
    int indexOf(const QString &id) const;
    QFuture<void> rehome(const QString &projectId, const std::function<bool(const TaskItem &)> &stranded,
                         const QString &columnId);

    BoardClock m_clock;
    IdSource m_newId;
    QList<TaskItem> m_tasks;
    Json m_activity = Json::object(); // project id -> array of {ts, text}, oldest first
    StoredList<TaskItem> m_store;
    LoadGate m_gate;
};
