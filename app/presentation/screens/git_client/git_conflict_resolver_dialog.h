#pragma once
// The conflict resolver (940 x 660): the file's segments in order, context dimmed (a long one
// shortened to its first and last three lines), each block as a card with its number, the Ours,
// Theirs and Both picks, the two sides and an editable result that starts as "ours". Save &
// Resolve writes the rebuilt file text through `write` and closes with it once that landed
// (without a `write`, at once); Cancel and the close icon give nothing. The picks and edits are
// asked about when the window closes.
#include <QList>
#include <QString>

#include "domain/services/git/git_conflict.h"
#include "presentation/screens/git_client/git_dialog_frame.h"

class QPlainTextEdit;
class QVBoxLayout;

class GitConflictResolverDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitConflictResolverDialog(QWidget *host, const QString &path, const QString &text, GitWriteText write = {});
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    const QList<ConflictSeg> &segments() const { return m_segs; }
    int conflictCount() const { return GitConflict::blockCount(m_segs); }
    // The result editor of block `block` (0-based, file order).
    QPlainTextEdit *resultEditor(int block) const { return m_results.value(block); }
    // A pick: replaces the block's result, edits included.
    void set(int block, const QString &text);
    QString rebuilt() const;
    void accept();

private:
    QWidget *contextSegment(const ConflictSeg &seg, QWidget *parent);
    QWidget *conflictCard(const ConflictSeg &seg, int number, QWidget *parent);

    bool m_crlf;
    QList<ConflictSeg> m_segs;
    QList<QPlainTextEdit *> m_results;
    DialogOutcome<QString> m_out;
    GitDialogParts::HeldText m_hold;
};
