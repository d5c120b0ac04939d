#include "presentation/screens/query_builder/query_builder_canvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "presentation/screens/query_builder/canvas_painter.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

// Moves a node with a drag on the widget it watches; a press that does not move runs `tap`.
class NodeDragFilter : public QObject {
public:
    NodeDragFilter(QueryBuilderCanvas *canvas, QString nodeId, std::function<void()> tap, QObject *parent)
        : QObject(parent), m_canvas(canvas), m_nodeId(std::move(nodeId)), m_tap(std::move(tap)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton) return false;
            m_pressed = true;
            m_moved = false;
            m_start = m_last = e->globalPosition();
            return true;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!m_pressed) return false;
            const QPointF now = e->globalPosition();
            if (!m_moved && (now - m_start).manhattanLength() < QApplication::startDragDistance()) return true;
            m_moved = true;
            const QPointF delta = now - m_last;
            m_last = now;
            // The canvas may rebuild the node views; this filter goes with them.
            m_canvas->moveNode(m_nodeId, delta);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_pressed) return false;
            m_pressed = false;
            if (!m_moved && m_tap) m_tap();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QueryBuilderCanvas *m_canvas;
    QString m_nodeId;
    std::function<void()> m_tap;
    bool m_pressed = false;
    bool m_moved = false;
    QPointF m_start;
    QPointF m_last;
};

QString columnText(const _ColumnDef &c) {
    return c.agg == _Agg::none ? c.name : _AggLabel::sqlFn(c.agg) + u'(' + c.name + u')';
}

} // namespace

QueryBuilderCanvas::QueryBuilderCanvas(QueryBuilderCanvasHost *host, QWidget *parent) : QWidget(parent), m_screen(host) {
    setObjectName(QStringLiteral("qbCanvas"));
    setAcceptDrops(true);
    setMinimumSize(200, 200);
    const auto &c = AppTheme::colors();
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("qbCanvasEmpty"));
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *col = new QVBoxLayout(m_empty);
    col->setAlignment(Qt::AlignCenter);
    auto *icon = Kit::iconLabel(QStringLiteral("schema"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 48);
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *text = Kit::label(QStringLiteral("Drag tabel ke sini atau tap +"), c.onSurfaceVariant, Kit::pt(10));
    text->setObjectName(QStringLiteral("qbCanvasEmptyText"));
    col->addWidget(text, 0, Qt::AlignHCenter);
}

void QueryBuilderCanvas::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setClipRect(rect());
    p.fillRect(rect(), c.surfaceContainerLowest);
    auto &s = m_screen->state();
    const _CanvasPainter painter(s._nodes, s._joins, AppTheme::withOpacity(c.outlineVariant, 0.12), c.primary,
                                 QColor(0xE0, 0xE0, 0xE0), [&s](const QString &id) { return s._aliasFor(id); });
    painter.paint(p, size());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_hover ? c.primary : AppTheme::withOpacity(c.outlineVariant, 0.5), m_hover ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QueryBuilderCanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_empty->setGeometry(rect());
}

void QueryBuilderCanvas::setHover(bool on) {
    if (m_hover == on) return;
    m_hover = on;
    update();
}

void QueryBuilderCanvas::dragEnterEvent(QDragEnterEvent *event) {
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kTableMime))) return;
    setHover(true);
    event->acceptProposedAction();
}

void QueryBuilderCanvas::dragMoveEvent(QDragMoveEvent *event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kTableMime))) event->acceptProposedAction();
}

void QueryBuilderCanvas::dragLeaveEvent(QDragLeaveEvent *) { setHover(false); }

void QueryBuilderCanvas::dropEvent(QDropEvent *event) {
    setHover(false);
    const QByteArray payload = event->mimeData()->data(QString::fromLatin1(kTableMime));
    if (payload.isEmpty()) return;
    event->acceptProposedAction();
    m_screen->dropTable(QString::fromUtf8(payload), mapTo(window(), event->position().toPoint()));
}

void QueryBuilderCanvas::moveNode(const QString &nodeId, const QPointF &delta) {
    _TableNode *node = m_screen->state()._node(nodeId);
    if (!node) return;
    const QPointF next = node->pos + delta;
    node->pos = QPointF(std::clamp(next.x(), 0.0, kMaxPos), std::clamp(next.y(), 0.0, kMaxPos));
    if (auto *view = findChild<QWidget *>(QStringLiteral("qbNode:") + nodeId, Qt::FindDirectChildrenOnly))
        view->move(node->pos.toPoint());
    update();
}

void QueryBuilderCanvas::rebuildNodes() {
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != m_empty) {
            // The view may be the one whose press asked for this rebuild: it goes later.
            w->setParent(nullptr);
            w->deleteLater();
        }
    auto &s = m_screen->state();
    m_empty->setVisible(s._nodes.isEmpty());
    m_empty->setGeometry(rect());
    for (const _TableNode &n : s._nodes) {
        QWidget *view = buildNode(n.id);
        view->move(n.pos.toPoint());
        view->show();
    }
    update();
}

QWidget *QueryBuilderCanvas::buildNode(const QString &nodeId) {
    const auto &c = AppTheme::colors();
    auto &s = m_screen->state();
    const _TableNode &n = *s._node(nodeId);
    auto *view = new QFrame(this);
    view->setObjectName(QStringLiteral("qbNode:") + nodeId);
    view->setFixedWidth(int(_CanvasPainter::kNodeWidth));
    // Object names hold a ":", which a style sheet selector cannot name; a property can.
    view->setProperty("qbNodeView", true);
    view->setStyleSheet(QStringLiteral("QFrame[qbNodeView=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(AppTheme::css(c.surface), AppTheme::css(AppTheme::withOpacity(c.primary, 0.4))));
    auto *shadow = new QGraphicsDropShadowEffect(view);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    view->setGraphicsEffect(shadow);
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    auto *header = new QWidget(view);
    header->setObjectName(QStringLiteral("qbNodeHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#qbNodeHeader { background: %1; border-top-left-radius: 7px; border-top-right-radius: 7px; }")
                              .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.12))));
    header->setCursor(Qt::SizeAllCursor);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 5, 4, 5);
    row->setSpacing(6);
    auto *badge = Kit::label(s._aliasFor(nodeId), c.onPrimary, Kit::pt(8), QFont::Bold);
    badge->setObjectName(QStringLiteral("qbAlias"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(20);
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border-radius: 4px; padding: 1px 4px;").arg(AppTheme::css(c.primary)));
    row->addWidget(badge);
    auto *title = new ElidedLabel(n.shortName(), header);
    title->setObjectName(QStringLiteral("qbNodeTitle"));
    title->setFont(Kit::labelFont(Kit::pt(9.5), QFont::DemiBold));
    Kit::setTextColor(title, c.onSurface);
    row->addWidget(title, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QStringLiteral("Hapus"), 16, header);
    close->setObjectName(QStringLiteral("qbRemoveNode"));
    connect(close, &QPushButton::clicked, this, [this, nodeId] {
        m_screen->state()._removeNode(nodeId);
    });
    row->addWidget(close);
    header->installEventFilter(new NodeDragFilter(this, nodeId, nullptr, header));
    col->addWidget(header);

    if (n.loading) {
        auto *spinner = new BusySpinner(16, c.primary, view);
        spinner->setObjectName(QStringLiteral("qbNodeSpinner"));
        auto *box = new QHBoxLayout;
        box->setContentsMargins(0, 10, 0, 10);
        box->addWidget(spinner, 0, Qt::AlignCenter);
        col->addLayout(box);
    } else if (n.unavailable) {
        auto *text = Kit::label(QStringLiteral("Kolom tidak tersedia"), c.error, Kit::pt(9));
        text->setObjectName(QStringLiteral("qbNodeUnavailable"));
        text->setContentsMargins(10, 8, 10, 8);
        col->addWidget(text);
    } else {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("qbColumnList"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < n.columns.size(); ++i) rows->addWidget(buildColumnRow(nodeId, i));
        auto *scroll = new QScrollArea(view);
        scroll->setObjectName(QStringLiteral("qbColumnScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        list->setStyleSheet(QStringLiteral("QWidget#qbColumnList { background: transparent; }"));
        scroll->setWidget(list);
        scroll->setFixedHeight(std::min(list->sizeHint().height(), kListMaxHeight));
        col->addWidget(scroll);
    }
    view->adjustSize();
    return view;
}

QWidget *QueryBuilderCanvas::buildColumnRow(const QString &nodeId, int columnIndex) {
    const auto &c = AppTheme::colors();
    const _ColumnDef &col = m_screen->state()._node(nodeId)->columns[columnIndex];
    const QString name = col.name;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("qbColumn:") + name);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setProperty("qbColumnRow", true);
    row->setStyleSheet(QStringLiteral("QWidget[qbColumnRow=\"true\"] { border-bottom: 1px solid %1; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.4))));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 2, 2);
    line->setSpacing(4);
    auto *check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("qbColumnCheck"));
    check->setChecked(col.selected);
    connect(check, &QCheckBox::toggled, this, [this, nodeId, name](bool on) { m_screen->setColumnSelected(nodeId, name, on); });
    line->addWidget(check);
    if (col.isPk) {
        auto *key = Kit::iconLabel(QStringLiteral("key"), QColor(0xF5, 0xA6, 0x23), 13, row);
        key->setObjectName(QStringLiteral("qbColumnKey"));
        line->addWidget(key);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *label = Kit::label(columnText(col), col.selected ? c.onSurface : c.onSurfaceVariant, Kit::pt(9),
                             col.selected ? QFont::DemiBold : QFont::Normal);
    label->setObjectName(QStringLiteral("qbColumnLabel"));
    texts->addWidget(label);
    if (!col.type.isEmpty()) {
        auto *type = Kit::label(col.type, c.onSurfaceVariant, Kit::pt(7.5));
        type->setObjectName(QStringLiteral("qbColumnType"));
        texts->addWidget(type);
    }
    line->addLayout(texts, 1);
    if (col.alias && !col.alias->isEmpty()) {
        auto *alias = Kit::label(QStringLiteral("→ ") + *col.alias, c.primary, Kit::pt(8));
        alias->setObjectName(QStringLiteral("qbColumnAlias"));
        line->addWidget(alias);
    }
    auto *more = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, QStringLiteral("Agregat / alias"), 16, row);
    more->setObjectName(QStringLiteral("qbColumnMenu"));
    connect(more, &QPushButton::clicked, this, [this, more, nodeId, name] {
        const _ColumnDef *current = m_screen->state()._findCol(nodeId, name);
        if (!current) return;
        auto *menu = new QMenu(window());
        menu->setObjectName(QStringLiteral("qbColumnMenuPopup"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (_Agg agg : {_Agg::none, _Agg::count, _Agg::sum, _Agg::avg, _Agg::min, _Agg::max}) {
            QAction *a = menu->addAction(_AggLabel::label(agg));
            a->setCheckable(true);
            a->setChecked(current->agg == agg);
            connect(a, &QAction::triggered, this, [this, nodeId, name, agg] { m_screen->chooseAggregate(nodeId, name, agg); });
        }
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Set alias…")), &QAction::triggered, this,
                [this, nodeId, name] { m_screen->editAlias(nodeId, name); });
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    line->addWidget(more);
    row->installEventFilter(new NodeDragFilter(this, nodeId, [this, nodeId, name] { m_screen->toggleColumn(nodeId, name); }, row));
    return row;
}
