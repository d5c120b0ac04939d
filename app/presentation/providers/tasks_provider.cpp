#include "presentation/providers/tasks_provider.h"

#include <QUuid>
#include <algorithm>

#include "core/utils/log.h"
#include "platform/preferences.h"

TasksProvider::TasksProvider(BoardClock clock, IdSource newId, QObject *parent)
    : Store(parent), m_clock(clock ? std::move(clock) : BoardClock(&BoardTime::now)),
      m_newId(newId ? std::move(newId) : IdSource([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); })),
      m_store(
          {.key = QString::fromLatin1(kTasksKey),
           .storeName = QStringLiteral("TasksProvider"),
           .format = StoredListFormat::TextPerItem,
           .keepGoodElements = true},
          [](const TaskItem &t) { return t.toJson(); }, &TaskItem::fromJson) {}

TasksProvider::~TasksProvider() = default;

void TasksProvider::_sortFree(QList<TaskItem> &cards) {
    std::sort(cards.begin(), cards.end(), [](const TaskItem &a, const TaskItem &b) {
        if (a.isCompleted != b.isCompleted) return !a.isCompleted;
        return taskPriorityRank(a.priority) < taskPriorityRank(b.priority);
    });
}

QFuture<void> TasksProvider::load() {
    auto promise = async::startedPromise();
    m_store.load().then(this, [this, promise](const StoredListLoad<TaskItem> &result) {
        if (result.skipped > 0 || result.state == StoredListState::Unreadable)
            wfLog("TasksProvider") << result.skipped << "stored cards could not be read and were skipped; kept under"
                                   << result.backupKey;
        m_tasks = result.items;
        // A log that does not read as an object of arrays of objects is left as it was.
        if (const auto text = Preferences::instance().getString(QString::fromLatin1(kActivityKey)); text && !text->isEmpty()) {
            const auto parsed = json::parse(*text);
            bool good = parsed && parsed->is_object();
            if (good)
                for (const auto &[project, entries] : parsed->items()) {
                    good = entries.is_array() && std::all_of(entries.begin(), entries.end(), [](const Json &e) { return e.is_object(); });
                    if (!good) break;
                }
            if (good) m_activity = *parsed;
        }
        _sortFree(m_tasks);
        notifyListeners();
        m_gate.open();
        promise->finish();
    });
    return promise->future();
}

QList<TaskItem> TasksProvider::pending() const {
    QList<TaskItem> out;
    for (const TaskItem &t : m_tasks)
        if (!t.isCompleted) out << t;
    return out;
}

QList<TaskItem> TasksProvider::completed() const {
    QList<TaskItem> out;
    for (const TaskItem &t : m_tasks)
        if (t.isCompleted) out << t;
    return out;
}

QList<TaskItem> TasksProvider::byColumn(const QString &columnId) const {
    QList<TaskItem> out;
    for (const TaskItem &t : m_tasks)
        if (!t.isTrashed() && t.columnId == columnId) out << t;
    std::stable_sort(out.begin(), out.end(), [](const TaskItem &a, const TaskItem &b) { return a.order < b.order; });
    return out;
}

QList<TaskItem> TasksProvider::byProject(const QString &projectId) const {
    QList<TaskItem> out;
    for (const TaskItem &t : m_tasks)
        if (!t.isTrashed() && t.projectId == projectId) out << t;
    return out;
}

QList<TaskItem> TasksProvider::trashedByProject(const QString &projectId) const {
    QList<TaskItem> out;
    for (const TaskItem &t : m_tasks)
        if (t.isTrashed() && t.projectId == projectId) out << t;
    std::stable_sort(out.begin(), out.end(), [](const TaskItem &a, const TaskItem &b) {
        return a.deletedAt->microsSinceEpoch() > b.deletedAt->microsSinceEpoch();
    });
    return out;
}

int TasksProvider::pendingCountFor(const QString &projectId) const {
    return int(std::count_if(m_tasks.begin(), m_tasks.end(),
                             [&](const TaskItem &t) { return t.projectId == projectId && !t.isCompleted; }));
}

int TasksProvider::totalCountFor(const QString &projectId) const {
    return int(std::count_if(m_tasks.begin(), m_tasks.end(), [&](const TaskItem &t) { return t.projectId == projectId; }));
}

QList<QPair<BoardTime, QString>> TasksProvider::activityOf(const QString &projectId) const {
    QList<QPair<BoardTime, QString>> out;
    const auto it = m_activity.find(projectId.toStdString());
    if (it == m_activity.end() || !it->is_array()) return out;
    const BoardTime now = m_clock();
    for (auto e = it->rbegin(); e != it->rend(); ++e) {
        std::optional<BoardTime> ts;
        if (const auto t = e->find("ts"); t != e->end() && t->is_string())
            ts = BoardTime::parse(QString::fromStdString(t->get<std::string>()));
        QString text;
        if (const auto x = e->find("text"); x != e->end() && x->is_string()) text = QString::fromStdString(x->get<std::string>());
        out.append({ts.value_or(now), text});
    }
    return out;
}

int TasksProvider::indexOf(const QString &id) const {
    for (int i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i].id == id) return i;
    return -1;
}

QFuture<void> TasksProvider::saveThenNotify() {
    return m_store.save(m_tasks).then(this, [this] { notifyListeners(); });
}

QFuture<TaskItem> TasksProvider::addCard(const NewCard &card) {
    return gated<TaskItem>([this, card] {
        TaskItem t;
        t.id = m_newId();
        t.title = card.title;
        t.description = card.description;
        t.priority = card.priority;
        t.dueDate = card.dueDate;
        t.createdAt = m_clock();
        t.projectId = card.projectId;
        t.columnId = card.columnId;
        t.order = int(std::count_if(m_tasks.begin(), m_tasks.end(),
                                    [&](const TaskItem &x) { return !x.isTrashed() && x.columnId == card.columnId; }));
        t.labels = card.labels;
        t.subTasks = card.subTasks;
        t.attachments = card.attachments;
        m_tasks.append(t);
        return m_store.save(m_tasks).then(this, [this, t] {
            notifyListeners();
            return t;
        });
    });
}

QFuture<void> TasksProvider::update(const TaskItem &card) {
    return gated<void>([this, card] {
        const int i = indexOf(card.id);
        if (i < 0) return async::ready();
        m_tasks[i] = card;
        _sortFree(m_tasks);
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::trash(const QString &id) {
    return gated<void>([this, id] {
        const int i = indexOf(id);
        if (i < 0) return async::ready();
        m_tasks[i].deletedAt = m_clock();
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::restore(const QString &id) {
    return gated<void>([this, id] {
        const int i = indexOf(id);
        if (i < 0) return async::ready();
        m_tasks[i].deletedAt.reset();
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::delete_(const QString &id) {
    return gated<void>([this, id] {
        m_tasks.removeIf([&](const TaskItem &t) { return t.id == id; });
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::deleteByProject(const QString &projectId) {
    return gated<void>([this, projectId] {
        m_tasks.removeIf([&](const TaskItem &t) { return t.projectId == projectId; });
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::moveCardToPosition(const QString &id, const QString &columnId, int index) {
    return gated<void>([this, id, columnId, index] {
        const int at = indexOf(id);
        if (at < 0) return async::ready();
        if (m_tasks[at].columnId == columnId) {
            const QList<TaskItem> column = byColumn(columnId);
            const auto pos = std::find_if(column.begin(), column.end(), [&](const TaskItem &t) { return t.id == id; });
            if (pos == column.end()) return async::ready(); // trashed
            return reorderInColumn(columnId, int(pos - column.begin()), index);
        }
        const int n = int(byColumn(columnId).size());
        const int k = std::clamp(index, 0, n);
        TaskItem &moved = m_tasks[at];
        moved.columnId = columnId;
        moved.order = k;
        moved.isCompleted = false;
        moved.deletedAt.reset();
        // Gap-free numbers in the target, the moved card at slot k.
        QList<TaskItem> others = byColumn(columnId);
        others.removeIf([&](const TaskItem &t) { return t.id == id; });
        QHash<QString, int> orders;
        for (int p = 0; p < others.size(); ++p) orders.insert(others[p].id, p < k ? p : p + 1);
        for (TaskItem &t : m_tasks)
            if (t.id != id && !t.isTrashed() && t.columnId == columnId) t.order = orders.value(t.id, t.order);
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::reorderInColumn(const QString &columnId, int from, int to) {
    return gated<void>([this, columnId, from, to] {
        QList<TaskItem> column = byColumn(columnId);
        if (from < 0 || from >= column.size()) return async::ready();
        const TaskItem card = column.takeAt(from);
        column.insert(std::clamp(to, 0, int(column.size())), card);
        QHash<QString, int> orders;
        for (int p = 0; p < column.size(); ++p) orders.insert(column[p].id, p);
        for (TaskItem &t : m_tasks)
            if (!t.isTrashed() && t.columnId == columnId) t.order = orders.value(t.id, t.order);
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::rehome(const QString &projectId, const std::function<bool(const TaskItem &)> &stranded,
                                    const QString &columnId) {
    bool changed = false;
    for (int i = 0; i < m_tasks.size(); ++i) {
        TaskItem &t = m_tasks[i];
        if (t.projectId != projectId || !stranded(t)) continue;
        t.columnId = columnId;
        t.order = i;
        t.deletedAt.reset();
        changed = true;
    }
    return changed ? saveThenNotify() : async::ready();
}

QFuture<void> TasksProvider::migrateOrphanCards(const QString &projectId, const QString &columnId) {
    return gated<void>([this, projectId, columnId] {
        return rehome(projectId, [](const TaskItem &t) { return !t.columnId.has_value(); }, columnId);
    });
}

QFuture<void> TasksProvider::rehomeStrandedCards(const QString &projectId, const QStringList &columnIds, const QString &columnId) {
    return gated<void>([this, projectId, columnIds, columnId] {
        return rehome(
            projectId, [&](const TaskItem &t) { return !t.isTrashed() && t.columnId && !columnIds.contains(*t.columnId); },
            columnId);
    });
}

void TasksProvider::logActivity(const QString &projectId, const QString &text) {
    const std::string key = projectId.toStdString();
    if (!m_activity.contains(key) || !m_activity[key].is_array()) m_activity[key] = Json::array();
    Json &entries = m_activity[key];
    Json entry = Json::object();
    entry["ts"] = m_clock().toIso();
    entry["text"] = text;
    entries.push_back(std::move(entry));
    while (entries.size() > size_t(kActivityLimit)) entries.erase(entries.begin());
    // The log is not awaited: a failed write goes unnoticed and the next one carries it all.
    if (!Preferences::instance().setString(QString::fromLatin1(kActivityKey), json::dump(m_activity)))
        wfLog("TasksProvider") << "board activity not written";
    notifyListeners();
}

QFuture<void> TasksProvider::restoreAll(const QList<TaskItem> &cards) {
    return gated<void>([this, cards] {
        m_tasks = cards;
        _sortFree(m_tasks);
        return saveThenNotify();
    });
}

QFuture<void> TasksProvider::restoreAppend(const QList<TaskItem> &cards) {
    return gated<void>([this, cards] {
        for (const TaskItem &c : cards)
            if (indexOf(c.id) < 0) m_tasks.append(c);
        _sortFree(m_tasks);
        return saveThenNotify();
    });
}
