#include "presentation/screens/diagram_editor/diagram_style_bars.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/diagram_editor/diagram_inspector.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

constexpr int kStyleBarTop = 12;

QColor diagBarArgb(qint64 v) { return QColor::fromRgba(QRgb(quint32(v & 0xFFFFFFFF))); }

} // namespace

DiagramStyleBars::DiagramStyleBars(DiagramCommands &commands, QWidget *canvas) : QWidget(canvas), m_cmd(commands) {
    setObjectName(QStringLiteral("diagramStyleBars"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_column->setSizeConstraint(QLayout::SetFixedSize);
    canvas->installEventFilter(this);
    rebuild();
}

bool DiagramStyleBars::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void DiagramStyleBars::place() {
    adjustSize();
    if (auto *canvas = parentWidget()) move((canvas->width() - width()) / 2, kStyleBarTop);
}

QWidget *DiagramStyleBars::bar(const QString &name) {
    const auto &c = AppTheme::colors();
    auto *b = new QWidget(this);
    b->setObjectName(name);
    b->setAttribute(Qt::WA_StyledBackground, true);
    b->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                         .arg(name, AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(4);
    return b;
}

QWidget *DiagramStyleBars::_iconBtn(QWidget *parent, const QString &icon, const QString &tooltip, const std::function<void()> &tap, bool on) {
    const auto &c = AppTheme::colors();
    QPushButton *b = Kit::iconButton(icon, on ? c.primary : c.onSurface, tooltip, 18, parent);
    b->setObjectName(QStringLiteral("diagramBarButton"));
    connect(b, &QPushButton::clicked, b, [tap] { tap(); });
    parent->layout()->addWidget(b);
    return b;
}

void DiagramStyleBars::rebuild() {
    const QString key = m_cmd.shownKey() + (AppTheme::isDark() ? "dark" : "light") + AppStrings::language();
    if (key == m_shownKey) return place();
    m_shownKey = key;
    Kit::clearLayout(m_column);
    DiagramEditorScreenState &s = m_cmd.s;
    const diagram::Node *primary = s._nodeById(s.primaryId);
    const diagram::Edge *edge = m_cmd._edgeById(s.selectedEdgeId);
    if (primary)
        m_column->addWidget(_styleBar(*primary), 0, Qt::AlignHCenter);
    else if (edge)
        m_column->addWidget(_edgeStyleBar(*edge), 0, Qt::AlignHCenter);
    if (s.selectedIds.size() > 1) m_column->addWidget(_alignToolbar(s.selectedIds.size()), 0, Qt::AlignHCenter);
    setVisible(m_column->count() > 0);
    place();
    raise();
}

QWidget *DiagramStyleBars::_styleBar(const diagram::Node &p) {
    const auto &c = AppTheme::colors();
    QWidget *b = bar(QStringLiteral("diagramNodeStyleBar"));
    const qint64 current = p.shape == diagram::Shape::text ? p.fontColor.value_or(-1) : p.color;
    for (qint64 v : diagram::paletteColors()) {
        auto *dot = new DiagramColorDot(diagBarArgb(v), 20, -1, b);
        dot->setObjectName(QStringLiteral("diagramStyleDot"));
        dot->setToolTip(diagram::colorTooltip(v));
        const bool on = v == current;
        dot->setRing(on ? 2 : 0, on ? c.onSurface : Qt::transparent);
        connect(dot, &QAbstractButton::clicked, dot, [this, v] { m_cmd.styleBarColor(v); });
        b->layout()->addWidget(dot);
    }
    const QString id = p.id;
    QPushButton *edit = Kit::textButton(tr_("diag_edit_label_f2"), b);
    edit->setObjectName(QStringLiteral("diagramStyleEditLabel"));
    connect(edit, &QPushButton::clicked, edit, [this, id] {
        if (editLabel) editLabel(id);
    });
    b->layout()->addWidget(edit);
    _iconBtn(b, QStringLiteral("content_copy"), tr_("diag_duplicate"), [this] { m_cmd._duplicateSelected(); });
    _iconBtn(b, QStringLiteral("delete"), tr_("diag_delete"), [this] { m_cmd.s._deleteSelected(); });
    return b;
}

QWidget *DiagramStyleBars::_edgeStyleBar(const diagram::Edge &e) {
    const auto &c = AppTheme::colors();
    QWidget *b = bar(QStringLiteral("diagramEdgeStyleBar"));
    const QString id = e.id;
    _iconBtn(b, e.orthogonal ? QStringLiteral("turn_right") : QStringLiteral("trending_flat"),
             tr_(e.orthogonal ? "diag_route_elbow" : "diag_route_straight"), [this] {
                 m_cmd.editEdge([](diagram::Edge &x) {
                     x.orthogonal = !x.orthogonal;
                     x.points.clear();
                 });
             });
    _iconBtn(b, e.dashed ? QStringLiteral("more_horiz") : QStringLiteral("horizontal_rule"), tr_(e.dashed ? "diag_line_dashed" : "diag_line_solid"),
             [this] { m_cmd.editEdge([](diagram::Edge &x) { x.dashed = !x.dashed; }); });
    const bool twoWay = e.startCap != diagram::cap::none && e.endCap != diagram::cap::none;
    _iconBtn(b, QStringLiteral("sync_alt"), tr_(twoWay ? "diag_two_way" : "diag_one_way"), [this, id] { m_cmd._toggleTwoWay(id); }, twoWay);
    static const char *const capKeys[] = {"diag_cap_none", "diag_cap_arrow", "diag_cap_open_v", "diag_cap_diamond",
                                          "diag_cap_circle", "diag_cap_crow", "diag_cap_erone"};
    const auto capMenu = [&](const QString &icon, const char *tip, int current, const QString &name, bool start) {
        auto *t = new QToolButton(b);
        t->setObjectName(name);
        t->setAutoRaise(true);
        t->setPopupMode(QToolButton::InstantPopup);
        t->setToolTip(tr_(tip));
        t->setIcon(MaterialIcons::icon(icon, c.onSurface, 18));
        auto *menu = new QMenu(t);
        for (int k = 0; k < 7; ++k) {
            QAction *a = menu->addAction(Kit::buttonText(tr_(capKeys[k])));
            a->setCheckable(true);
            a->setChecked(k == current);
            a->setData(k);
            connect(a, &QAction::triggered, this, [this, k, start] {
                m_cmd.editEdge([k, start](diagram::Edge &x) { (start ? x.startCap : x.endCap) = k; });
            });
        }
        menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
        t->setMenu(menu);
        b->layout()->addWidget(t);
    };
    capMenu(QStringLiteral("west"), "diag_source_end", e.startCap, QStringLiteral("diagramSourceEndMenu"), true);
    capMenu(QStringLiteral("east"), "diag_target_end", e.endCap, QStringLiteral("diagramTargetEndMenu"), false);
    _iconBtn(b, QStringLiteral("label"), tr_("diag_arrow_label"), [this, id] {
        if (editEdgeLabel) editEdgeLabel(id);
    });
    _iconBtn(b, QStringLiteral("delete"), tr_("diag_delete"), [this] { m_cmd.s._deleteSelected(); });
    return b;
}

QWidget *DiagramStyleBars::_alignToolbar(qsizetype count) {
    QWidget *b = bar(QStringLiteral("diagramAlignToolbar"));
    auto *h = static_cast<QHBoxLayout *>(b->layout());
    const auto align = [&](const char *icon, const char *tip, const char *mode) {
        _iconBtn(b, QString::fromLatin1(icon), tr_(tip), [this, m = QString::fromLatin1(mode)] { m_cmd._alignSelected(m); });
    };
    align("align_horizontal_left", "diag_align_left", "left");
    align("align_horizontal_center", "diag_align_center_h", "centerH");
    align("align_horizontal_right", "diag_align_right", "right");
    h->addSpacing(8);
    align("align_vertical_top", "diag_align_top", "top");
    align("align_vertical_center", "diag_align_center_v", "middleV");
    align("align_vertical_bottom", "diag_align_bottom", "bottom");
    if (count > 2) {
        h->addSpacing(8);
        _iconBtn(b, QStringLiteral("horizontal_distribute"), tr_("diag_distribute_h"), [this] { m_cmd._distributeSelected(true); });
        _iconBtn(b, QStringLiteral("vertical_distribute"), tr_("diag_distribute_v"), [this] { m_cmd._distributeSelected(false); });
    }
    return b;
}
