#include "presentation/screens/shell/home_tools_grid.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/menu_management_screen.h"
#include "presentation/screens/shell/settings_sheet.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/route_stack.h"

namespace {
constexpr int kControlsHeight = 30;
constexpr int kGap = 10;
constexpr int kEditRowHeight = 56;
const char *const kRowMime = "application/x-wrenfold-tool-row";

void drawBadge(QPainter &p, const QRectF &area, const QString &text, const QColor &color, qreal pt, Qt::Alignment align) {
    QFont f = p.font();
    f.setPointSizeF(pt);
    f.setBold(true);
    const QFontMetricsF fm(f);
    const qreal w = qMin(fm.horizontalAdvance(text) + 10, area.width());
    const qreal h = fm.height() + 2;
    const qreal x = (align & Qt::AlignRight) ? area.right() - w : area.left();
    const QRectF box(x, area.center().y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(color, 0.15));
    p.drawRoundedRect(box, h / 2, h / 2);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, box.width() - 6));
}

// The edit mode's list: one row per shown tool, dragged straight away to a new place.
class EditList : public QWidget {
public:
    EditList(QList<ToolDef> defs, std::function<void(int, int)> onMove, QWidget *parent)
        : QWidget(parent), m_defs(std::move(defs)), m_onMove(std::move(onMove)) {
        setObjectName(QStringLiteral("toolEditList"));
        setAcceptDrops(true);
        setFixedHeight(int(m_defs.size()) * (kEditRowHeight + 6));
    }
    int rowAt(int y) const { return qBound(0, y / (kEditRowHeight + 6), int(m_defs.size()) - 1); }
    int gapAt(int y) const {
        const int step = kEditRowHeight + 6;
        return qBound(0, (y + step / 2) / step, int(m_defs.size()));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < m_defs.size(); ++i) {
            const ToolDef &d = m_defs[i];
            const QRectF row(0.5, i * (kEditRowHeight + 6) + 0.5, width() - 1, kEditRowHeight);
            p.setOpacity(i == m_dragging ? 0.4 : 1.0);
            p.setPen(QPen(c.outlineVariant, 1));
            p.setBrush(c.surfaceContainerLow);
            p.drawRoundedRect(row, 10, 10);
            const QRectF tile(row.left() + 10, row.center().y() - 17, 34, 34);
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(d.color, 0.14));
            p.drawRoundedRect(tile, 8, 8);
            p.drawPixmap(QPointF(tile.left() + 7, tile.top() + 7),
                         MaterialIcons::pixmap(d.icon, d.color, 20, devicePixelRatioF()));
            QFont tf = font();
            tf.setPointSizeF(9.5);
            tf.setWeight(QFont::DemiBold);
            p.setFont(tf);
            p.setPen(c.onSurface);
            const QRectF text(tile.right() + 10, row.top() + 8, row.width() - tile.right() - 50, 20);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(tf).elidedText(d.title, Qt::ElideRight, text.width()));
            QFont sf = font();
            sf.setPointSizeF(8);
            p.setFont(sf);
            p.setPen(c.onSurfaceVariant);
            const QRectF sub(text.left(), text.bottom(), text.width(), 18);
            p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(sf).elidedText(d.subtitle, Qt::ElideRight, sub.width()));
            p.drawPixmap(QPointF(row.right() - 30, row.center().y() - 10),
                         MaterialIcons::pixmap(QStringLiteral("drag_handle"), c.onSurfaceVariant, 20, devicePixelRatioF()));
        }
        p.setOpacity(1);
        if (m_dropGap >= 0) {
            const int y = m_dropGap * (kEditRowHeight + 6) - 3;
            p.fillRect(QRect(0, qMax(0, y - 1), width(), 2), c.primary);
        }
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton || m_defs.isEmpty()) return;
        m_press = e->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!(e->buttons() & Qt::LeftButton) || m_press.isNull()) return;
        if ((e->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance()) return;
        const int from = rowAt(m_press.y());
        m_press = {};
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kRowMime), QByteArray::number(from));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const QRect rowRect(0, from * (kEditRowHeight + 6), width(), kEditRowHeight);
        drag->setPixmap(grab(rowRect));
        drag->setHotSpot(e->position().toPoint() - rowRect.topLeft());
        m_dragging = from;
        update();
        drag->exec(Qt::MoveAction);
        m_dragging = -1;
        m_dropGap = -1;
        update();
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        m_dropGap = gapAt(e->position().toPoint().y());
        update();
        e->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override {
        m_dropGap = -1;
        update();
    }
    void dropEvent(QDropEvent *e) override {
        const int from = e->mimeData()->data(QString::fromLatin1(kRowMime)).toInt();
        const int to = gapAt(e->position().toPoint().y());
        m_dropGap = -1;
        e->acceptProposedAction();
        auto move = m_onMove;
        QMetaObject::invokeMethod(
            qApp, [move, from, to] { move(from, to); }, Qt::QueuedConnection);
    }

private:
    QList<ToolDef> m_defs;
    std::function<void(int, int)> m_onMove;
    QPoint m_press;
    int m_dragging = -1;
    int m_dropGap = -1;
};

} // namespace

// ---------------------------------------------------------------------------------------------

FeatureCard::FeatureCard(const ToolDef &def, const QString &badge, bool compact, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_def(def), m_badge(badge), m_compact(compact), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("featureCard_") + def.id);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setToolTip(def.title + QLatin1Char('\n') + def.subtitle);
}

void FeatureCard::tap() {
    if (m_onTap) m_onTap();
}

void FeatureCard::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void FeatureCard::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = m_def.color;
    p.setPen(QPen(m_compact ? AppTheme::withOpacity(accent, 0.35) : c.outlineVariant, 1));
    QColor fill = c.surfaceContainerLow;
    if (underMouse()) fill = c.dark ? fill.lighter(112) : fill.darker(103);
    p.setBrush(m_compact ? AppTheme::withOpacity(accent, c.dark ? 0.10 : 0.06) : fill);
    p.drawRoundedRect(box, 12, 12);
    if (m_compact) {
        const QRectF tile(box.left() + 10, box.top() + 10, 28, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(accent, 0.16));
        p.drawRoundedRect(tile, 7, 7);
        p.drawPixmap(QPointF(tile.left() + 5, tile.top() + 5),
                     MaterialIcons::pixmap(m_def.icon, accent, 18, devicePixelRatioF()));
        if (!m_badge.isEmpty())
            drawBadge(p, QRectF(tile.right() + 6, tile.top(), box.right() - 10 - tile.right() - 6, tile.height()), m_badge,
                      accent, 6.5, Qt::AlignRight);
        QFont tf = font();
        tf.setPointSizeF(9);
        tf.setBold(true);
        p.setFont(tf);
        p.setPen(c.onSurface);
        const QRectF text(box.left() + 10, tile.bottom() + 4, box.width() - 20, box.bottom() - tile.bottom() - 8);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(tf).elidedText(m_def.title, Qt::ElideRight, text.width()));
        return;
    }
    const qreal tileSize = qMin<qreal>(36, box.height() - 16);
    const QRectF tile(box.left() + 12, box.center().y() - tileSize / 2, tileSize, tileSize);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(accent, 0.14));
    p.drawRoundedRect(tile, 9, 9);
    const int iconSize = int(tileSize * 0.56);
    p.drawPixmap(QPointF(tile.center().x() - iconSize / 2.0, tile.center().y() - iconSize / 2.0),
                 MaterialIcons::pixmap(m_def.icon, accent, iconSize, devicePixelRatioF()));
    QFont tf = font();
    tf.setPointSizeF(9.25);
    tf.setWeight(QFont::DemiBold);
    QFont sf = font();
    sf.setPointSizeF(7.75);
    const qreal left = tile.right() + 10, right = box.right() - 12;
    qreal titleRight = right;
    const qreal lineH = QFontMetricsF(tf).height();
    const qreal top = box.center().y() - (lineH + QFontMetricsF(sf).height() + 2) / 2;
    if (!m_badge.isEmpty()) {
        QFont bf = font();
        bf.setPointSizeF(6.5);
        bf.setBold(true);
        const qreal bw = qMin(QFontMetricsF(bf).horizontalAdvance(m_badge) + 10, (right - left) / 2);
        drawBadge(p, QRectF(right - bw, top, bw, lineH), m_badge, accent, 6.5, Qt::AlignRight);
        titleRight = right - bw - 6;
    }
    p.setFont(tf);
    p.setPen(c.onSurface);
    const QRectF title(left, top, titleRight - left, lineH);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(tf).elidedText(m_def.title, Qt::ElideRight, title.width()));
    p.setFont(sf);
    p.setPen(c.onSurfaceVariant);
    const QRectF sub(left, title.bottom() + 2, right - left, QFontMetricsF(sf).height());
    p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(sf).elidedText(m_def.subtitle, Qt::ElideRight, sub.width()));
}

// ---------------------------------------------------------------------------------------------

HomeToolsGrid::HomeToolsGrid(int maxColumns, QStringList excludedIds, std::function<void(int)> onNavigate, QWidget *parent)
    : QWidget(parent), m_maxColumns(maxColumns), m_excluded(std::move(excludedIds)), m_onNavigate(std::move(onNavigate)) {
    setObjectName(QStringLiteral("homeToolsGrid"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_controls = new QWidget(this);
    auto *h = new QHBoxLayout(m_controls);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addStretch(1);
    auto *manage = new QPushButton(QStringLiteral("Kelola"), m_controls);
    manage->setObjectName(QStringLiteral("gridManage"));
    manage->setFlat(true);
    manage->setCursor(Qt::PointingHandCursor);
    connect(manage, &QPushButton::clicked, this, [this] { RouteStack::pushFrom(this, new MenuManagementScreen); });
    m_editButton = new QPushButton(m_controls);
    m_editButton->setObjectName(QStringLiteral("gridEdit"));
    m_editButton->setFlat(true);
    m_editButton->setCursor(Qt::PointingHandCursor);
    connect(m_editButton, &QPushButton::clicked, this, [this] { setEditing(!m_editing); });
    h->addWidget(manage);
    h->addWidget(m_editButton);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("gridBody"));
    if (auto *r = StoreRegistry::current()) {
        connect(&r->get<MenuVisibilityProvider>(), &Store::changed, this, &HomeToolsGrid::rebuild);
        connect(&r->get<ConnectionProvider>(), &Store::changed, this, &HomeToolsGrid::rebuild);
        connect(&r->get<ActiveSessionProvider>(), &Store::changed, this, &HomeToolsGrid::rebuild);
        connect(&r->get<SnippetProvider>(), &Store::changed, this, &HomeToolsGrid::rebuild);
    }
    loadOrder();
    rebuild();
}

void HomeToolsGrid::loadOrder() {
    const QStringList stored = Preferences::instance().getStringList(ToolsCatalogue::kOrderKey).value_or(QStringList());
    m_order = ToolsCatalogue::mergeOrder(stored, ToolsCatalogue::ids());
}

void HomeToolsGrid::saveOrder() { Preferences::instance().setStringList(ToolsCatalogue::kOrderKey, m_order); }

QStringList HomeToolsGrid::orderedIds() const { return ToolsCatalogue::mergeOrder(m_order, ToolsCatalogue::ids()); }

QStringList HomeToolsGrid::shownIds() const {
    MenuVisibilityProvider *vis = StoreRegistry::current() ? &stores<MenuVisibilityProvider>() : nullptr;
    return ToolsCatalogue::shownIds(orderedIds(), m_excluded, [vis](const QString &id) { return !vis || vis->isVisible(id); });
}

QList<FeatureCard *> HomeToolsGrid::cards() const {
    QList<FeatureCard *> out;
    for (QWidget *w : m_items)
        if (auto *c = qobject_cast<FeatureCard *>(w)) out << c;
    return out;
}

void HomeToolsGrid::setEditing(bool editing) {
    if (m_editing == editing) return;
    m_editing = editing;
    rebuild();
}

void HomeToolsGrid::moveShown(int from, int to) {
    const QStringList next = ToolsCatalogue::reorder(orderedIds(), shownIds(), from, to);
    if (next == orderedIds() && next == m_order) return;
    m_order = next;
    rebuild();
    saveOrder();
}

void HomeToolsGrid::tapTool(const QString &id) {
    const QList<ToolDef> defs = ToolsCatalogue::all();
    const ToolDef *def = nullptr;
    for (const ToolDef &d : defs)
        if (d.id == id) def = &d;
    if (!def) return;
    if (def->opensSettings) {
        SettingsSheet::show(this);
        return;
    }
    const int index = ToolsCatalogue::navIndexFor(id);
    if (m_onNavigate && index > 0) {
        m_onNavigate(index);
        return;
    }
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::page;
    RouteStack::pushFrom(this, ToolScreens::create(id, ctx));
}

void HomeToolsGrid::rebuild() {
    const auto &c = AppTheme::colors();
    m_editButton->setText(m_editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    m_editButton->setIcon(MaterialIcons::icon(m_editing ? QStringLiteral("check") : QStringLiteral("edit"),
                                              m_editing ? c.primary : c.onSurfaceVariant, 14));
    m_editButton->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(m_editing ? c.primary : c.onSurfaceVariant)));
    if (auto *manage = m_controls->findChild<QPushButton *>(QStringLiteral("gridManage"))) {
        manage->setIcon(MaterialIcons::icon(QStringLiteral("tune"), c.onSurfaceVariant, 14));
        manage->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    }
    for (QWidget *w : m_items) {
        w->hide();
        w->deleteLater(); // may hold the card whose tap got us here
    }
    m_items.clear();
    const QList<ToolDef> defs = ToolsCatalogue::all();
    QHash<QString, ToolDef> byId;
    for (const ToolDef &d : defs) byId.insert(d.id, d);
    const QStringList shown = shownIds();
    if (m_editing) {
        QList<ToolDef> rows;
        for (const QString &id : shown)
            if (byId.contains(id)) rows << byId.value(id);
        auto *list = new EditList(
            rows, [this](int from, int to) { moveShown(from, to); }, m_body);
        list->show();
        m_items << list;
    } else {
        const HomeCounts counts = HomeCounts::read();
        for (const QString &id : shown) {
            if (!byId.contains(id)) continue;
            const ToolDef d = byId.value(id);
            auto *card = new FeatureCard(
                d, d.badgeFor(counts), m_maxColumns < 4, [this, id] { tapTool(id); }, m_body);
            card->show();
            m_items << card;
        }
    }
    layoutCards();
    updateGeometry();
}

int HomeToolsGrid::heightForWidth(int width) const {
    const int shown = int(m_items.size());
    int body = 0;
    if (m_editing) {
        body = m_items.isEmpty() ? 0 : m_items.first()->height();
    } else if (shown > 0) {
        const int cols = ToolsCatalogue::responsiveCols(m_maxColumns, width);
        const qreal cardW = (width - (cols - 1) * kGap) / qreal(cols);
        const int cardH = qMax(48, int(cardW / ToolsCatalogue::cardAspect(cols)));
        const int rows = (shown + cols - 1) / cols;
        body = rows * cardH + (rows - 1) * kGap;
    }
    return kControlsHeight + 6 + body + 16;
}

QSize HomeToolsGrid::sizeHint() const { return {640, heightForWidth(640)}; }
QSize HomeToolsGrid::minimumSizeHint() const { return {200, heightForWidth(width() > 0 ? width() : 640)}; }

void HomeToolsGrid::layoutCards() {
    const int w = width();
    m_controls->setGeometry(0, 0, w, kControlsHeight);
    const int bodyTop = kControlsHeight + 6;
    m_body->setGeometry(0, bodyTop, w, qMax(0, heightForWidth(w) - bodyTop - 16));
    if (m_editing) {
        if (!m_items.isEmpty()) m_items.first()->setGeometry(0, 0, w, m_items.first()->height());
    } else {
        m_columns = ToolsCatalogue::responsiveCols(m_maxColumns, w);
        const qreal cardW = (w - (m_columns - 1) * kGap) / qreal(m_columns);
        m_cardHeight = qMax(48, int(cardW / ToolsCatalogue::cardAspect(m_columns)));
        for (int i = 0; i < m_items.size(); ++i) {
            const int col = i % m_columns, row = i / m_columns;
            m_items[i]->setGeometry(int(col * (cardW + kGap)), row * (m_cardHeight + kGap), int(cardW), m_cardHeight);
        }
    }
    const int h = heightForWidth(w);
    if (minimumHeight() != h) setMinimumHeight(h);
    if (maximumHeight() != h) setMaximumHeight(h);
}

void HomeToolsGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

void HomeToolsGrid::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) HomeCards::refreshLater(this, m_queued, [this] { rebuild(); });
}
