#pragma once
// The floating list of completion suggestions, a child of the editor's window: 320 wide, at
// most 220 high, one row per suggestion with its badge and a "keyword" or "table" tag, the
// highlighted row tinted. It never takes the focus; a click on a row answers `chosen`.
// Object names for tests: the list "cqSuggestions", its rows "cqSuggestion" (property "index").
#include <QFrame>
#include <QPoint>
#include <QStringList>

class QVBoxLayout;

class SqlSuggestionList : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kMaxHeight = 220;
    static constexpr int kRowEstimate = 44;

    explicit SqlSuggestionList(QWidget *window);
    // Rows from a copy of the suggestions; placed by the caret point (window coordinates).
    void showAt(const QStringList &suggestions, int highlighted, QPoint caretPoint);
    const QStringList &suggestions() const { return m_items; }
    int highlighted() const { return m_highlighted; }
    // Where the list goes for a caret point in a window of the size: left clamped to
    // 8 … width − 328; downwards its top at the point, upwards its bottom 4 above it.
    static QRect placement(QPoint caretPoint, QSize window, int count, int listHeight);

Q_SIGNALS:
    void chosen(int index);

private:
    void rebuild();

    QStringList m_items;
    int m_highlighted = -1;
    QWidget *m_inner = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
