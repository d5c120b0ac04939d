#pragma once
// The completion list the code editor floats over its window: 320 wide, rows of 28 with 4 free
// above the first and below the last, at most 200 high (the rows scroll beyond), raised above
// the text. A row shows a "{}" badge, the entry's label, its description cut to fit and a tag,
// "Word" for a word of the text, "Snippet" otherwise; the selected row is tinted with the
// accent and barred on its left. It never takes the focus, so the editor keeps typing.
#include <QAbstractScrollArea>
#include <QColor>
#include <QList>

#include "presentation/widgets/code_editor_control/code_snippets.h"

class CodeSuggestionList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kRowHeight = 28;
    static constexpr int kPadding = 4;
    static constexpr int kMaxHeight = 200;

    explicit CodeSuggestionList(QWidget *window);

    void setEntries(const QList<CodeSnippet> &entries, int selected, bool isDark, const QColor &accent);
    const QList<CodeSnippet> &entries() const { return m_entries; }
    int selected() const { return m_selected; }
    // Scrolls the least that shows the selected row whole.
    void revealSelected();
    // The row under a point of the viewport, or -1.
    int rowAt(const QPoint &viewportPoint) const;
    // The viewport rectangle of a row (before clipping).
    QRect rowRect(int row) const;

Q_SIGNALS:
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateRange();

    QList<CodeSnippet> m_entries;
    int m_selected = 0;
    bool m_dark = false;
    QColor m_accent;
};
