#pragma once
// One file tree of the explorer, painted row by row so that only the rows in view are drawn: a
// project of twenty thousand entries costs what its visible rows cost. The local tree (pink)
// scrolls sideways in a box of the needed width with its thumb always shown; its folder rows take
// a dragged file, its file rows start a drag after a 200 ms hold, and both open the context menu.
// The remote tree (indigo) has no horizontal box, no menu and no drag; an expanded folder without
// a listing shows a small amber spinner row.
#include <QAbstractScrollArea>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <functional>

#include "presentation/screens/code_editor/code_editor_tree_rules.h"

class CodeScrollController;
class QDrag;
class QVariantAnimation;

class CodeEditorFileTree : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Flavour { local, remote };
    static constexpr const char *kPathMime = "application/x-wrenfold-code-editor-file";
    static constexpr int kRowHeight = 24;
    static constexpr int kSpinnerRowHeight = 18;
    static constexpr int kHoldMs = 200;
    static constexpr int kSelectFadeMs = 100;

    explicit CodeEditorFileTree(Flavour flavour, QWidget *parent = nullptr);

    // neededWidth: the width the rows need (local); the box is that or the viewport's width,
    // whichever is larger. 0 keeps the rows at the viewport's width.
    void setRows(QList<FileTreeRow> rows, bool dark, int neededWidth = 0);
    const QList<FileTreeRow> &rows() const { return m_rows; }
    // The horizontal position lives here (the workspace's tree scroll).
    void setScrollController(CodeScrollController *controller);
    // Runs a started drag; QDrag::exec unless set (tests).
    void setDragExec(std::function<Qt::DropAction(QDrag *)> exec) { m_dragExec = std::move(exec); }

    int rowOf(const QString &path, FileTreeRow::Kind kind) const;
    QRect rowRect(int row) const;  // viewport coordinates
    QRect plusRect(int row) const; // a local folder row's "New file here"
    int boxWidth() const;
    int neededWidth() const { return m_needed; }
    // The folder an acceptable drag hovers over, and the file being dragged; empty when none.
    const QString &dropHoverPath() const { return m_dropHover; }
    const QString &draggingPath() const { return m_dragging; }
    QPixmap dragChip(const FileTreeRow &row) const;

Q_SIGNALS:
    void folderTapped(const QString &path);
    void fileTapped(const QString &path);
    void newFileHereTapped(const QString &folder);
    void contextMenuRequested(const QPoint &globalPos, const QString &path, bool isDir);
    void fileDropped(const QString &source, const QString &folder);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int rowAt(const QPoint &viewportPos) const;
    int rowHeight(int row) const;
    void relayout();
    void startDrag(int row);
    // The folder row under the pointer that may take `source`, or -1.
    int dropRowAt(const QPoint &viewportPos, const QString &source) const;
    void setDropHover(const QString &path);
    void paintRow(QPainter &p, const FileTreeRow &row, const QRect &r) const;

    Flavour m_flavour;
    QList<FileTreeRow> m_rows;
    QList<int> m_tops;
    int m_total = 0;
    bool m_dark = false;
    int m_needed = 0;
    CodeScrollController *m_scroll = nullptr;
    std::function<Qt::DropAction(QDrag *)> m_dragExec;
    QTimer m_hold;
    QTimer m_spin;
    int m_spinAngle = 0;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragStarted = false;
    QString m_dragging;
    QString m_dropHover;
    // The selected folder's tint moves from the one selected before over 100 ms.
    QString m_selectedNow, m_selectedBefore;
    QVariantAnimation *m_selectFade;
};
