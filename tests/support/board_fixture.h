#pragma once
// Boards made at test time in the application's stores (fresh preferences), and lookups of
// the screens' parts.
#include <QApplication>
#include <QDateTime>
#include <QWidget>

#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "support/app_stores_test.h"
#include "support/await.h"

namespace boardfixture {

inline TaskItem card(const QString &id, const QString &project, const std::optional<QString> &column, int order,
                     bool completed = false) {
    TaskItem t;
    t.id = id;
    t.title = "Card " + id;
    t.isCompleted = completed;
    t.createdAt = {QDateTime(QDate(2025, 1, 1), QTime(8, 0)), 0};
    t.projectId = project;
    t.columnId = column;
    t.order = order;
    return t;
}

inline TaskItem inTrash(TaskItem t) {
    t.deletedAt = BoardTime{QDateTime(QDate(2025, 2, 1), QTime(9, 0)), 0};
    return t;
}

inline Project project(const QString &id, const QString &name, int colorIndex = 0, const QString &description = {}) {
    return {id, name, description, colorIndex, {QDateTime(QDate(2025, 1, 1), QTime(8, 0)), 0}};
}

inline KanbanColumn column(const QString &id, const QString &project, const QString &name, int order) {
    return {id, name, project, order, 0xFF3B82F6};
}

class BoardTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        testawait::await(projects().whenLoaded(), 5000);
        testawait::await(tasks().whenLoaded(), 5000);
        testawait::await(registry->get<LocaleProvider>().setLanguage("en"), 5000);
    }
    ProjectProvider &projects() { return registry->get<ProjectProvider>(); }
    TasksProvider &tasks() { return registry->get<TasksProvider>(); }
    void seed(const QList<Project> &ps, const QList<KanbanColumn> &cols, const QList<TaskItem> &cards) {
        testawait::await(projects().restoreAll(ps), 5000);
        testawait::await(projects().restoreColumns(cols), 5000);
        testawait::await(tasks().restoreAll(cards), 5000);
    }
    // Lets queued redraws and deferred deletions run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template <typename T> static T *find(QWidget *root, const QString &name) { return root->findChild<T *>(name); }
};

} // namespace boardfixture
