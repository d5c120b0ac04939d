#pragma once
// The Markdown renderer of the application: GitHub Flavored Markdown (tables included) as
// selectable text, one style per element (markdown_document.h), on a transparent background.
// The notebook's Markdown cells use it; the Markdown editor, the notes and the chat can too.
//
// - Links show in the primary colour and are not followed; nothing (image or file) is loaded.
// - Code-block boxes (rounded, on the code background) and block quotes (a faint primary tint
//   with a 3-wide primary bar on the left) are painted behind the text.
// - The view is as high as its text at its width and never scrolls; it restyles with the theme.
#include <QTextEdit>

#include "presentation/widgets/markdown_document.h"

class MarkdownView : public QTextEdit {
    Q_OBJECT
public:
    explicit MarkdownView(const QString &markdown = QString(), QWidget *parent = nullptr);

    void setMarkdownText(const QString &markdown);
    const QString &markdownText() const { return m_markdown; }
    MarkdownDocument *markdownDocument() const { return m_document; }
    // The look of the current theme.
    static MarkdownLook currentLook();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    int contentHeight() const;

    MarkdownDocument *m_document;
    QString m_markdown;
    bool m_builtDark = false;
};
