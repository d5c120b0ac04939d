#pragma once
// The right side of the code review screen while a pull request is open: "#n · title" with
// its author and branches, open in browser, AI Review and Merge; the Diff, CI and Comments
// tabs with the 2-pixel progress bar; and the tab's content.
//
// - Diff: the AI review box first (while there is an answer), then one bordered block per
//   changed file whose header folds it; a folded patch is never laid out.
// - CI: the run list (250 wide), the 42-high strip of the run's jobs and the log panel.
// - Comments: one card per comment, then the screen's comment input and Send.
// The view only reads the screen's state; each refresh method redraws one part of it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "presentation/screens/code_review/code_review_state.h"

class BusySpinner;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

// A patch as rows of 11.5-pixel monospace text with line height 1.45, each row tinted by how it
// starts; painted, so only the rows on screen cost anything. At least 600 wide.
class PatchView : public QWidget {
    Q_OBJECT
public:
    explicit PatchView(const QString &patch, QWidget *parent = nullptr);
    int rowCount() const { return int(m_rows.size()); }
    QString rowText(int row) const { return m_rows.at(row); }
    QColor rowBackground(int row) const;
    QColor rowForeground(int row) const;
    int rowHeight() const { return m_rowHeight; }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_rows;
    QList<quint8> m_kinds;
    QFont m_font;
    int m_rowHeight = 0;
    QSize m_size;
};

class CodeReviewDetail : public QWidget {
    Q_OBJECT
public:
    explicit CodeReviewDetail(CodeReviewHost &host, QWidget *parent = nullptr);

    // A newly opened request: everything again.
    void showRequest();
    void refreshHeader();
    void refreshTabs();
    void refreshFiles();
    void refreshAiBox();
    void refreshFold(const QString &path);
    void refreshComments();
    void refreshCi();

    // --- for tests and the look ---
    QLabel *titleLabel() const { return m_title; }
    QLabel *metaLabel() const { return m_meta; }
    QPushButton *browserButton() const { return m_browser; }
    QPushButton *aiButton() const { return m_ai; }
    QPushButton *mergeButton() const { return m_merge; }
    QPushButton *tabButton(int index) const { return m_tabs.value(index); }
    QProgressBar *progress() const { return m_progress; }
    QWidget *currentPage() const;
    // The file blocks in order; a block's patch view is null while it is folded.
    QList<QWidget *> fileBlocks() const { return m_blocks; }
    PatchView *patchOf(int block) const;
    QWidget *aiBox() const { return m_aiBox; }
    QLabel *noFiles() const { return m_noFiles; }
    QList<QWidget *> commentCards() const { return m_commentCards; }
    QPushButton *sendButton() const { return m_send; }
    QList<QWidget *> runRows() const { return m_runRows; }
    QList<QPushButton *> jobChips() const { return m_jobChips; }
    QTextEdit *logView() const { return m_log; }
    QLabel *pickJob() const { return m_pickJob; }
    QWidget *noCi() const { return m_noCi; }

private:
    void buildHeader(QVBoxLayout *col);
    void buildTabs(QVBoxLayout *col);
    QWidget *buildDiffPage();
    QWidget *buildCiPage();
    QWidget *buildCommentsPage();
    QWidget *fileBlock(const GitPrFile &file);
    void fitCommentInput();

    CodeReviewHost &m_host;
    QLabel *m_title = nullptr;
    QLabel *m_meta = nullptr;
    QPushButton *m_browser = nullptr;
    QPushButton *m_ai = nullptr;
    QLabel *m_aiIcon = nullptr;
    BusySpinner *m_aiSpinner = nullptr;
    QPushButton *m_merge = nullptr;
    QList<QPushButton *> m_tabs;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_pages = nullptr;

    // Diff
    QScrollArea *m_diffScroll = nullptr;
    QWidget *m_diffContent = nullptr;
    QVBoxLayout *m_diffLayout = nullptr;
    QWidget *m_aiSlot = nullptr;
    QWidget *m_aiBox = nullptr;
    QLabel *m_noFiles = nullptr;
    QList<QWidget *> m_blocks;

    // CI
    QWidget *m_ciPage = nullptr;
    QWidget *m_ciBody = nullptr;
    QWidget *m_noCi = nullptr;
    QList<QWidget *> m_runRows;
    QList<QPushButton *> m_jobChips;
    QTextEdit *m_log = nullptr;
    QLabel *m_pickJob = nullptr;

    // Comments
    QScrollArea *m_commentScroll = nullptr;
    QList<QWidget *> m_commentCards;
    QPushButton *m_send = nullptr;
    QLabel *m_sendText = nullptr;
    BusySpinner *m_sendSpinner = nullptr;
};
