#pragma once
// The git panel's diff viewer: one file's diff, unified or side by side, with line numbers,
// change colours, hunk bands, the counts of added and removed lines, wrapping on demand and a
// copy button. Rows are painted as they scroll into view.
#include <QColor>
#include <QList>
#include <QListView>
#include <QString>

#include "domain/services/git/editor_git_diff.h"
#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// The dialog's body: a list painted row by row, unified or split.
class EditorGitDiffView : public QListView {
    Q_OBJECT
public:
    EditorGitDiffView(const QList<EditorGitDiff::DRow> &rows, bool split, bool wrap, bool dark, QWidget *parent = nullptr);
    int rowCount() const;
    bool isSplit() const { return m_split; }
    bool wraps() const { return m_wrap; }
    // The row's number texts and code text as drawn, for tests: unified "old|new|sign|text",
    // split "old|text||new|text", a band "@@|heading".
    QString rowText(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class EditorGitDiffDelegate;
    QList<EditorGitDiff::DRow> m_rows;
    QList<EditorGitDiff::SplitRow> m_pairs;
    bool m_split, m_wrap, m_dark;
};

class EditorGitDiffDialog : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 6000;

    EditorGitDiffDialog(QWidget *host, const QString &title, const QString &subtitle, const QString &diff, const QColor &accent);

    bool isSplit() const { return m_split; }
    bool wraps() const { return m_wrap; }
    void setSplit(bool on);
    void setWrap(bool on);
    int additions() const { return m_additions; }
    int deletions() const { return m_deletions; }
    // The truncation line's text, empty when the whole diff is shown.
    QString truncationText() const;
    // Null when there are no rows ("Tidak ada perubahan" is shown instead).
    EditorGitDiffView *body() const { return m_body; }
    QPushButton *copyButton() const { return m_copy; }

private:
    void rebuild();

    QString m_diff;
    QColor m_accent;
    bool m_split = false, m_wrap = false;
    int m_additions = 0, m_deletions = 0, m_totalLines = 0;
    QVBoxLayout *m_bodyHost = nullptr;
    QWidget *m_bodyWidget = nullptr;
    EditorGitDiffView *m_body = nullptr;
    QLabel *m_truncation = nullptr;
    QLabel *m_plus = nullptr, *m_minus = nullptr;
    QPushButton *m_unified = nullptr, *m_splitButton = nullptr, *m_wrapButton = nullptr, *m_copy = nullptr;
};
