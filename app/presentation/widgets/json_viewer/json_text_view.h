#pragma once
// The pretty and raw text of the JSON response viewer: selectable monospaced text. Coloured
// text is split into tokens only for the lines that come into view, so a large body shows at
// once.
#include <QPlainTextEdit>
#include <QString>

class JsonTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit JsonTextView(QWidget *parent = nullptr);
    void showText(const QString &text, bool colored);
    bool isColored() const { return m_colored; }
    // Colours the lines in view now (tests; paints do it on a later turn).
    void colorVisibleLines();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_colored = false;
    bool m_colorQueued = false;
    bool m_hasText = false;
};
