#pragma once
// The scenario editor of the load tester: one card per group of the selected app, one card
// per step inside an open group, each keyed by its record. A rebuild of a list reuses the card
// of every record still there (so a field keeps its text, focus and cursor when its card
// moves), makes cards for new records and drops the others; a tick rebuilds no card.
//
// Reordering is drag and drop from a card's handle only (the group's drag icon, the step's
// number badge), with a picture of the card (_dragGhost / _stepGhost) as the drag pixmap; steps
// move only within their group. While a run goes the structural actions are disabled and a
// drop changes nothing; text fields and open/close toggles stay live.
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "domain/services/load_tester/load_test_model.h"

class LoadTesterScreenState;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace LoadTesterEditor {
inline const QString kGroupMime = QStringLiteral("application/x-wrenfold-loadtest-group");
inline const QString kStepMime = QStringLiteral("application/x-wrenfold-loadtest-step");

// The reorder rule: nothing while running; a move down drops at the position minus one.
// False when nothing moved.
template <typename T> bool reorder(QList<T> &list, int from, int drop, bool running) {
    if (running || from < 0 || from >= list.size() || drop < 0 || drop > list.size()) return false;
    if (from < drop) --drop;
    if (drop == from) return false;
    list.move(from, drop);
    return true;
}

// The drag pictures; a null record gives the placeholders ("Feature", 0 req; "GET", "Request").
QWidget *_dragGhost(const loadtest::GroupPtr &group);
QWidget *_stepGhost(const loadtest::StepPtr &step);
// The record at a dragged position, null outside the list.
template <typename T> T itemAt(const QList<T> &list, int position) {
    return position >= 0 && position < list.size() ? list[position] : T();
}
} // namespace LoadTesterEditor

// A handle that starts a QDrag of its card's position on press and move.
class LoadTesterDragHandle : public QLabel {
    Q_OBJECT
public:
    LoadTesterDragHandle(QString mime, std::function<QByteArray()> payload, std::function<QWidget *()> ghost, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString m_mime;
    std::function<QByteArray()> m_payload;
    std::function<QWidget *()> m_ghost;
    QPoint m_pressAt;
    bool m_pressed = false;
};

class LoadTesterStepCard;

class LoadTesterGroupCard : public QFrame {
    Q_OBJECT
public:
    LoadTesterGroupCard(std::shared_ptr<LoadTesterScreenState> state, loadtest::ProjectPtr project, loadtest::GroupPtr group,
                        QWidget *parent = nullptr);
    const loadtest::GroupPtr &group() const { return m_group; }
    // Position, delete button, badge, running set, the step list when its records changed.
    void refresh();
    QList<LoadTesterStepCard *> stepCards() const;
    QWidget *stepList() const { return m_stepList; }
    // The drop of a step dragged from `from` at drop position `drop`.
    void dropStep(int from, int drop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int position() const;
    std::shared_ptr<LoadTesterScreenState> m_state;
    loadtest::ProjectPtr m_project;
    loadtest::GroupPtr m_group;
    QLineEdit *m_name;
    QLabel *m_badge;
    QPushButton *m_add, *m_toggle, *m_delete;
    QWidget *m_body, *m_stepList;
    QVBoxLayout *m_steps;
    QLabel *m_empty;
    QHash<loadtest::Step *, QPointer<LoadTesterStepCard>> m_cards;
};

class LoadTesterStepCard : public QFrame {
    Q_OBJECT
public:
    LoadTesterStepCard(std::shared_ptr<LoadTesterScreenState> state, loadtest::GroupPtr group, loadtest::StepPtr step,
                       QWidget *parent = nullptr);
    const loadtest::StepPtr &step() const { return m_step; }
    void refresh();

private:
    int position() const;
    std::shared_ptr<LoadTesterScreenState> m_state;
    std::weak_ptr<loadtest::Group> m_group;
    loadtest::StepPtr m_step;
    QLabel *m_number;
    QComboBox *m_method;
    QPushButton *m_toggle, *m_delete;
    QWidget *m_details;
};

// The group list of one app: the cards in order, the drop target of group drags.
class LoadTesterGroupList : public QWidget {
    Q_OBJECT
public:
    LoadTesterGroupList(std::shared_ptr<LoadTesterScreenState> state, QWidget *parent = nullptr);
    // Shows the selected app's groups, reusing the cards of records still there.
    void refresh();
    QList<LoadTesterGroupCard *> cards() const;
    void dropGroup(int from, int drop);
    // The drop position for a point in `list` coordinates among `cards` (their middles).
    static int dropIndexAt(const QList<QWidget *> &cards, QWidget *list, const QPoint &pos);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::shared_ptr<LoadTesterScreenState> m_state;
    loadtest::ProjectPtr m_project;
    QVBoxLayout *m_layout;
    QHash<loadtest::Group *, QPointer<LoadTesterGroupCard>> m_cards;
};

// Binds an input to a record's text buffer both ways; typing rebuilds nothing.
void bindLoadTestText(QLineEdit *edit, loadtest::TextBuffer &buffer);
void bindLoadTestText(QPlainTextEdit *edit, loadtest::TextBuffer &buffer);
