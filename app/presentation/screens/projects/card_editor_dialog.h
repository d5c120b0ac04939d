#pragma once
// The card editor: a new card in a column, or an existing card. It works on copies; the tasks
// store changes only on the primary button (waited for before the dialog closes) or at once on
// Delete (a move to the trash, undone from the board's snack). ×, Cancel, Escape and a click
// outside drop the working state without asking; the board asks about typed work when its tab
// or the window closes (hasTypedWork, save, discard).
#include <QFuture>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/kanban_column.h"
#include "domain/models/task_item.h"
#include "presentation/screens/projects/board_dialog_frame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class CardPriorityChip;
class CardLabelSwatch;

class CardEditorDialog : public BoardDialogFrame {
    Q_OBJECT
public:
    static const QStringList kLabelPalette;
    // The picker's range.
    static const QDate kFirstDay;
    static const QDate kLastDay;

    struct Entry {
        QString projectId;
        QList<KanbanColumn> columns;
        std::optional<QString> columnId;
        std::optional<TaskItem> existingCard;
    };
    using Checklist = QList<QPair<QString, bool>>;

    // `board` anchors the delete's snack and the store calls' lifetime.
    CardEditorDialog(QWidget *board, Entry entry);

    bool isEditMode() const { return m_entry.existingCard.has_value(); }
    QPlainTextEdit *titleField() const { return m_title; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QLineEdit *checklistField() const { return m_checkInput; }
    QComboBox *columnBox() const { return m_columnBox; }

    TaskPriority priority() const { return m_priority; }
    void choosePriority(TaskPriority p);
    QStringList labels() const { return m_labels; }
    void toggleLabel(const QString &color);
    std::optional<BoardTime> dueDate() const { return m_due; }
    // A day at local midnight; none clears it.
    void setDueDay(const std::optional<QDate> &day);
    QString columnId() const { return m_columnId; }
    Checklist checklist() const { return m_checklist; }
    // The add row: Enter or +.
    void addChecklistFromField();
    void toggleChecklistItem(int index);
    void removeChecklistItem(int index);
    QList<Attachment> attachments() const { return m_attachments; }
    void uploadFiles();
    void removeAttachment(int index);
    // The picker over the editor; the day shown first (the working date, else today) clamped to
    // the range.
    void openDatePicker();

    // The primary button: false when the title is blank (nothing stored, the dialog stays).
    QFuture<bool> save();
    void moveToTrash();
    bool hasTypedWork() const;
    QString summary() const;

    // The edit mode's checklist: an item of the old card whose title a pair carries is reused
    // (its id kept, its done state the pair's), each at most once; every other pair is new.
    static QList<SubTask> mapChecklist(const QList<SubTask> &old, const Checklist &pairs);

Q_SIGNALS:
    void changedWorkingState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBody();
    void buildFooter();
    void refreshDue();
    void refreshChecklist();
    void refreshAttachments();
    QString snapshot() const;
    void touched();

    QPointer<QWidget> m_board;
    Entry m_entry;
    TaskPriority m_priority = TaskPriority::medium;
    QString m_columnId;
    QStringList m_labels;
    Checklist m_checklist;
    QList<Attachment> m_attachments;
    std::optional<BoardTime> m_due;
    QString m_initial;
    bool m_saving = false;

    QPlainTextEdit *m_title = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLineEdit *m_checkInput = nullptr;
    QComboBox *m_columnBox = nullptr;
    QList<CardPriorityChip *> m_chips;
    QList<CardLabelSwatch *> m_swatches;
    QWidget *m_dueBox = nullptr;
    QLabel *m_checkCounter = nullptr;
    QVBoxLayout *m_checkRows = nullptr;
    QLabel *m_attachCount = nullptr;
    QVBoxLayout *m_attachRows = nullptr;
};
