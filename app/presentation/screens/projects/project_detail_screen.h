#pragma once
// The board of one project: a title bar (back, name and description, info, share, add column,
// trash with its badge, the progress chip) and the columns, side by side under a horizontal
// scroll bar from 700 logical pixels on, else one per page of a pager. It reads both stores at
// every drawing and keeps no copies. At its first showing it gives old boards their default
// columns and puts cards without a column (or whose column is gone) into the first column.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "domain/models/kanban_column.h"
#include "domain/models/project.h"
#include "domain/models/task_item.h"
#include "presentation/widgets/unsaved_changes.h"

class CardEditorDialog;
class KanbanColumnWidget;
class ProjectProvider;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TasksProvider;

// One column per page; a horizontal drag, a touchpad swipe or the arrow keys change the page.
class KanbanPager : public QWidget {
    Q_OBJECT
public:
    explicit KanbanPager(QWidget *parent = nullptr);
    void addPage(QWidget *page);
    int count() const;
    int current() const;
    void setCurrent(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStackedWidget *m_stack;
    int m_pressX = -1;
    int m_wheel = 0;
};

// Typed work in its open card editor counts as the board's unsaved changes (the editor lies
// over the whole window, outside the tab that closes).
class ProjectDetailScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kWideFrom = 700;
    explicit ProjectDetailScreen(const Project &project, QWidget *parent = nullptr);

    bool isPaged() const { return m_paged; }
    QList<KanbanColumnWidget *> columnViews() const;
    QString progressText() const;
    // Empty without trashed cards.
    QString trashBadgeText() const;
    // Whether the start's migrations have finished.
    bool isStarted() const { return m_started; }
    KanbanPager *pager() const { return m_pager; }

    // The move the column views ask for: wide layouts log a move to another column.
    void moveCard(const QString &cardId, const QString &columnId, int position);
    void _showAddColumnDialog();
    void _showEditColumnDialog(const KanbanColumn &column);
    void _confirmDeleteColumn(const KanbanColumn &column);
    // The card editor: a new card in `columnId` (else the first column), or `existingCard`.
    CardEditorDialog *_showCardDialog(const QList<KanbanColumn> &columns, const std::optional<QString> &columnId = std::nullopt,
                                      const std::optional<TaskItem> &existingCard = std::nullopt);
    CardEditorDialog *_showAddCardDialog(const KanbanColumn &column);
    CardEditorDialog *cardEditor() const;
    void _showTrash();
    void _showProjectInfo();
    void _shareBoard();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void scheduleRedraw();
    void redraw();
    void redrawTitle();
    void redrawBody();
    void start();
    KanbanColumnWidget *columnView(const KanbanColumn &column, const QList<KanbanColumn> &columns, int index, bool paged);
    void deleteCardsThenColumn(QStringList ids, QString columnId);

    Project m_project;
    ProjectProvider &m_projects;
    TasksProvider &m_tasks;
    bool m_paged = false;
    bool m_redrawQueued = false;
    bool m_startAsked = false;
    bool m_started = false;
    int m_page = 0;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_trashBadge = nullptr;
    QLabel *m_progress = nullptr;
    QToolButton *m_trashButton = nullptr;
    QWidget *m_body = nullptr;
    QPointer<QScrollArea> m_row;
    QPointer<KanbanPager> m_pager;
    QList<QPointer<KanbanColumnWidget>> m_views;
    QPointer<CardEditorDialog> m_editor;
};
