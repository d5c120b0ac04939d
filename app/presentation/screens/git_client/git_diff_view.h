#pragma once
// The git client's diff view: a header bar over a painted body, both drawn from the engine's
// diff fields (diffTitle, diffText, splitDiff, selectedLines, ...) and redrawn on its changed().
//
// Header, left to right: back to the graph; a file icon; the title (bold monospace, elided);
// "+adds" green and "-dels" red when not zero; a gap; while lines are picked in a partially
// stageable diff, the filled teal "Stage N lines" / "Unstage N lines" button and the clear
// button; for a working file, edit (when the screen has an inline editor) and reveal; the
// Unified / Split switch; copy ("Copy diff", message gitc_diff_copied).
//
// Body: one painted list, never a widget per row, so a diff of 100,000 lines scrolls smoothly.
// Unified rows are 18 high: a check box column (18) while line picking is on, two line-number
// gutters (44), the sign (16), the text, and on a hunk header row its hunk buttons. Split rows:
// a hunk header bar 1400 wide, else two 700-wide cells around a 1-wide divider.
#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitClientView;
class ElidedLabel;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace GitDiffStyle {
struct RowStyle {
    std::optional<QColor> background;
    QColor signColor;
    QString sign;
};
// The tint, sign colour and sign of a row kind in the given scheme (on-surface colours).
RowStyle forKind(DiffKind kind, const QColor &onSurface, const QColor &mutedOnSurface);
constexpr int kRowHeight = 18;
constexpr int kCheckWidth = 18;
constexpr int kGutterWidth = 44;
constexpr int kSignWidth = 16;
constexpr int kSplitCellWidth = 700;
constexpr int kSplitHeaderWidth = 1400;
} // namespace GitDiffStyle

// The painted rows of either mode.
class GitDiffBody : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GitDiffBody(GitClientScreenState *state, QWidget *parent = nullptr);

    // Reads the state again (rows are parsed again only when the diff text changed).
    void refresh();

    // Geometry for tests and the look: row i's rectangle in viewport coordinates, and the hunk
    // buttons of a hunk header row (empty when it has none).
    int rowCount() const;
    QRect rowRect(int row) const;
    struct HunkButton {
        QRect rect; // viewport coordinates
        QString tooltip;
        int action = 0; // 0 stage, 1 discard, 2 unstage
    };
    QList<HunkButton> hunkButtons(int row) const;
    bool pickingOn() const { return m_picking; }
    int adds() const { return m_adds; }
    int dels() const { return m_dels; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int contentWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateScrollBars();
    int rowAtY(int y) const;
    void paintUnified(QPainter &p, int first, int last);
    void paintSplit(QPainter &p, int first, int last);
    void paintSplitCell(QPainter &p, int x, int y, const std::optional<int> &line, const std::optional<QString> &text,
                        DiffKind kind);
    void paintGutter(QPainter &p, int x, int y, const std::optional<int> &number);

    GitClientScreenState *m_state;
    QString m_text;
    bool m_wholeFile = false;
    bool m_parsed = false;
    QList<DiffRow> m_rows;
    QList<SplitRow> m_split;
    QList<Hunk> m_hunks;
    bool m_splitMode = false;
    bool m_picking = false;
    int m_maxChars = 0;
    int m_adds = 0, m_dels = 0;
    QFont m_mono, m_gutterFont, m_signFont, m_headerFont;
    int m_charWidth = 7;
};

class GitDiffView : public QWidget {
    Q_OBJECT
public:
    GitDiffView(GitClientScreenState *state, GitClientView *view, QWidget *parent = nullptr);
    GitDiffBody *body() const { return m_body; }
    // Reads the state again; connected to its changed().
    void refresh();

private:
    GitClientScreenState *m_state;
    GitClientView *m_view;
    ElidedLabel *m_title;
    QLabel *m_adds, *m_dels;
    QPushButton *m_stageLines, *m_clear, *m_edit, *m_reveal, *m_unified, *m_split, *m_copy, *m_back;
    QLabel *m_empty;
    GitDiffBody *m_body;
    QStackedLayout *m_stack;
};
