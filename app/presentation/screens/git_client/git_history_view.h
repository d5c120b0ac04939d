#pragma once
// The centre of the git client's workspace while no diff is open: the toolbar (40 high: the
// commit search and the branch filter), then the history graph or, while a search is typed, its
// results. With no commits only "No commits yet" shows, under the toolbar while a branch filter
// is set (so a filter that found nothing can be reset).
//
// The graph is one canvas as high as 46 × rows: the lane painter (GitGraphPainter) under the
// rows, each row painted in place (ref chips, subject, avatar, author, date, short hash and the
// "more" button). GitCommitRowLayout is where everything of a row lies, for painting, hit areas
// and tests alike. A tap selects (the uncommitted row selects the staging area); a secondary
// press on a real commit, or its more button, opens the commit menu.
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "domain/services/git/git_types.h"
#include "presentation/screens/git_client/git_graph_painter.h"
#include "presentation/screens/git_client/git_row_canvas.h"

class GitClientScreenState;
class GitHistoryActions;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// Where the parts of one history row lie (canvas coordinates).
struct GitCommitRowLayout {
    QRect row;
    QList<std::pair<GitRef, QRect>> chips; // the first three refs
    QRect subject;
    QString subjectText; // "● " + subject for the uncommitted row
    bool bold = false, italic = false, selected = false;
    bool details = false; // avatar, author, date, hash and menu (real commits only)
    QRect avatar, author, date, hash, more;
    QString hashText;
};

class GitHistoryCanvas : public GitRowCanvas {
public:
    static constexpr int kRowHeight = 46;
    explicit GitHistoryCanvas(GitClientScreenState &state, QWidget *parent = nullptr);
    // Takes the rows, the selection and the colours from the engine.
    void refresh();
    int graphWidth() const;
    // The width a row needs to show everything with the subject at its minimum: the graph,
    // the widest set of chips of the loaded rows, the subject, avatar, date, hash and menu.
    int neededWidth() const;
    GitCommitRowLayout layoutOf(int row) const;
    const GitGraphPainter &painter() const { return m_painter; }

    std::function<void(const QString &hash)> onSelect;
    std::function<void()> onWip;
    std::function<void(const QPoint &globalPos, const Commit &commit)> onMenu;

protected:
    void paintUnder(QPainter &p, const QRect &area) override;
    void paintRow(QPainter &p, int row, const QRect &rect) override;
    void rowPressed(int row, const QPoint &pos, Qt::MouseButton button) override;
    QString toolTipAt(int row, const QPoint &pos) const override;

private:
    GitClientScreenState &m_state;
    GitGraphPainter m_painter;
    mutable std::optional<std::pair<quint64, int>> m_chipsWidth; // (commitsVersion, widest chips)
};

// The search results: one row per matching commit.
class GitSearchCanvas : public GitRowCanvas {
public:
    explicit GitSearchCanvas(QWidget *parent = nullptr);
    void setResults(const QList<Commit> &results, const std::optional<QString> &selected);
    const QList<Commit> &results() const { return m_results; }
    std::function<void(const QString &hash)> onSelect;

protected:
    void paintRow(QPainter &p, int row, const QRect &rect) override;
    void rowPressed(int row, const QPoint &pos, Qt::MouseButton button) override;

private:
    QList<Commit> m_results;
    std::optional<QString> m_selected;
};

class GitHistoryView : public QWidget {
    Q_OBJECT
public:
    GitHistoryView(GitClientScreenState &state, GitHistoryActions &history, QWidget *parent = nullptr);
    void refresh();

    QWidget *toolbar() const { return m_toolbar; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *filterButton() const { return m_filter; }
    GitHistoryCanvas *graph() const { return m_graph; }
    QScrollArea *graphScroll() const { return m_graphScroll; }
    GitSearchCanvas *searchList() const { return m_results; }
    // The page shown: the graph, the results, the no-match text or the no-commits text.
    QWidget *currentPage() const;
    QLabel *noMatchLabel() const { return m_noMatch; }
    QLabel *emptyLabel() const { return m_empty; }
    // Opens the commit menu at a global position (nothing for the uncommitted row).
    void showCommitMenu(const QPoint &globalPos, const Commit &commit);
    void showFilterMenu();

private:
    QWidget *buildToolbar();
    void refreshFilterFace();

    GitClientScreenState &m_state;
    GitHistoryActions &m_history;
    QWidget *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QPushButton *m_filter = nullptr;
    QLabel *m_filterIcon = nullptr, *m_filterLabel = nullptr, *m_filterArrow = nullptr;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_graphScroll = nullptr;
    GitHistoryCanvas *m_graph = nullptr;
    QScrollArea *m_resultsScroll = nullptr;
    GitSearchCanvas *m_results = nullptr;
    QLabel *m_noMatch = nullptr;
    QLabel *m_empty = nullptr;
    QString m_filterFace; // what the filter button shows now
    bool m_syncing = false;
};
