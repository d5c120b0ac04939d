#include "presentation/screens/diagram_editor/diagram_inspector.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/toggle_switch.h"

using AppTheme::css;
using AppTheme::withOpacity;
using diagram::Edge;
using diagram::Node;

namespace {

constexpr int kInspectorSliderSteps = 90; // 0.1 .. 1.0 in hundredths

QColor diagInspectorArgb(qint64 v) { return QColor::fromRgba(QRgb(quint32(v & 0xFFFFFFFF))); }

QString diagInspectorOneDecimal(double v) { return QString::number(v, 'f', 1); }

} // namespace

// ---- colour dot ----

DiagramColorDot::DiagramColorDot(const QColor &fill, int side, double radius, QWidget *parent)
    : QAbstractButton(parent), m_fill(fill), m_ring(AppTheme::colors().outline), m_radius(radius) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void DiagramColorDot::setRing(double width, const QColor &color) {
    m_ringWidth = width;
    m_ring = color;
    update();
}

void DiagramColorDot::setIconName(const QString &name, const QColor &color) {
    m_icon = name;
    m_iconColor = color;
    update();
}

void DiagramColorDot::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = m_ringWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_ringWidth > 0)
        p.setPen(QPen(m_ring, m_ringWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    if (m_radius < 0)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, m_radius, m_radius);
    if (!m_icon.isEmpty()) {
        const double s = width() * 0.55;
        MaterialIcons::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), m_icon, m_iconColor);
    }
}

// ---- row builders ----

QWidget *DiagramInspector::_sectionTitle(const QString &title, QWidget *parent) {
    const auto &c = AppTheme::colors();
    QLabel *l = Kit::label(title.toUpper(), c.onSurfaceVariant, Kit::labelFont(10, QFont::Bold, 0.6), parent);
    l->setObjectName(QStringLiteral("diagramSectionTitle"));
    l->setContentsMargins(0, 14, 0, 6);
    return l;
}

QWidget *DiagramInspector::_colorRow(std::optional<qint64> current, const std::function<void(std::optional<qint64>)> &changed,
                                     bool allowNull, const QList<qint64> &extra, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("diagramColorRow"));
    auto *flow = new FlowLayout(row, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<std::optional<qint64>> values;
    if (allowNull) values.append(std::nullopt);
    for (qint64 v : extra) values.append(v);
    for (qint64 v : diagram::paletteColors()) values.append(v);
    for (const std::optional<qint64> &v : values) {
        auto *dot = new DiagramColorDot(v ? diagInspectorArgb(*v) : c.surfaceContainerHighest, 24, -1, row);
        dot->setObjectName(QStringLiteral("diagramColorDot"));
        if (!v) dot->setIconName(QStringLiteral("block"), c.onSurfaceVariant);
        const bool on = current == v;
        dot->setRing(on ? 2.5 : 1, on ? c.onSurface : c.outline);
        dot->setToolTip(diagram::colorTooltip(v));
        dot->setChecked(on);
        QObject::connect(dot, &QAbstractButton::clicked, dot, [changed, v] { changed(v); });
        flow->addWidget(dot);
    }
    return row;
}

QWidget *DiagramInspector::_stepper(const QString &label, const std::function<void(double)> &changed, double value,
                                    const StepperOptions &o, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("diagramStepper"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(2);
    auto *name = new ElidedLabel(label, row);
    Kit::applyStyle(name, c.onSurfaceVariant, 12);
    name->setFixedWidth(o.labelWidth);
    h->addWidget(name);
    auto *minus = Kit::iconButton(QStringLiteral("remove"), c.onSurface, QString(), 16, row);
    minus->setObjectName(QStringLiteral("diagramStepperMinus"));
    h->addWidget(minus);
    QLabel *shown = Kit::label(o.fmt ? o.fmt(value) : QString::number(std::lround(value)), c.onSurface, 12, QFont::DemiBold, row);
    shown->setObjectName(QStringLiteral("diagramStepperValue"));
    shown->setAlignment(Qt::AlignCenter);
    h->addWidget(shown, 1);
    auto *plus = Kit::iconButton(QStringLiteral("add"), c.onSurface, QString(), 16, row);
    plus->setObjectName(QStringLiteral("diagramStepperPlus"));
    h->addWidget(plus);
    QObject::connect(minus, &QPushButton::clicked, row, [=] { changed(std::clamp(value - o.step, o.min, o.max)); });
    QObject::connect(plus, &QPushButton::clicked, row, [=] { changed(std::clamp(value + o.step, o.min, o.max)); });
    return row;
}

QWidget *DiagramInspector::_sliderRow(const std::function<void(double)> &changed, const std::function<QString(double)> &format,
                                      double value, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel *name = Kit::label(tr_("diag_insp_opacity"), c.onSurfaceVariant, 11, QFont::Normal, row);
    name->setFixedWidth(50);
    h->addWidget(name);
    auto *slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QStringLiteral("diagramOpacitySlider"));
    slider->setRange(0, kInspectorSliderSteps);
    slider->setValue(int(std::lround((std::clamp(value, 0.1, 1.0) - 0.1) * 100)));
    h->addWidget(slider, 1);
    QLabel *text = Kit::label(format(value), c.onSurface, 11, QFont::Normal, row);
    text->setObjectName(QStringLiteral("diagramOpacityValue"));
    text->setFixedWidth(34);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(text);
    QObject::connect(slider, &QSlider::valueChanged, row, [changed](int v) { changed(0.1 + v / 100.0); });
    return row;
}

QWidget *DiagramInspector::_toggleRow(const QString &label, bool on, const std::function<void(bool)> &changed, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("diagramToggleRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(Kit::label(label, c.onSurface, 12, QFont::Normal, row), 1);
    auto *sw = new ToggleSwitch(on, row);
    sw->setObjectName(QStringLiteral("diagramToggle"));
    sw->setAccessibleName(label);
    sw->setTrackSize(QSize(34, 18));
    QObject::connect(sw, &QAbstractButton::clicked, row, [changed](bool v) { changed(v); });
    h->addWidget(sw);
    return row;
}

QWidget *DiagramInspector::_inspectorBtn(const QString &icon, const QString &label, const std::function<void()> &tap, bool danger,
                                         QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor ink = danger ? c.error : c.onSurface;
    auto *b = new QPushButton(Kit::buttonText(label), parent);
    b->setObjectName(QStringLiteral("diagramInspectorButton"));
    b->setCursor(Qt::PointingHandCursor);
    Kit::setButtonIcon(b, icon, ink, 16);
    b->setFont(Kit::labelFont(12));
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setMinimumWidth(0);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left;"
                                    " padding: 2px 6px; }"
                                    "QPushButton:hover { background: %2; border-radius: 6px; }")
                         .arg(css(ink), css(withOpacity(ink, 0.08))));
    QObject::connect(b, &QPushButton::clicked, b, [tap] { tap(); });
    return b;
}

QWidget *DiagramInspector::_miniBtn(const QString &icon, const QString &tooltip, const std::function<void()> &tap, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = Kit::iconButton(icon, c.onSurface, tooltip, 16, parent);
    b->setObjectName(QStringLiteral("diagramMiniButton"));
    b->setMinimumSize(30, 30);
    QObject::connect(b, &QPushButton::clicked, b, [tap] { tap(); });
    return b;
}

// ---- the panel ----

DiagramInspector::DiagramInspector(DiagramCommands &commands, QWidget *parent) : QWidget(parent), m_cmd(commands) {
    setObjectName(QStringLiteral("diagramInspector"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("diagramInspectorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("diagramInspectorContent"));
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(12, 0, 12, 16);
    m_rows->setSpacing(0);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    rebuild();
}

void DiagramInspector::add(QWidget *w) const { m_rows->addWidget(w); }

void DiagramInspector::gap(int h) const { m_rows->addSpacing(h); }

void DiagramInspector::rebuild() {
    // A slider being dragged keeps its widget: its own value shows the change until release.
    for (QSlider *s : findChildren<QSlider *>())
        if (s->isSliderDown() && !s->property("discarded").toBool()) {
            if (!s->property("diagRebuildOnRelease").toBool()) {
                s->setProperty("diagRebuildOnRelease", true);
                connect(s, &QSlider::sliderReleased, this, &DiagramInspector::rebuild, Qt::QueuedConnection);
            }
            if (auto *text = s->parentWidget()->findChild<QLabel *>(QStringLiteral("diagramOpacityValue")))
                if (const Node *p = m_cmd.s._nodeById(m_cmd.s.primaryId)) text->setText(QString::number(std::lround(p->opacity * 100)) + "%");
            return;
        }
    const QString key = m_cmd.shownKey() + (AppTheme::isDark() ? "dark" : "light") + AppStrings::language();
    if (key == m_shownKey) return;
    m_shownKey = key;
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#diagramInspector { background: %1; border-left: 1px solid %2; }"
                                 "#diagramInspectorScroll, #diagramInspectorContent { background: transparent; }")
                      .arg(css(c.surfaceContainerLow), css(c.outline)));
    Kit::clearLayout(m_rows);
    DiagramEditorScreenState &s = m_cmd.s;
    const Node *primary = s._nodeById(s.primaryId);
    const Edge *edge = m_cmd._edgeById(s.selectedEdgeId);
    m_title = primary ? tr_("diag_insp_shape_format") : edge ? tr_("diag_insp_connector_format") : tr_("diag_insp_diagram");
    gap(12);
    QLabel *title = Kit::label(m_title, c.onSurface, 13, QFont::Bold, this);
    title->setObjectName(QStringLiteral("diagramInspectorTitle"));
    add(title);
    if (primary) nodeRows(*primary);
    if (edge) edgeRows(*edge);
    if (!primary && !edge) _diagramFormat();
    m_rows->addStretch(1);
}

QWidget *DiagramInspector::toggleGroup(const QList<std::pair<QString, QString>> &iconsAndTips, const QList<bool> &pressed,
                                       const std::function<void(int)> &tap) {
    const auto &c = AppTheme::colors();
    auto *group = new QWidget(this);
    auto *h = new QHBoxLayout(group);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    for (int i = 0; i < iconsAndTips.size(); ++i) {
        auto *b = new QToolButton(group);
        b->setObjectName(QStringLiteral("diagramToggleButton"));
        b->setCheckable(true);
        b->setChecked(pressed.value(i));
        b->setToolTip(iconsAndTips[i].second);
        b->setIcon(MaterialIcons::icon(iconsAndTips[i].first, pressed.value(i) ? c.primary : c.onSurfaceVariant, 16));
        b->setFixedSize(28, 28);
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 6px; background: transparent; }"
                                        "QToolButton:checked { background: %2; border-color: %3; }")
                             .arg(css(c.outlineVariant), css(withOpacity(c.primary, 0.14)), css(c.primary)));
        connect(b, &QToolButton::clicked, b, [tap, i] { tap(i); });
        h->addWidget(b);
    }
    return group;
}

QWidget *DiagramInspector::labelButton(bool empty, const std::function<void()> &tap) {
    const auto &c = AppTheme::colors();
    QPushButton *b = Kit::outlinedButton(c.onSurface, QStringLiteral("edit"), empty ? tr_("diag_insp_add_label") : tr_("diag_insp_edit_label"), this);
    b->setObjectName(QStringLiteral("diagramLabelButton"));
    connect(b, &QPushButton::clicked, b, [tap] { tap(); });
    return b;
}

void DiagramInspector::nodeRows(const Node &p) {
    const auto &c = AppTheme::colors();
    DiagramEditorScreenState &s = m_cmd.s;
    const QString pid = p.id;
    const qsizetype count = s.selectedIds.size();
    if (count > 1) {
        QLabel *n = Kit::label(trCount_(count, "diag_insp_selected"), c.onSurfaceVariant, 11, QFont::Normal, this);
        n->setObjectName(QStringLiteral("diagramSelectionCount"));
        add(n);
    }
    add(_sectionTitle(tr_("diag_sec_fill"), this));
    add(_colorRow(p.color, [this](std::optional<qint64> v) {
            if (v) m_cmd.s._applyToSel([v](Node &n) { n.color = *v; });
        }, false, {}, this));
    gap(6);
    add(_sliderRow([this](double v) { m_cmd.s._applyToSel([v](Node &n) { n.opacity = v; }); },
                   [](double v) { return QString::number(std::lround(v * 100)) + QStringLiteral("%"); }, p.opacity, this));
    add(_sectionTitle(tr_("diag_sec_line"), this));
    add(_colorRow(p.stroke, [this](std::optional<qint64> v) { m_cmd.s._applyToSel([v](Node &n) { n.stroke = v; }); }, true, {}, this));
    add(_stepper(QStringLiteral("W"), [this](double v) { m_cmd.s._applyToSel([v](Node &n) { n.strokeWidth = std::clamp(v, 0.0, 12.0); }); },
                 p.strokeWidth, {.step = 1, .min = 0, .max = 12, .labelWidth = 38, .fmt = diagInspectorOneDecimal}, this));
    add(_sectionTitle(tr_("diag_sec_shape"), this));
    add(_shapeSwitcher(p));
    add(_sectionTitle(tr_("diag_sec_text"), this));
    add(labelButton(p.label.isEmpty(), [this, pid] {
        if (editLabel) editLabel(pid);
    }));
    gap(6);
    add(_stepper(tr_("diag_insp_font_size"), [this](double v) { m_cmd.s._applyToSel([v](Node &n) { n.fontSize = std::clamp(v, 6.0, 96.0); }); },
                 p.fontSize, {.step = 1, .min = 6, .max = 96, .labelWidth = 34}, this));
    auto *styleRow = new QWidget(this);
    auto *sh = new QHBoxLayout(styleRow);
    sh->setContentsMargins(0, 0, 0, 0);
    const bool bold = p.bold, italic = p.italic;
    sh->addWidget(toggleGroup({{"format_bold", tr_("diag_bold")}, {"format_italic", tr_("diag_italic")}}, {bold, italic}, [this, bold, italic](int i) {
        if (i == 0)
            m_cmd.s._applyToSel([b = !bold](Node &n) { n.bold = b; });
        else
            m_cmd.s._applyToSel([it = !italic](Node &n) { n.italic = it; });
    }));
    sh->addStretch(1);
    sh->addWidget(toggleGroup({{"format_align_left", tr_("diag_text_left")}, {"format_align_center", tr_("diag_text_center")},
                               {"format_align_right", tr_("diag_text_right")}},
                              {p.align == 0, p.align != 0 && p.align != 2, p.align == 2},
                              [this](int i) { m_cmd.s._applyToSel([i](Node &n) { n.align = i; }); }));
    add(styleRow);
    gap(8);
    add(_colorRow(p.fontColor, [this](std::optional<qint64> v) { m_cmd.s._applyToSel([v](Node &n) { n.fontColor = v; }); }, true,
                  diagram::fontColorExtras(), this));
    add(_sectionTitle(tr_("diag_sec_size"), this));
    add(_stepper(QStringLiteral("W"), [this](double v) { m_cmd.editPrimary([v](Node &n) { n.size.setWidth(v); }); }, p.size.width(),
                 {.min = 20, .max = 4000}, this));
    add(_stepper(QStringLiteral("H"), [this](double v) { m_cmd.editPrimary([v](Node &n) { n.size.setHeight(v); }); }, p.size.height(),
                 {.min = 20, .max = 4000}, this));
    add(_sectionTitle(tr_("diag_sec_position"), this));
    add(_stepper(QStringLiteral("X"), [this](double v) { m_cmd.editPrimary([v](Node &n) { n.pos.setX(v); }); }, p.pos.x(), {}, this));
    add(_stepper(QStringLiteral("Y"), [this](double v) { m_cmd.editPrimary([v](Node &n) { n.pos.setY(v); }); }, p.pos.y(), {}, this));
    add(_sectionTitle(tr_("diag_sec_arrange"), this));
    if (count > 1) {
        auto *minis = new QWidget(this);
        minis->setObjectName(QStringLiteral("diagramArrangeRow"));
        auto *flow = new FlowLayout(minis, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        const QList<std::tuple<const char *, const char *, QString>> aligns = {
            {"align_horizontal_left", "diag_align_left", "left"},       {"align_horizontal_center", "diag_align_center_h", "centerH"},
            {"align_horizontal_right", "diag_align_right", "right"},    {"align_vertical_top", "diag_align_top", "top"},
            {"align_vertical_center", "diag_align_center_v", "middleV"}, {"align_vertical_bottom", "diag_align_bottom", "bottom"},
        };
        for (const auto &[icon, tip, mode] : aligns)
            flow->addWidget(_miniBtn(QString::fromLatin1(icon), tr_(tip), [this, m = mode] { m_cmd._alignSelected(m); }, minis));
        if (count > 2) {
            flow->addWidget(_miniBtn(QStringLiteral("horizontal_distribute"), tr_("diag_distribute_h"), [this] { m_cmd._distributeSelected(true); }, minis));
            flow->addWidget(_miniBtn(QStringLiteral("vertical_distribute"), tr_("diag_distribute_v"), [this] { m_cmd._distributeSelected(false); }, minis));
        }
        add(minis);
        gap(6);
        auto *same = new QWidget(this);
        auto *h = new QHBoxLayout(same);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        QPushButton *w = Kit::outlinedButton(c.onSurface, QString(), tr_("diag_insp_same_w"), same);
        w->setObjectName(QStringLiteral("diagramSameWidth"));
        connect(w, &QPushButton::clicked, w, [this] { m_cmd._sameSize(true); });
        QPushButton *hh = Kit::outlinedButton(c.onSurface, QString(), tr_("diag_insp_same_h"), same);
        hh->setObjectName(QStringLiteral("diagramSameHeight"));
        connect(hh, &QPushButton::clicked, hh, [this] { m_cmd._sameSize(false); });
        h->addWidget(w);
        h->addWidget(hh);
        add(same);
    }
    add(_inspectorBtn(QStringLiteral("south"), KeyHint::inText(tr_("diag_insp_layout_v")), [this] { m_cmd.s._autoLayout(false); }, false, this));
    add(_inspectorBtn(QStringLiteral("east"), KeyHint::inText(tr_("diag_insp_layout_h")), [this] { m_cmd.s._autoLayout(true); }, false, this));
    add(_inspectorBtn(QStringLiteral("flip_to_front"), tr_("diag_bring_front"), [this, pid] { m_cmd._bringToFront(pid); }, false, this));
    add(_inspectorBtn(QStringLiteral("flip_to_back"), tr_("diag_send_back"), [this, pid] { m_cmd._sendToBack(pid); }, false, this));
    add(_inspectorBtn(QStringLiteral("content_copy"), tr_("diag_insp_duplicate"), [this] { m_cmd._duplicateSelected(); }, false, this));
    add(_inspectorBtn(QStringLiteral("delete"), tr_("diag_insp_delete"), [this] { m_cmd.s._deleteSelected(); }, true, this));
}

QWidget *DiagramInspector::_shapeSwitcher(const Node &p) {
    const auto &c = AppTheme::colors();
    auto *box = new QComboBox(this);
    box->setObjectName(QStringLiteral("diagramShapeSwitcher"));
    box->setPlaceholderText(tr_("diag_insp_custom_shape"));
    // Sized by the panel, not by its longest entry.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    int current = -1;
    for (int i = 0; i < diagram::shapeSpecs().size(); ++i) {
        const diagram::ShapeSpec &spec = diagram::shapeSpecs()[i];
        box->addItem(MaterialIcons::icon(QString::fromLatin1(spec.icon), c.onSurface, 16), spec.label, int(spec.shape));
        if (spec.shape == p.shape) current = i;
    }
    box->setCurrentIndex(current);
    connect(box, &QComboBox::activated, box, [this, box](int index) {
        if (index < 0) return;
        m_cmd._shapeSwitch(diagram::Shape(box->itemData(index).toInt()));
    });
    return box;
}

void DiagramInspector::edgeRows(const Edge &e) {
    const QString eid = e.id;
    add(_sectionTitle(tr_("diag_sec_line"), this));
    add(_colorRow(e.color, [this](std::optional<qint64> v) { m_cmd.editEdge([v](Edge &x) { x.color = v; }); }, true, {}, this));
    add(_stepper(QStringLiteral("W"), [this](double v) { m_cmd.editEdge([v](Edge &x) { x.width = v; }); }, e.width,
                 {.step = 0.5, .min = 0.5, .max = 10, .fmt = diagInspectorOneDecimal}, this));
    add(_toggleRow(tr_("diag_insp_dashed"), e.dashed, [this](bool v) { m_cmd.editEdge([v](Edge &x) { x.dashed = v; }); }, this));
    add(_toggleRow(tr_("diag_insp_curved"), e.curved, [this](bool v) { m_cmd.editEdge([v](Edge &x) { x.curved = v; }); }, this));
    add(_toggleRow(tr_("diag_insp_orthogonal"), e.orthogonal, [this](bool v) { m_cmd.editEdge([v](Edge &x) { x.orthogonal = v; }); }, this));
    add(_sectionTitle(tr_("diag_sec_arrows"), this));
    add(_toggleRow(tr_("diag_two_way"), e.startCap != diagram::cap::none && e.endCap != diagram::cap::none,
                   [this, eid](bool) { m_cmd._toggleTwoWay(eid); }, this));
    const auto capRow = [&](const QString &label, int value, const QString &name, std::function<void(Edge &, int)> set) {
        const auto &c = AppTheme::colors();
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        QLabel *l = Kit::label(label, c.onSurfaceVariant, 11, QFont::Normal, row);
        l->setFixedWidth(34);
        h->addWidget(l);
        auto *box = new QComboBox(row);
        box->setObjectName(name);
        box->addItems(diagram::inspectorCapNames());
        box->setCurrentIndex(value >= 0 && value < 7 ? value : -1);
        connect(box, &QComboBox::activated, box, [this, set](int i) {
            if (i >= 0) m_cmd.editEdge([set, i](Edge &x) { set(x, i); });
        });
        h->addWidget(box, 1);
        add(row);
    };
    capRow(tr_("diag_insp_start"), e.startCap, QStringLiteral("diagramStartCap"), [](Edge &x, int v) { x.startCap = v; });
    capRow(tr_("diag_insp_end"), e.endCap, QStringLiteral("diagramEndCap"), [](Edge &x, int v) { x.endCap = v; });
    add(_sectionTitle(tr_("diag_sec_text"), this));
    add(labelButton(e.label.isEmpty(), [this, eid] {
        if (editEdgeLabel) editEdgeLabel(eid);
    }));
    gap(8);
    add(_inspectorBtn(QStringLiteral("delete"), tr_("diag_insp_delete"), [this] { m_cmd.s._deleteSelected(); }, true, this));
}

void DiagramInspector::_diagramFormat() {
    const auto &c = AppTheme::colors();
    DiagramEditorScreenState &s = m_cmd.s;
    add(_sectionTitle(tr_("diag_sec_background"), this));
    auto *swatches = new QWidget(this);
    swatches->setObjectName(QStringLiteral("diagramBackgroundRow"));
    auto *flow = new FlowLayout(swatches, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<std::optional<qint64>> values = {std::nullopt};
    for (qint64 v : diagram::backgroundColors()) values.append(v);
    const QColor autoColour = AppTheme::isDark() ? QColor::fromRgba(0xFF0F172A) : QColor::fromRgba(0xFFF8FAFC);
    for (const std::optional<qint64> &v : values) {
        auto *sw = new DiagramColorDot(v ? diagInspectorArgb(*v) : autoColour, 26, 6, swatches);
        sw->setObjectName(QStringLiteral("diagramBackgroundSwatch"));
        sw->setToolTip(diagram::colorTooltip(v));
        if (!v) sw->setIconName(QStringLiteral("brightness_auto"), AppTheme::isDark() ? QColor(Qt::white) : QColor(0xFF334155));
        const bool on = s.doc.bg == v;
        sw->setRing(on ? 2.5 : 1, on ? c.primary : c.outline);
        connect(sw, &QAbstractButton::clicked, sw, [this, v] { m_cmd.editDocument([v](diagram::Document &d) { d.bg = v; }); });
        flow->addWidget(sw);
    }
    add(swatches);
    add(_sectionTitle(tr_("diag_sec_grid"), this));
    add(_toggleRow(tr_("diag_grid_show"), s.doc.grid, [this](bool v) { m_cmd.editDocument([v](diagram::Document &d) { d.grid = v; }); }, this));
    add(_toggleRow(tr_("diag_insp_snap"), s.doc.snap, [this](bool v) { m_cmd.editDocument([v](diagram::Document &d) { d.snap = v; }); }, this));
    if (s.doc.grid) {
        add(_stepper(tr_("diag_grid_size"), [this](double v) { m_cmd.editDocument([v](diagram::Document &d) { d.gridSize = std::clamp(v, 8.0, 200.0); }); },
                     s.doc.gridSize, {.step = 4, .min = 8, .max = 200, .labelWidth = 54}, this));
        auto *style = new QWidget(this);
        style->setObjectName(QStringLiteral("diagramGridStyleRow"));
        auto *h = new QHBoxLayout(style);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(Kit::label(tr_("diag_grid_style"), c.onSurface, 12, QFont::Normal, style), 1);
        h->addWidget(toggleGroup({{"grid_4x4", tr_("diag_grid_lines")}, {"grain", tr_("diag_grid_dots")}},
                                 {s.doc.gridStyle == 0, s.doc.gridStyle == 1},
                                 [this](int i) { m_cmd.editDocument([i](diagram::Document &d) { d.gridStyle = i; }); }));
        add(style);
    }
    add(_sectionTitle(tr_("diag_sec_arrange"), this));
    add(_inspectorBtn(QStringLiteral("south"), KeyHint::inText(tr_("diag_insp_layout_v")), [this] { m_cmd.s._autoLayout(false); }, false, this));
    add(_inspectorBtn(QStringLiteral("east"), KeyHint::inText(tr_("diag_insp_layout_h")), [this] { m_cmd.s._autoLayout(true); }, false, this));
    add(_sectionTitle(tr_("diag_sec_view"), this));
    add(_inspectorBtn(QStringLiteral("fit_screen"), tr_("diag_fit"), [this] { m_cmd.s._fitToScreen(); }, false, this));
    add(_inspectorBtn(QStringLiteral("center_focus_strong"), tr_("diag_recenter"), [this] { m_cmd.s._recenter(); }, false, this));
}
