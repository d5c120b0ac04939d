#pragma once
// The projects tool's entry screen: the list of boards as cards with their progress, the add
// sheet, a leftward swipe that deletes a board after a confirmation, and the board on the
// tool's own page stack. It reads the stores at every drawing and keeps no state.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/models/project.h"
#include "presentation/widgets/modal_overlay.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;
class BoardImportDialog;
class ProjectProvider;
class TasksProvider;

// A board's card; a press and leftward drag past 40 % of its width asks to delete it, anything
// shorter slides back. Mouse, touch (as mouse) and horizontal touchpad scrolls drive it.
class ProjectCard : public QWidget {
    Q_OBJECT
public:
    ProjectCard(const Project &project, int total, int pending, QWidget *parent = nullptr);
    const Project &project() const { return m_project; }
    QString badgeText() const;    // empty when nothing is pending
    QString fractionText() const; // "done/total"
    int progressPercent() const;
    QString descriptionLine() const;
    QColor color() const { return m_project.color(); }
    int offset() const { return m_offset; }
    // Lets the card slide back to its place.
    void slideBack();
    // A swipe of `dx` (negative is leftward) released at once, as a drag would end.
    void swipe(int dx);

Q_SIGNALS:
    void tapped();
    void swipedAway();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setOffset(int x);
    void settle();

    Project m_project;
    int m_total, m_pending;
    QWidget *m_face;
    int m_offset = 0;
    int m_pressX = -1;
    bool m_moved = false;
    QVariantAnimation *m_slide;
    class QTimer *m_wheelEnd;
};

// The add sheet: a modal panel rising from the bottom with rounded top corners.
class ProjectAddSheet : public ModalOverlay {
    Q_OBJECT
public:
    explicit ProjectAddSheet(QWidget *host);
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QPushButton *createButton() const { return m_create; }
    int chosenColor() const { return m_color; }
    void chooseColor(int index);

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    QLineEdit *m_name;
    QPlainTextEdit *m_description;
    QPushButton *m_create;
    QList<QWidget *> m_circles;
    int m_color = 0;
};

class ProjectsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsScreen(QWidget *parent = nullptr);

    QList<ProjectCard *> cards() const;
    QString countText() const;
    bool showsEmptyState() const;
    QPushButton *newProjectButton() const { return m_fab; }
    ProjectAddSheet *_showAddDialog();
    void openBoard(const Project &project);
    BoardImportDialog *_showImportBoardDialog();
    // The delete confirmation's text for the project in the current language.
    static QString deleteConfirmationText(const QString &projectName);

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleRedraw();
    void redraw();
    void confirmDelete(ProjectCard *card);

    ProjectProvider &m_projects;
    TasksProvider &m_tasks;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_listHost = nullptr;
    QPushButton *m_fab = nullptr;
    bool m_redrawQueued = false;
};
