#pragma once
// The code review screen's list column (330 wide): the repo/inbox switch, the thin progress
// bar while a list loads, the list's error line, then one tile per pull request or the empty
// text; and the CI dot that the tiles and the detail show.
#include <QList>
#include <QWidget>

#include "domain/models/git_review.h"
#include "presentation/screens/code_review/code_review_state.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// A filled circle 9 pixels across in the state's colour, with its Indonesian tooltip.
class CiDot : public QWidget {
    Q_OBJECT
public:
    explicit CiDot(CiState state, QWidget *parent = nullptr);
    void setState(CiState state);
    CiState state() const { return m_state; }
    QColor color() const;
    QSize sizeHint() const override { return {9, 9}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CiState m_state;
};

class CodeReviewList : public QWidget {
    Q_OBJECT
public:
    explicit CodeReviewList(CodeReviewHost &host, QWidget *parent = nullptr);

    // Everything again from the state.
    void refresh();
    // Only the tiles' CI dots (the fill writes states one by one).
    void refreshDots();

    QPushButton *modeButton(CodeReviewMode mode) const;
    QProgressBar *progress() const { return m_progress; }
    QLabel *errorLine() const { return m_error; }
    // The tiles in list order (object name "crTile"), and the empty text (null while tiles show).
    QList<QWidget *> tiles() const { return m_tiles; }
    QLabel *emptyText() const { return m_empty; }

private:
    QWidget *tile(const GitPullRequest &pr, bool highlighted);

    CodeReviewHost &m_host;
    QPushButton *m_repoButton, *m_inboxButton;
    QProgressBar *m_progress;
    QLabel *m_error;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QList<QWidget *> m_tiles;
    QList<CiDot *> m_dots;
    QLabel *m_empty = nullptr;
};
