#pragma once
// The pretty and raw text of the JSON response viewer: selectable monospaced text. Coloured
// text is split into tokens only for the lines that come into view, so a large body shows at
// once. A body past kLargeText characters, or with a line past kDisplayLineWidth, is shown
// without wrapping and with its long lines cut every kDisplayLineWidth characters, for display
// only (copies take the body itself): Qt would otherwise lay out one enormous wrapped line
// before the first frame.
#include <QPlainTextEdit>
#include <QString>

class JsonTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kDisplayLineWidth = 2000;
    static constexpr qsizetype kLargeText = 1 << 20;

    explicit JsonTextView(QWidget *parent = nullptr);
    void showText(const QString &text, bool colored);
    bool isColored() const { return m_colored; }
    // Whether the text shown is cut into display lines (no wrapping).
    bool isCut() const { return m_cut; }
    // The text as shown: lines longer than `width` split every `width` characters; `*cut` tells
    // whether anything was split.
    static QString displayLines(const QString &text, qsizetype width, bool *cut = nullptr);
    // Colours the lines in view now (tests; paints do it on a later turn).
    void colorVisibleLines();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_colored = false;
    bool m_colorQueued = false;
    bool m_hasText = false;
    bool m_cut = false;
    QString m_source;
};
