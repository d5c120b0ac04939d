#pragma once
// What the SSH and local terminal panes draw alike: the header's accent tint, the field left
// where a dragged pane was, the content's hover border, and the highlight of a drop zone.
#include <QColor>
#include <QFont>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "presentation/widgets/kit/fade.h"

class QPainter;
class QPixmap;

namespace PaneChrome {

// The band of `depth` pixels along one side of a pane; `Side` is either tool's direction enum.
template <class Side>
QRect zoneRect(QSize pane, int depth, Side side) {
    switch (side) {
    case Side::top: return QRect(0, 0, pane.width(), depth);
    case Side::bottom: return QRect(0, pane.height() - depth, pane.width(), depth);
    case Side::left: return QRect(0, 0, depth, pane.height());
    case Side::right: return QRect(pane.width() - depth, 0, depth, pane.height());
    }
    return {};
}

// A layer over a whole pane that takes drags of one type and reports the zone under the
// pointer: `onHover` as it changes (nothing when the drag leaves or drops), `onDrop` on a zone.
template <class Side>
class DropZoneLayer : public QWidget {
public:
    struct Hooks {
        std::function<std::optional<Side>(QSize, QPoint)> zoneAt;
        std::function<void(std::optional<Side>)> onHover;
        std::function<void(Side)> onDrop;
    };
    DropZoneLayer(QWidget *parent, QString mime, Hooks hooks) : QWidget(parent), m_mime(std::move(mime)), m_hooks(std::move(hooks)) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (!e->mimeData()->hasFormat(m_mime)) return e->ignore();
        e->acceptProposedAction();
        hover(m_hooks.zoneAt(size(), e->position().toPoint()));
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        const auto side = m_hooks.zoneAt(size(), e->position().toPoint());
        hover(side);
        if (side)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { hover(std::nullopt); }
    void dropEvent(QDropEvent *e) override {
        const auto side = m_hooks.zoneAt(size(), e->position().toPoint());
        hover(std::nullopt);
        if (!side) return e->ignore();
        e->acceptProposedAction();
        if (m_hooks.onDrop) m_hooks.onDrop(*side);
    }

private:
    // Said at every move: the pane may have dropped its hover on its own (a drag that ended).
    void hover(std::optional<Side> side) { m_hooks.onHover(side); }

    QString m_mime;
    Hooks m_hooks;
};

// One drop zone at `level` (0 to 1): the accent at 25 % with a 2-pixel border, and the label
// on the accent at 85 % in a box rounded by 8, padded by `padding`, kept inside `bounds`.
void paintZone(QPainter &p, const QRect &zone, const QRect &bounds, const QColor &accent, const QString &label,
               const QFont &font, QSizeF padding, double level = 1.0);

// The chip that follows the pointer while a pane or a tab is dragged: a box rounded by 8 in
// `fill`, an icon and a white bold label, with a shadow in `shadow` (a glow when it is opaque
// enough to read as the accent, else a plain drop shadow). `margin` leaves room for the shadow.
struct DragChip {
    QSizeF box{160, 28};
    QColor fill;
    QColor shadow;
    QString icon;
    QString label;
    QFont font;
    double iconSize = 14;
    QPointF margin{12, 10};
};
QPixmap paintDragChip(const DragChip &chip, qreal dpr);

// The header's tint: the accent at 12 % over a line at 35 %, fainter while its pane is dragged.
class HeaderTint : public QWidget {
public:
    HeaderTint(QColor accent, QWidget *parent) : QWidget(parent), m_accent(accent) {}
    void setFaint(bool faint);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_accent;
    bool m_faint = false;
};

// Where the dragged pane was: the accent at `fill` with a large icon.
class DragPlaceholder : public QWidget {
public:
    DragPlaceholder(QColor fill, QString icon, QColor iconColor, QWidget *parent)
        : QWidget(parent), m_fill(fill), m_icon(std::move(icon)), m_iconColor(iconColor) {}

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    QString m_icon;
    QColor m_iconColor;
};

// The content's 2-pixel border while a drag hovers one of its zones; it comes and goes over
// 100 ms.
class BorderFrame : public QWidget {
public:
    explicit BorderFrame(QWidget *parent) : QWidget(parent), m_fade(this, 100) {}
    // An invalid colour takes the border away.
    void setBorder(QColor color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_border;
    Kit::Fade m_fade;
};

} // namespace PaneChrome
