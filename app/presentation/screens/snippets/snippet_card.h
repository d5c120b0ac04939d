#pragma once
// One snippet of the library: the category stripe, localized title and description, category
// badge, copy control, a code preview of at most three lines and the "#" tags. A tap opens it;
// a leftward drag past a third of its width, the Delete key while it has focus and its context
// menu all ask to delete it (deleteRequested); the screen then asks the user and either lets
// the card go or slides it back.
#include <QString>
#include <QWidget>

#include "domain/models/snippet.h"

class QMenu;
class QToolButton;
class QVariantAnimation;

// Copies a text; shows a green check for two seconds after that.
class SnippetCopyButton : public QWidget {
    Q_OBJECT
public:
    explicit SnippetCopyButton(QString code, QWidget *parent = nullptr);
    bool showsCheck() const { return m_checked; }
    void copy();
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setChecked(bool checked);
    QString m_code;
    bool m_checked = false;
    qreal m_progress = 0; // 0 copy symbol .. 1 check
    QVariantAnimation *m_fade;
};

// The code in the code face, at most three lines, each cut with an ellipsis when too long;
// the third ends in one when more lines follow.
class SnippetCodePreview : public QWidget {
    Q_OBJECT
public:
    explicit SnippetCodePreview(const QString &code, QWidget *parent = nullptr);
    QStringList shownLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    bool m_more = false;
};

class SnippetCard : public QWidget {
    Q_OBJECT
public:
    SnippetCard(const Snippet &snippet, QString title, QString description, QWidget *parent = nullptr);

    const Snippet &snippet() const { return m_snippet; }
    const QString &shownTitle() const { return m_title; }
    // How far the face is dragged to the left (0 at rest, negative while swiped).
    int offset() const { return m_dx; }
    // Back to rest, animated.
    void slideBack();
    // The context menu with its one entry (shown by contextMenuEvent).
    QMenu *contextMenu();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setOffset(int dx);

    Snippet m_snippet;
    QString m_title;
    QWidget *m_face;
    QVariantAnimation *m_slide;
    int m_dx = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};
