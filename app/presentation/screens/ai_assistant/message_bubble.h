#pragma once
// One message of the AI chat: the "thinking" line of a loading placeholder, or a bubble of
// plain-text parts and code blocks (ChatMarkdown). A user's bubble stands right, tinted with
// the provider's accent; the others stand left after a "✦" badge. Pressing and holding a
// bubble, or its context menu's Copy, copies the whole message.
//
// A code block is dark in both themes: its tag, Run (runnable languages: the code runner on
// the trimmed code), Preview (HTML: the preview page on the code as captured) and Copy (the
// code as captured). Pages go on the tool's route stack.
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/ai_message.h"

class QTextEdit;
class QTimer;

// Text to read and select, never to edit: wraps (anywhere inside a word too long for the line)
// or, unwrapped, scrolls sideways. As tall as its text.
class ChatTextView;

class CodeBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnackMs = 1000;
    CodeBlock(const QString &code, const QString &language, bool dark, QWidget *parent = nullptr);

    const QString &code() const { return m_code; }
    const QString &language() const { return m_language; }
    const std::optional<QString> &runnableId() const { return m_runnable; }
    bool hasPreview() const { return m_html; }
    // The code as shown: trimmed, unwrapped, selectable.
    QTextEdit *body() const;

    void run();
    void preview();
    void copy();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_code, m_language;
    std::optional<QString> m_runnable;
    bool m_html = false;
    QWidget *m_header = nullptr;
    ChatTextView *m_body = nullptr;
};

class MessageBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kSnackMs = 1000;
    static constexpr int kBadge = 28;

    MessageBubble(const AiMessage &message, bool dark, const QColor &accent, QWidget *parent = nullptr);

    const AiMessage &message() const { return m_message; }
    // The frame that holds the parts (null for the thinking line).
    QWidget *frame() const { return m_frame; }
    // The whole content to the clipboard, "Copied" for a second; nothing for the placeholder.
    void copyContent();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent(bool dark, const QColor &accent);
    int frameWidth(int width) const;
    void place();
    void watchPresses(QWidget *widget);

    AiMessage m_message;
    QWidget *m_badge = nullptr;
    QWidget *m_frame = nullptr;
    QWidget *m_thinking = nullptr;
    QTimer *m_hold = nullptr;
    QPoint m_pressAt;
    mutable int m_hfwWidth = -1, m_hfwHeight = 0;
    mutable int m_naturalWidth = -1;
};
