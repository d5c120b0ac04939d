#pragma once
// The local terminal's pane view: a tab's split tree as nested resizable splits, and in each
// leaf a pane made of a header bar and the shared terminal view.
//
// The header shows the pane's accent, status and title and carries its buttons; it is also the
// handle by which a pane is dragged onto another pane's edge. The body takes files dropped from
// the desktop (local panes only: their quoted paths are typed, no line end), forwards the wheel
// to full-screen programs in steps of one text line (font size × 1.2), opens the context menu
// on a right click and lets an Alt press select text while the program tracks the mouse.
// The view changes nothing itself: it reports what the user did through its callbacks; only a
// divider drag writes its split's ratio in place. A pane is a TerminalPane over its Pty.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/local_terminal/split_tree.h"
#include "presentation/widgets/terminal/terminal_pane.h"

class QLabel;
class QMenu;
class QPushButton;

namespace lterm {

class Pty;
class Tab;

// The one rule by which paths are quoted for the shell: '' for an empty text, the text itself
// when it holds only [a-zA-Z0-9_./@%+:=,-], else the text in single quotes with every quote
// inside written '\''.
QString shellEscape(const QString &text);
// A pane's colour: green for SSH; else the palette entry (first character of the label − 65)
// mod 6, so A blue, B green, C amber, D violet, E red, F cyan, and a number by its first digit.
QColor paneAccent(const Pty &pane);
QColor labelAccent(const QString &label);

struct PaneViewOptions {
    bool dragActive = false;
    bool isDragSource = false;
    bool canClose = false;
    bool canZoom = false;
    bool zoomed = false;
    qreal fontSize = 13;
    QString fontFamily;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void()> onClose;
    std::function<void(Dir)> onDrop;
    std::function<void(Dir)> onSplit;
    std::function<void(const QString &)> onSshAction;
    std::function<void()> onZoom;
    std::function<void()> onEditStartup;
};

class PaneView : public TerminalPane {
    Q_OBJECT
public:
    static constexpr int kDropDepth = 80;
    // The MIME type of a dragged pane header; the data is the pane's id.
    static const char *const kDragMime;

    PaneView(Pty *pty, PaneViewOptions options, QWidget *parent = nullptr);
    ~PaneView() override;

    // The zone a point of a pane of that size lies in; left and right win in the corners.
    static std::optional<Dir> zoneAt(QSize pane, QPoint point);
    static QString dropLabel(Dir dir);

    Pty *pty() const { return m_pty; }
    QWidget *dropZones() const { return m_zones; }
    QWidget *body() const { return m_body; }
    std::optional<Dir> hoverDir() const { return m_hoverDir; }
    bool fileDragOver() const { return m_fileDragOver; }
    qreal wheelLinePx() const { return m_options.fontSize * 1.2; }

    void setDragState(bool dragActive, bool isDragSource);
    // The screen's terminal font changed: the terminal and the wheel's line step follow.
    void setTerminalFont(const QString &family, qreal size);
    void onFilesDropped(const QStringList &paths);
    // The SSH menu (split right or down into SSH; convert, or reconnect and revert); the caller
    // shows it. Each item's data is its action text.
    QMenu *sshMenu();
    // An SSH pane's connection layer: shown while connecting or failed.
    QWidget *sshOverlay() const { return m_sshOverlay; }
    QPushButton *sshRetry() const { return m_sshRetry; }
    QWidget *statusDot() const { return m_dot; }
    // Amber connecting, green connected, red failed; the accent for a local pane.
    static QColor statusColor(const Pty &pane);
    void focusThisPane() { focusTerminal(Qt::MouseFocusReason); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void startDrag(QPoint pressAt) override;
    void terminalFocusChanged(bool focused) override;
    MenuLook menuLook() const override;

private:
    friend class PaneDropZones;
    friend class PaneBody;
    QWidget *buildHeader();
    void setHover(std::optional<Dir> dir);
    void setFileDragOver(bool on);
    void restyle();
    void paintStatusDot();
    QWidget *buildSshOverlay(QWidget *body);
    void refreshSshOverlay();

    QPointer<Pty> m_pty;
    QWidget *m_dot = nullptr;
    QWidget *m_sshOverlay = nullptr;
    QWidget *m_sshSpinner = nullptr;
    QLabel *m_sshFailIcon = nullptr;
    QLabel *m_sshTitle = nullptr;
    QWidget *m_sshRetryGap = nullptr;
    QPushButton *m_sshRetry = nullptr;
    QLabel *m_sshReason = nullptr;
    QPushButton *m_sshClose = nullptr;
    QPushButton *m_sshForgetKey = nullptr;
    PaneViewOptions m_options;
    QColor m_accent;
    QWidget *m_body = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_fileOverlay = nullptr;
    QWidget *m_zones = nullptr;
    std::optional<Dir> m_hoverDir;
    bool m_fileDragOver = false;
};

// The view of one split: the two children side by side (horizontal) or stacked (vertical) with
// a 5-pixel divider; a divider drag sets the share of the first child, clamped to 0.1–0.9, and
// reports it at every movement.
class ResizableSplit : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDivider = 5;
    static constexpr double kMinRatio = 0.1;
    static constexpr double kMaxRatio = 0.9;

    ResizableSplit(Axis axis, double ratio, std::function<void(double)> onRatio, QWidget *first, QWidget *second,
                   QWidget *parent = nullptr);
    double ratio() const { return m_ratio; }
    QWidget *divider() const { return m_divider; }
    // The divider dragged to `position` (pixels along the axis from the split's start).
    void dragDividerTo(qreal position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    Axis m_axis;
    double m_ratio;
    std::function<void(double)> m_onRatio;
    QWidget *m_first;
    QWidget *m_second;
    QWidget *m_divider;
};

// What the screen hands the renderer: the tab, the screen's drag and zoom state and font, and
// the screen's operations, each given the pane's id first.
struct RenderContext {
    Tab *tab = nullptr;
    std::optional<QString> dragPaneId;
    std::optional<QString> zoomedPaneId;
    qreal fontSize = 13;
    QString fontFamily;
    std::function<void(const QString &)> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void(const QString &)> closePane;
    std::function<void(const QString &, Dir)> onDrop;
    std::function<void(const QString &, Dir)> splitPane;
    std::function<void(const QString &, const QString &)> onSshAction;
    std::function<void()> toggleZoom;
    std::function<void(const QString &)> editStartup;
};

// The view of a node of the tab's tree; a missing node or a leaf without a pane gives an
// empty area. Every pane view made is appended to `made` when given.
QWidget *renderNode(const RenderContext &context, const NodePtr &node, QWidget *parent, QList<PaneView *> *made = nullptr);

} // namespace lterm
