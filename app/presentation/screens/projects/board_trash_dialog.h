#pragma once
// The board's trash: the project's trashed cards, newest first, each with Restore and Delete
// permanently; "Empty" deletes the shown ones one after the other. Rebuilt whenever the tasks
// store notifies; nothing asks and nothing goes to the activity log.
#include <QFuture>
#include <QString>
#include <QStringList>

#include "presentation/screens/projects/board_dialog_frame.h"

class QPushButton;

class BoardTrashDialog : public BoardDialogFrame {
    Q_OBJECT
public:
    BoardTrashDialog(QWidget *host, const QString &projectId);
    QPushButton *emptyButton() const { return m_empty; }
    // The ids the rows show, in order.
    QStringList shownIds() const { return m_shown; }
    // Finishes once every card listed when called is gone for good.
    QFuture<void> emptyTrash();

private:
    void rebuild();

    QString m_projectId;
    QStringList m_shown;
    QPushButton *m_empty = nullptr;
};
