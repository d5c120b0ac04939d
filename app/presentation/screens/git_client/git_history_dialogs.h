#pragma once
// The dialogs of the git client's history and sidebar; none runs git.
//
// - GitBlameDialog (900 x 600): the header ("Blame", the path or the cut note), then
//   "cannot blame: <reason>" or every blamed line at once on one painted canvas: a block of
//   lines of one commit shows hash, author and date on its first line only, a 3-wide border in
//   the block's colour, and a hairline above every block but the first.
// - GitFileHistoryDialog (620 x 520): the file's commits, or "No history"; a tap closes it with
//   the commit's hash.
// - GitPullModeDialog: the three ways to pull a remote branch into the checked-out one; a tap
//   closes it with "merge", "rebase" or "ff".
#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>

#include "domain/services/git/git_history_actions.h"
#include "presentation/screens/git_client/git_dialog_frame.h"
#include "presentation/screens/git_client/git_row_canvas.h"

class QLabel;

class GitBlameCanvas : public GitRowCanvas {
public:
    GitBlameCanvas(const QList<BlameLine> &lines, QWidget *parent = nullptr);
    // What row i shows.
    struct Row {
        bool blockStart = false, topBorder = false;
        QString hash, author, date; // empty on rows inside a block
        QColor color;
        QString text; // " " for an empty line
    };
    Row rowInfo(int i) const;
    const QList<BlameLine> &lines() const { return m_lines; }
    static constexpr int kLeftColumn = 250;

protected:
    void paintRow(QPainter &p, int row, const QRect &rect) override;
    bool clickable(int) const override { return false; }

private:
    QList<BlameLine> m_lines;
};

class GitBlameDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitBlameDialog(QWidget *host, const BlameView &view);
    QFuture<void> result() const { return m_done.future().then([](std::optional<bool>) {}); }
    GitBlameCanvas *canvas() const { return m_canvas; }
    QLabel *errorLabel() const { return m_error; }
    QString subtitle() const { return m_subtitle; }

private:
    GitBlameCanvas *m_canvas = nullptr;
    QLabel *m_error = nullptr;
    QString m_subtitle;
    DialogOutcome<bool> m_done;
};

class GitFileHistoryDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitFileHistoryDialog(QWidget *host, const QString &path, const QList<Commit> &entries);
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    void choose(const QString &hash);

private:
    DialogOutcome<QString> m_out;
};

class GitPullModeDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitPullModeDialog(QWidget *host, const QString &title);
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    void choose(const QString &mode);

private:
    DialogOutcome<QString> m_out;
};
