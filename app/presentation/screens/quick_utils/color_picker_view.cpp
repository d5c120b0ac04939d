#include "presentation/screens/quick_utils/color_picker_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace QuickUtils {

namespace {

QColor pickerOpaque(QColor c) {
    c.setAlpha(255);
    return c;
}

// The page and column surfaces: fixed dark ones, or the theme's.
QColor pickerSurface(bool raised) {
    const auto &c = AppTheme::colors();
    if (c.dark) return raised ? QColor(0xFF1A1F2B) : QColor(0xFF161B22);
    return raised ? c.surfaceContainerHigh : c.surfaceContainerLow;
}

} // namespace

const ColorPickerVariant &screenPickerVariant() {
    static const ColorPickerVariant v = [] {
        ColorPickerVariant s;
        s.hueLabel = QStringLiteral("Hue");
        s.contrastKey = "colorpick_contrast_colors";
        s.whiteKey = "colorpick_white_text";
        s.blackKey = "colorpick_black_text";
        s.sampleKey = "colorpick_sample_text";
        s.toneKey = "colorpick_tone_variation";
        s.historyKey = "colorpick_history";
        s.materialHeader = QStringLiteral("MATERIAL DESIGN COLORS");
        return s;
    }();
    return v;
}

const ColorPickerVariant &panelPickerVariant() {
    static const ColorPickerVariant v = [] {
        ColorPickerVariant p;
        p.panel = true;
        p.pickerWidth = 300;
        p.squareHeight = 160;
        p.outlineRadius = 8;
        p.outlineOpacity = 0.15;
        p.ringRadius = 8;
        p.dotRadius = 4;
        p.dotOpacity = 0.60;
        p.hueLabel = QStringLiteral("H");
        p.alphaMax = 255;
        p.alphaSteps = 360;
        p.alphaShown = 255;
        p.labelWidth = 16;
        p.indicatorWidth = 24;
        p.trackHeight = 12;
        p.thumbRadius = 7;
        p.previewSize = 50;
        p.previewCopies = true;
        p.formatsHeaderKey = "qu_cp_output_format";
        p.contrastKey = "qu_cp_contrast";
        p.whiteKey = "qu_cp_white_text";
        p.blackKey = "qu_cp_black_text";
        p.sampleKey = "qu_cp_sample_text";
        p.toneKey = "qu_cp_tone_variation";
        p.historyKey = "qu_cp_history";
        p.materialHeader = QStringLiteral("MATERIAL SWATCHES");
        p.toneSize = 44;
        p.toneGap = 6;
        p.materialSize = 34;
        p.tooltips = false;
        p.palettes = false;
        return p;
    }();
    return v;
}

SvSquare::SvSquare(const ColorPickerVariant &variant, QWidget *parent) : QWidget(parent), m_variant(variant) {
    setObjectName(QStringLiteral("svSquare"));
    setFixedHeight(variant.squareHeight);
    setCursor(Qt::CrossCursor);
}

void SvSquare::setHsv(double hue, double saturation, double value) {
    if (hue == m_hue && saturation == m_sat && value == m_val) return;
    m_hue = hue, m_sat = saturation, m_val = value;
    update();
}

void SvSquare::paintEvent(QPaintEvent *) {
    ++m_paints;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient across(r.topLeft(), r.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, Colour::fromHsv(m_hue, 1, 1));
    p.fillRect(r, across);
    QLinearGradient down(r.topLeft(), r.bottomLeft());
    down.setColorAt(0, Qt::transparent);
    down.setColorAt(1, Qt::black);
    p.fillRect(r, down);
    p.setPen(QPen(AppTheme::withAlpha(Qt::white, m_variant.outlineOpacity), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), m_variant.outlineRadius, m_variant.outlineRadius);
    const QPointF at(m_sat * width(), (1 - m_val) * height());
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(at, m_variant.ringRadius, m_variant.ringRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withAlpha(Qt::white, m_variant.dotOpacity));
    p.drawEllipse(at, m_variant.dotRadius, m_variant.dotRadius);
}

void SvSquare::mousePressEvent(QMouseEvent *e) {
    if (onPick) onPick(e->position().x(), e->position().y(), width(), height());
}

void SvSquare::mouseMoveEvent(QMouseEvent *e) {
    if (onPick && (e->buttons() & Qt::LeftButton)) onPick(e->position().x(), e->position().y(), width(), height());
}

GradientTrack::GradientTrack(double maximum, int steps, int height, int thumbRadius, QWidget *parent)
    : QWidget(parent), m_max(maximum), m_steps(steps), m_thumb(thumbRadius) {
    setFixedHeight(qMax(height, 2 * thumbRadius + 2));
    setMinimumWidth(60);
}

void GradientTrack::setStops(const QList<QColor> &stops) {
    m_stops = stops;
    update();
}

void GradientTrack::setValue(double v) {
    m_value = qBound(0.0, v, m_max);
    update();
}

void GradientTrack::dragTo(double fraction) {
    double v = qBound(0.0, fraction, 1.0) * m_max;
    if (m_steps > 0) v = std::round(v / (m_max / m_steps)) * (m_max / m_steps);
    setValue(v);
    if (onChange) onChange(m_value);
}

void GradientTrack::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int barH = qMin(height(), m_thumb * 2 - 2);
    const QRectF bar(m_thumb, (height() - barH) / 2.0, width() - 2 * m_thumb, barH);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    for (int i = 0; i < m_stops.size(); ++i) g.setColorAt(m_stops.size() == 1 ? 0 : double(i) / (m_stops.size() - 1), m_stops[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(bar, barH / 2.0, barH / 2.0);
    const double x = bar.left() + (m_max > 0 ? m_value / m_max : 0) * bar.width();
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.drawEllipse(QPointF(x, height() / 2.0), m_thumb, m_thumb);
}

void GradientTrack::mousePressEvent(QMouseEvent *e) {
    dragTo((e->position().x() - m_thumb) / qMax(1, width() - 2 * m_thumb));
}

void GradientTrack::mouseMoveEvent(QMouseEvent *e) {
    if (e->buttons() & Qt::LeftButton) dragTo((e->position().x() - m_thumb) / qMax(1, width() - 2 * m_thumb));
}

ColorPickerView::ColorPickerView(const ColorPickerVariant &variant, QWidget *parent)
    : QWidget(parent), m_variant(variant) {
    setObjectName(variant.panel ? QStringLiteral("colorPickerPanelView") : QStringLiteral("colorPickerScreenView"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_state.syncHex();
    setBeside(true);
}

void ColorPickerView::setBeside(bool beside) {
    if (beside == m_beside && m_pickerColumn) return;
    m_beside = beside;
    Kit::clearLayout(m_outer, Kit::ClearMode::Detach);
    m_tracks.clear();
    m_indicators.clear();

    m_pickerColumn = new QWidget;
    m_pickerColumn->setObjectName(QStringLiteral("colorPickerColumn"));
    m_pickerColumn->setAttribute(Qt::WA_StyledBackground);
    m_pickerColumn->setStyleSheet(QStringLiteral("#colorPickerColumn{background:%1;}").arg(AppTheme::css(pickerSurface(false))));
    auto *pickerLayout = new QVBoxLayout(m_pickerColumn);
    pickerLayout->setContentsMargins(16, 16, 16, 16);
    pickerLayout->setSpacing(10);
    buildPicker(pickerLayout);

    m_outputs = new QWidget;
    m_outputs->setObjectName(QStringLiteral("colorOutputs"));
    m_outputLayout = new QVBoxLayout(m_outputs);
    m_outputLayout->setContentsMargins(16, 16, 16, 16);
    m_outputLayout->setSpacing(10);

    auto *row = new QWidget;
    QBoxLayout *box = beside ? static_cast<QBoxLayout *>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (beside) {
        m_pickerColumn->setFixedWidth(m_variant.pickerWidth);
        box->addWidget(m_pickerColumn);
        m_divider = Kit::divider(nullptr, QColor(), Qt::Vertical);
        box->addWidget(m_divider);
        const Kit::ScrollPage sp = Kit::scrollPage(this, QStringLiteral("colorOutputScroll"));
        (new QVBoxLayout(sp.page))->addWidget(m_outputs);
        sp.page->layout()->setContentsMargins(0, 0, 0, 0);
        box->addWidget(sp.area, 1);
        m_outer->addWidget(row);
    } else {
        const Kit::ScrollPage sp = Kit::scrollPage(this, QStringLiteral("colorStackScroll"));
        auto *stack = new QVBoxLayout(sp.page);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(m_pickerColumn);
        m_divider = Kit::divider();
        stack->addWidget(m_divider);
        stack->addWidget(m_outputs);
        stack->addStretch();
        m_outer->addWidget(sp.area);
        delete row;
    }
    refresh();
}

void ColorPickerView::addSlider(QVBoxLayout *col, const QString &name, const QString &label, double max, int steps,
                                std::function<void(double)> change, bool indicator) {
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    QLabel *l = Kit::label(label, AppTheme::colors().secondaryText, Kit::pt(8.5), QFont::DemiBold);
    l->setFixedWidth(m_variant.labelWidth);
    row->addWidget(l);
    auto *track = new GradientTrack(max, steps, m_variant.trackHeight, m_variant.thumbRadius);
    track->setObjectName(name + QStringLiteral("Track"));
    track->onChange = std::move(change);
    row->addWidget(track, 1);
    m_tracks.insert(name, track);
    if (indicator) {
        QLabel *v = Kit::label(QString(), AppTheme::colors().mainText, AppTheme::monospaceFont(8.5));
        v->setObjectName(name + QStringLiteral("Value"));
        v->setFixedWidth(m_variant.indicatorWidth);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(v);
        m_indicators.insert(name, v);
    }
    col->addLayout(row);
}

void ColorPickerView::buildPicker(QVBoxLayout *col) {
    m_square = new SvSquare(m_variant);
    m_square->onPick = [this](double x, double y, double w, double h) {
        m_state.setFromSquare(x, y, w, h);
        refresh();
    };
    col->addWidget(m_square);
    addSlider(col, QStringLiteral("hue"), m_variant.hueLabel, 360, 360,
              [this](double v) {
                  m_state.hue = v;
                  refresh();
              },
              false);
    addSlider(col, QStringLiteral("alpha"), QStringLiteral("A"), m_variant.alphaMax, m_variant.alphaSteps,
              [this](double v) {
                  m_state.alpha = v / m_variant.alphaMax;
                  refresh();
              },
              true);

    auto *hexRow = new QHBoxLayout;
    hexRow->setSpacing(10);
    auto *preview = new QPushButton;
    preview->setObjectName(QStringLiteral("colorPreview"));
    preview->setFixedSize(m_variant.previewSize, m_variant.previewSize);
    preview->setFlat(true);
    preview->setEnabled(m_variant.previewCopies);
    if (m_variant.previewCopies)
        connect(preview, &QPushButton::clicked, this, [this] {
            const QString hex = Colour::hexText(m_state.currentColor());
            copy(hex, hex);
        });
    m_preview = preview;
    hexRow->addWidget(preview);
    auto *hexCol = new QVBoxLayout;
    hexCol->setSpacing(4);
    if (!m_variant.panel) hexCol->addWidget(Kit::label(QStringLiteral("HEX"), AppTheme::colors().secondaryText, Kit::pt(8), QFont::Bold));
    auto *fieldRow = new QHBoxLayout;
    m_hex = new QLineEdit;
    m_hex->setObjectName(QStringLiteral("hexField"));
    QFont mono = AppTheme::monospaceFont(10.5);
    mono.setBold(true);
    m_hex->setFont(mono);
    if (m_variant.panel) m_hex->setPlaceholderText(QStringLiteral("HEX"));
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state.updateFromHex(text);
        refresh();
    });
    fieldRow->addWidget(m_hex, 1);
    QPushButton *copyHex = Kit::iconButton(QStringLiteral("content_copy"), AppTheme::colors().secondaryText, QString(), 16);
    copyHex->setObjectName(QStringLiteral("hexCopy"));
    connect(copyHex, &QPushButton::clicked, this, [this] {
        const QString hex = Colour::hexText(m_state.currentColor());
        copy(hex, hex);
    });
    fieldRow->addWidget(copyHex);
    if (m_variant.panel) {
        auto *caption = new QVBoxLayout;
        caption->setSpacing(2);
        caption->addWidget(Kit::label(QStringLiteral("HEX"), AppTheme::colors().secondaryText, Kit::pt(7.5), QFont::DemiBold));
        caption->addLayout(fieldRow);
        hexCol->addLayout(caption);
    } else {
        hexCol->addLayout(fieldRow);
    }
    hexRow->addLayout(hexCol, 1);
    col->addLayout(hexRow);

    const char *names[3] = {"red", "green", "blue"};
    const QString labels[3] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    for (int i = 0; i < 3; ++i)
        addSlider(col, QString::fromLatin1(names[i]), labels[i], 255, 255,
                  [this, i](double v) {
                      m_state.setChannel(i, v);
                      refresh();
                  },
                  true);
    col->addStretch();
}

GradientTrack *ColorPickerView::track(const QString &name) const { return m_tracks.value(name); }

QString ColorPickerView::indicator(const QString &name) const {
    QLabel *l = m_indicators.value(name);
    return l ? l->text() : QString();
}

void ColorPickerView::refresh() {
    m_state.syncHex();
    const QColor c = m_state.currentColor();
    const QColor solid = pickerOpaque(c);
    if (m_hex->text() != m_state.hexField) m_hex->setText(m_state.hexField);
    m_hex->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:8px;padding:6px 8px;}"
                                        "QLineEdit:focus{border:2px solid %2;}")
                             .arg(AppTheme::css(AppTheme::colors().outlineVariant), AppTheme::css(solid)));
    m_preview->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:10px;border:%2;}")
                                 .arg(AppTheme::css(c), m_variant.panel ? QStringLiteral("none")
                                                                        : QStringLiteral("1px solid ") +
                                                                              AppTheme::css(AppTheme::colors().outlineVariant)));
    m_square->setHsv(m_state.hue, m_state.saturation, m_state.value);

    track(QStringLiteral("hue"))->setStops({QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0), QColor(0, 255, 255),
                                            QColor(0, 0, 255), QColor(255, 0, 255), QColor(255, 0, 0)});
    track(QStringLiteral("hue"))->setValue(m_state.hue);
    track(QStringLiteral("alpha"))->setStops({Qt::transparent, solid});
    track(QStringLiteral("alpha"))->setValue(m_state.alpha * m_variant.alphaMax);
    m_indicators.value(QStringLiteral("alpha"))->setText(QString::number(qint64(std::round(m_state.alpha * m_variant.alphaShown))));
    const QColor ends[3] = {QColor(0xF44336), QColor(0x4CAF50), QColor(0x2196F3)};
    const int channels[3] = {c.red(), c.green(), c.blue()};
    const char *names[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::fromLatin1(names[i]);
        track(n)->setStops({Qt::black, ends[i]});
        track(n)->setValue(channels[i]);
        m_indicators.value(n)->setText(QString::number(channels[i]));
    }
    rebuildOutputs();
}

QWidget *ColorPickerView::sectionHeader(const QString &text) const {
    return Kit::caption(text, AppTheme::colors().secondaryText, Kit::pt(7.5), QFont::Bold, 1.5);
}

QWidget *ColorPickerView::swatch(const QColor &c, int size, const QString &tooltip, std::function<void()> tap) {
    auto *b = new QPushButton;
    b->setFixedSize(size, size);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:%2px;border:1px solid %3;}")
                         .arg(AppTheme::css(c))
                         .arg(size / 6)
                         .arg(AppTheme::css(AppTheme::withAlpha(AppTheme::colors().outline, 0.3))));
    connect(b, &QPushButton::clicked, this, std::move(tap));
    return b;
}

void ColorPickerView::applyAndRefresh(const QColor &c, Colour::Source source) {
    m_state.apply(c, source);
    refresh();
}

void ColorPickerView::rebuildOutputs() {
    Kit::clearLayout(m_outputLayout, Kit::ClearMode::Detach);
    m_paletteTiles.clear();
    const auto &theme = AppTheme::colors();
    const QColor c = m_state.currentColor();
    const QColor solid = pickerOpaque(c);

    m_outputLayout->addWidget(sectionHeader(m_variant.formatsHeaderKey ? tr_(m_variant.formatsHeaderKey)
                                                                       : QStringLiteral("FORMAT OUTPUT")));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("HEX"), Colour::hexText(c)},
        {QStringLiteral("RGB"), Colour::rgbText(c)},
        {QStringLiteral("RGBA"), Colour::rgbaText(c, m_state.alpha)},
        {QStringLiteral("HSL"), Colour::hslText(c)},
        {QStringLiteral("CSS Var"), Colour::cssVarText(c)},
    };
    for (const auto &[label, text] : rows) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("formatRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#formatRow{background:%1;border-radius:8px;}").arg(AppTheme::css(pickerSurface(true))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 4, 4, 4);
        QLabel *l = Kit::label(label, theme.secondaryText, Kit::pt(8), QFont::DemiBold);
        l->setFixedWidth(50);
        h->addWidget(l);
        QLabel *t = Kit::label(text, theme.mainText, AppTheme::monospaceFont(9.5));
        t->setObjectName(QStringLiteral("formatText"));
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(t, 1);
        QPushButton *b = Kit::iconButton(QStringLiteral("content_copy"),
                                         m_variant.panel ? QColor(kColorPickerAccent) : theme.secondaryText, QString(), 14);
        b->setObjectName(QStringLiteral("copy") + QString(label).remove(QLatin1Char(' ')));
        connect(b, &QPushButton::clicked, this, [this, text, label] { copy(text, label); });
        h->addWidget(b);
        m_outputLayout->addWidget(row);
    }

    m_outputLayout->addSpacing(6);
    m_outputLayout->addWidget(sectionHeader(tr_(m_variant.contrastKey)));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    const QColor fill = m_variant.panel ? c : solid;
    for (const auto &[textColour, key] : {std::pair<QColor, const char *>{Qt::white, m_variant.whiteKey},
                                          std::pair<QColor, const char *>{Qt::black, m_variant.blackKey}}) {
        const double ratio = Colour::contrastRatio(solid, textColour);
        auto *tile = new QWidget;
        tile->setObjectName(QStringLiteral("contrastTile"));
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#contrastTile{background:%1;border-radius:10px;}").arg(AppTheme::css(fill)));
        auto *v = new QVBoxLayout(tile);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(3);
        v->addWidget(Kit::label(tr_(key), textColour, Kit::pt(9), QFont::DemiBold));
        v->addWidget(Kit::label(tr_(m_variant.sampleKey), textColour, Kit::pt(8.5)));
        const bool pass = ratio >= Colour::kContrastPass;
        const QColor verdictColour = pass ? QColor(0xFF10B981) : QColor(0xFFF59E0B);
        auto *verdict = new QHBoxLayout;
        verdict->setSpacing(4);
        verdict->addWidget(Kit::iconLabel(pass ? QStringLiteral("check_circle") : QStringLiteral("warning"), verdictColour, 14));
        QLabel *line = Kit::label(Colour::verdictLine(ratio, m_variant.panel), verdictColour, Kit::pt(8.5), QFont::Bold);
        line->setObjectName(QStringLiteral("contrastVerdict"));
        verdict->addWidget(line, 1);
        v->addLayout(verdict);
        tiles->addWidget(tile, 1);
    }
    m_outputLayout->addLayout(tiles);

    m_outputLayout->addSpacing(6);
    m_outputLayout->addWidget(sectionHeader(tr_(m_variant.toneKey)));
    auto *toneRow = new QHBoxLayout;
    toneRow->setSpacing(m_variant.toneGap);
    for (const QColor &t : Colour::tones(c))
        toneRow->addWidget(swatch(t, m_variant.toneSize, m_variant.tooltips ? Colour::hexText(t) : QString(),
                                  [this, t] { applyAndRefresh(t, Colour::Source::tone); }));
    toneRow->addStretch();
    if (m_variant.panel) {
        m_outputLayout->addLayout(toneRow);
    } else {
        const Kit::ScrollPage sp = Kit::scrollPage(nullptr, QStringLiteral("toneScroll"), Qt::Horizontal);
        sp.page->setLayout(toneRow);
        sp.area->setFixedHeight(m_variant.toneSize + 4);
        m_outputLayout->addWidget(sp.area);
    }

    if (!m_state.history.isEmpty()) {
        m_outputLayout->addSpacing(6);
        QWidget *header = sectionHeader(tr_(m_variant.historyKey));
        header->setObjectName(QStringLiteral("historyHeader"));
        m_outputLayout->addWidget(header);
        auto *holder = new QWidget;
        auto *flow = new FlowLayout(holder, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QColor &h : m_state.history)
            flow->addWidget(swatch(h, 32, m_variant.tooltips ? Colour::hexText(h) : QString(),
                                   [this, h] { applyAndRefresh(h, Colour::Source::history); }));
        m_outputLayout->addWidget(holder);
    }

    m_outputLayout->addSpacing(6);
    m_outputLayout->addWidget(sectionHeader(m_variant.materialHeader));
    auto *materialHolder = new QWidget;
    auto *materialFlow = new FlowLayout(materialHolder, 6);
    materialFlow->setContentsMargins(0, 0, 0, 0);
    for (const Colour::NamedColour &m : Colour::materialSwatches())
        materialFlow->addWidget(swatch(m.colour, m_variant.materialSize, m.name,
                                       [this, col = m.colour] { applyAndRefresh(col, Colour::Source::material); }));
    m_outputLayout->addWidget(materialHolder);

    if (m_variant.palettes) {
        m_outputLayout->addSpacing(6);
        m_outputLayout->addWidget(sectionHeader(tr_("colorpick_popular_palettes")));
        // The outputs' width less their margins and a scroll bar.
        const int available = qMax(100, (m_beside ? width() - m_variant.pickerWidth - 1 : width()) - 44);
        for (const Colour::Palette &palette : Colour::popularPalettes()) {
            auto *title = new QHBoxLayout;
            title->setSpacing(8);
            title->addWidget(Kit::label(palette.name, theme.mainText, Kit::pt(9), QFont::DemiBold));
            title->addWidget(Kit::label(palette.description, theme.secondaryText, Kit::pt(8)));
            title->addStretch();
            m_outputLayout->addLayout(title);
            auto *holder = new QWidget;
            holder->setObjectName(QStringLiteral("paletteRow"));
            auto *flow = new FlowLayout(holder, 4);
            flow->setContentsMargins(0, 0, 0, 0);
            const int w = int(Colour::paletteTileWidth(available, int(palette.colours.size())));
            QList<QWidget *> row;
            for (const QString &hex : palette.colours) {
                const std::optional<QColor> colour = Colour::hexToColor(hex);
                auto *tile = new QPushButton;
                tile->setFixedSize(w, 28);
                tile->setToolTip(QStringLiteral("#") + hex);
                tile->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:4px;border:none;}")
                                        .arg(AppTheme::css(colour.value_or(Qt::transparent))));
                if (colour)
                    connect(tile, &QPushButton::clicked, this,
                            [this, col = *colour] { applyAndRefresh(col, Colour::Source::palette); });
                flow->addWidget(tile);
                row << tile;
            }
            m_paletteTiles << row;
            m_outputLayout->addWidget(holder);
            m_outputLayout->addSpacing(8);
        }
    }
    m_outputLayout->addStretch();
}

QList<int> ColorPickerView::paletteTileWidths(int row) const {
    QList<int> out;
    for (QWidget *w : m_paletteTiles.value(row)) out << w->width();
    return out;
}

void ColorPickerView::copy(const QString &text, const QString &label) {
    QGuiApplication::clipboard()->setText(text);
    m_state.addToHistory();
    const QColor c = m_state.currentColor();
    refresh();
    FloatingMessage::show(this, Colour::copyNotice(label, m_variant.panel, tr_("colorpick_copied")), 1000, c);
}

void ColorPickerView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // The palette tiles follow the width of the outputs.
    if (m_variant.palettes && e->oldSize().width() != e->size().width()) rebuildOutputs();
}

} // namespace QuickUtils
