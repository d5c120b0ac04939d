#include "presentation/screens/diagram_editor/diagram_shape_palette.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/diagram_editor/diagram_canvas.h"
#include "presentation/screens/diagram_editor/diagram_painter.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

QPixmap diagPaletteTechPixmap(const diagram::TechIcon &icon, int size) {
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    diagram::DiagramPainter::_glyph(p, icon, QPointF(size / 2.0, size / 2.0), QColor::fromRgba(icon.color), size);
    return pm;
}

} // namespace

// ---- tile ----

DiagramPaletteTile::DiagramPaletteTile(diagram::PaletteDrag drag, const QString &tooltip, QWidget *parent)
    : QFrame(parent), m_drag(std::move(drag)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("diagramPaletteTile"));
    setFixedSize(DiagramShapePalette::kTile, DiagramShapePalette::kTile);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#diagramPaletteTile { border: 1px solid %1; border-radius: 8px; background: transparent; }"
                                 "#diagramPaletteTile:hover { background: %2; }")
                      .arg(AppTheme::css(c.outlineVariant), AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
    auto *l = new QLabel(this);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setGeometry(0, 0, width(), height());
    if (m_drag.iconKey) {
        if (const diagram::TechIcon *icon = diagram::techIcon(*m_drag.iconKey)) l->setPixmap(diagPaletteTechPixmap(*icon, 18));
    } else if (m_drag.shape) {
        for (const diagram::ShapeSpec &spec : diagram::shapeSpecs())
            if (spec.shape == *m_drag.shape) l->setPixmap(MaterialIcons::pixmap(QString::fromLatin1(spec.icon), c.onSurface, 20, devicePixelRatioF()));
    }
}

void DiagramPaletteTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    m_pressed = true;
    m_pressPos = event->position().toPoint();
}

void DiagramPaletteTile::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    m_pressed = false;
    startDrag();
}

void DiagramPaletteTile::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && clicked) clicked();
}

void DiagramPaletteTile::startDrag() {
    auto *mime = new QMimeData;
    if (m_drag.iconKey)
        mime->setData(QLatin1String(DiagramCanvas::kIconMime), m_drag.iconKey->toUtf8());
    else if (m_drag.shape)
        mime->setData(QLatin1String(DiagramCanvas::kShapeMime), QByteArray::number(int(*m_drag.shape)));
    // The copy under the pointer at 85 %, the tile left behind at 35 %.
    const QPixmap shot = grab();
    QPixmap ghost(shot.size());
    ghost.setDevicePixelRatio(shot.devicePixelRatio());
    ghost.fill(Qt::transparent);
    {
        QPainter p(&ghost);
        p.setOpacity(0.85);
        p.drawPixmap(0, 0, shot);
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(ghost);
    drag->setHotSpot(QPoint(width() / 2, height() / 2));
    auto *dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.35);
    setGraphicsEffect(dim);
    drag->exec(Qt::CopyAction);
    setGraphicsEffect(nullptr);
}

// ---- palette ----

DiagramShapePalette::DiagramShapePalette(DiagramCommands &commands, QWidget *parent) : QWidget(parent), m_cmd(commands) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("diagramShapePalette"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 0);
    v->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("diagramShapeSearch"));
    m_search->setPlaceholderText(tr_("diag_search_shapes"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_search->setFont(Kit::labelFont(12));
    // The app's field padding is too deep for this narrow column: the placeholder was cut.
    m_search->setStyleSheet(QStringLiteral("#diagramShapeSearch { padding: 5px 4px; }"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    v->addWidget(m_search);

    auto *connect = new QPushButton(Kit::buttonText(tr_("diag_connect_mode")), this);
    connect->setObjectName(QStringLiteral("diagramConnectMode"));
    connect->setCursor(Qt::PointingHandCursor);
    connect->setCheckable(true);
    QObject::connect(connect, &QPushButton::clicked, this, [this] {
        if (toggleConnect) toggleConnect();
    });
    m_connect = connect;
    v->addWidget(connect);

    QPushButton *image = Kit::outlinedButton(c.onSurface, QStringLiteral("image"), tr_("diag_import_image"), this);
    image->setObjectName(QStringLiteral("diagramImportImage"));
    image->setFixedHeight(34);
    QObject::connect(image, &QPushButton::clicked, this, [this] {
        if (importImage) importImage();
    });
    v->addWidget(image);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("diagramPaletteScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #diagramPaletteSections { background: transparent; }"));
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("diagramPaletteSections"));
    m_sections = new QVBoxLayout(list);
    m_sections->setContentsMargins(0, 0, 0, 12);
    m_sections->setSpacing(6);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    refresh();
}

void DiagramShapePalette::refresh() {
    const auto &c = AppTheme::colors();
    const bool on = m_cmd.s.connectMode;
    if (!m_built)
        setStyleSheet(QStringLiteral("#diagramShapePalette { background: %1; border-right: 1px solid %2; }")
                          .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    if (!m_built || on != m_shownConnect) {
        m_shownConnect = on;
        auto *b = static_cast<QPushButton *>(m_connect);
        b->setChecked(on);
        const QColor ink = on ? QColor::fromRgba(QRgb(diagram::kConnectIndigo)) : c.onSurface;
        Kit::setButtonIcon(b, QStringLiteral("timeline"), ink, 16);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 6px 8px; text-align: left; }")
                             .arg(AppTheme::css(ink), on ? AppTheme::css(AppTheme::withAlpha(ink, 0.18)) : QStringLiteral("transparent"),
                                  on ? AppTheme::css(ink) : AppTheme::css(c.outlineVariant)));
    }
    if (!m_built || m_search->text() != m_shownSearch) {
        m_shownSearch = m_search->text();
        rebuildSections();
    }
    m_built = true;
}

void DiagramShapePalette::rebuildSections() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_sections);
    QWidget *list = m_sections->parentWidget();
    const diagram::PaletteView view = diagram::paletteView(m_shownSearch);
    if (view.empty()) {
        QLabel *none = Kit::label(tr_("diag_no_shapes"), c.onSurfaceVariant, Kit::pt(12), QFont::Normal, list);
        none->setObjectName(QStringLiteral("diagramNoShapes"));
        m_sections->addWidget(none);
        m_sections->addStretch(1);
        return;
    }
    const auto heading = [&](const QString &text) {
        QLabel *h = Kit::label(text, c.onSurfaceVariant, Kit::labelFont(Kit::pt(9), QFont::ExtraBold, 1), list);
        h->setObjectName(QStringLiteral("diagramPaletteHeading"));
        h->setContentsMargins(0, 6, 0, 0);
        m_sections->addWidget(h);
    };
    const auto grid = [&] {
        auto *w = new QWidget(list);
        auto *flow = new FlowLayout(w, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        m_sections->addWidget(w);
        return std::make_pair(w, flow);
    };
    for (const diagram::PaletteSection &section : view.sections) {
        heading(section.heading);
        auto [w, flow] = grid();
        for (const diagram::ShapeSpec *row : section.rows) {
            auto *tile = new DiagramPaletteTile({row->shape, std::nullopt}, row->label, w);
            tile->clicked = [this, shape = row->shape] { m_cmd._addShape(shape); };
            flow->addWidget(tile);
        }
    }
    if (!view.tech.isEmpty()) {
        heading(tr_("diag_tech_heading"));
        auto [w, flow] = grid();
        for (const diagram::TechIcon *icon : view.tech) {
            auto *tile = new DiagramPaletteTile({std::nullopt, icon->key}, icon->name, w);
            tile->clicked = [this, key = icon->key] { m_cmd._addTechIcon(key); };
            flow->addWidget(tile);
        }
    }
    m_sections->addStretch(1);
}
