#pragma once
// The chat's input field: one line high when empty, growing with its text up to five lines and
// scrolling beyond. Enter inserts a line break; Ctrl+Enter (Cmd+Enter on macOS) asks to send.
#include <QPlainTextEdit>

class ChatInput : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5;
    explicit ChatInput(QWidget *parent = nullptr);
    // The height the field asks for with its current text.
    int wantedHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
};
