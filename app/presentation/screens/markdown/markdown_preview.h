#pragma once
// The Markdown editor's preview pane: one vertical scroll area (the screen's `_previewScroll`
// is its bar) over the blocks of markdown_gfm.h. Runs of ordinary blocks are selectable rich
// text with the preview's style sheet; every top-level code block is a view of its own that
// scrolls sideways, since one rich-text document cannot scroll a single block; images load
// from http(s) (TLS checked, no cookies, 20 s, at most 32 MiB) or from an existing file, else
// show a placeholder with the title.
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>

#include "presentation/screens/markdown/markdown_gfm.h"

class QNetworkAccessManager;
class QTimer;
class QTextBrowser;
class QVBoxLayout;

namespace mdview {

struct PreviewLook {
    bool dark = false;
    QColor text, onSurfaceVariant, outlineVariant, accent, codeBackground, inlineCode, background;
    static PreviewLook current();
};

// The style sheet of the rich-text runs.
QString previewStyleSheet(const PreviewLook &look);

// A code element's view: the highlighted box (#23241F or #F6F8FA) inside the code-block box.
class PreviewCodeBlock : public QFrame {
    Q_OBJECT
public:
    PreviewCodeBlock(const PreviewBlock &block, const PreviewLook &look, QWidget *parent = nullptr);
    const CodeElement &element() const { return m_element; }
    QTextBrowser *codeView() const { return m_view; }
    // The inner box's colour, absent when the element was left to the renderer.
    std::optional<QColor> boxColour() const { return m_box; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeElement m_element;
    QTextBrowser *m_view = nullptr;
    QColor m_outer;
    std::optional<QColor> m_box;
};

// `_buildImage`: the picture, or the placeholder with the title or "Gambar tidak tersedia".
class PreviewImage : public QFrame {
    Q_OBJECT
public:
    PreviewImage(const QString &url, const QString &title, QNetworkAccessManager *network, QWidget *parent = nullptr);
    bool showsPicture() const { return !m_picture.isNull(); }
    bool showsPlaceholder() const { return m_placeholder; }
    QString placeholderText() const;

Q_SIGNALS:
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture(const QByteArray &bytes);
    void showPlaceholder();
    QString m_title;
    QPixmap m_picture;
    bool m_placeholder = false;
    class QLabel *m_label = nullptr;
};

class PreviewLazyBlock;

class MarkdownPreviewPane : public QScrollArea {
    Q_OBJECT
public:
    explicit MarkdownPreviewPane(QWidget *parent = nullptr);
    // Builds the pane again for the text in the current theme's look.
    void setMarkdown(const QString &markdown);
    const QString &markdown() const { return m_markdown; }
    QWidget *content() const { return m_content; }
    // The views of rich runs, code blocks and images, in order; every view is made and laid out
    // first, so a long document's views all exist afterwards.
    QList<QWidget *> blockViews() const;
    // How many block views exist now (a long document makes only those near the viewport).
    int builtViews() const;
    // Documents of up to this many blocks have every view made at once.
    static constexpr int kEagerBlocks = 200;
    // The network access the images use (tests count on it being one).
    QNetworkAccessManager *network() const { return m_network; }
    // Rebuilds count, for the "one preview update per burst" check.
    int builds() const { return m_builds; }

Q_SIGNALS:
    void linkActivated(const QString &target);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // Makes the views of the blocks within a viewport's height of what is shown; a block made
    // above the shown part moves the bar by its change of height, so the text read stays put.
    void fillView();
    QList<PreviewLazyBlock *> m_blocks;
    // Makes one block's view in the current look; the groups of the current column call it.
    std::function<QWidget *(const PreviewBlock &, QWidget *parent)> m_make;
    QTimer *m_fillSoon = nullptr;
    bool m_filling = false;
    QString m_markdown;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    bool m_builtDark = false;
    int m_builds = 0;
};

} // namespace mdview
