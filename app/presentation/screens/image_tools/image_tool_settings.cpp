// The image editor's tool settings section and its small controls (sliders with a value badge,
// toggle chips, property labels and inputs), and the favicon grid the canvas shows. Controls
// change EditorState only; the adjustment and filter sliders also schedule an automatic run.
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/image_tools/image_drawing.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/scroll_page.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVariantAnimation>
#include <cmath>

using namespace image_editor;

namespace {

constexpr int kSettingsSteps = 10000;
const QColor kSettingsViolet(0x8B5CF6);
const QColor kSettingsOrange(0xF97316);
const QColor kSettingsGreen(0x10B981);
const QColor kSettingsGrey(0x64748B);

QColor settingsAlpha(QColor c, double opacity) {
    c.setAlphaF(opacity);
    return c;
}

QString settingsRgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QColor settingsMix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

long settingsRound(double v) { return std::lround(v); } // halves away from zero

QString settingsPercent(double v) { return QString::number(settingsRound((v - 1.0) * 100.0)) + QLatin1Char('%'); }

QLabel *settingsPropLabel(const QString &text) {
    auto *l = Kit::label(text, AppTheme::isDark() ? AppTheme::colors().onSurfaceVariant : kSettingsGrey, 10, QFont::DemiBold);
    l->setObjectName("imgPropLabel");
    return l;
}

QLabel *settingsHint(const QString &text, bool monospace = false) {
    auto *l = monospace ? Kit::label(text, AppTheme::colors().onSurfaceVariant, AppTheme::monospaceFont(9))
                        : Kit::paragraph(text, AppTheme::colors().onSurfaceVariant, 11);
    l->setWordWrap(true);
    l->setObjectName("imgSettingsHint");
    return l;
}

// A chip that runs its action on a click (the angle and format choices).
class SettingsTapChip : public QLabel {
public:
    explicit SettingsTapChip(std::function<void()> tap) : m_tap(std::move(tap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap) m_tap();
    }

private:
    std::function<void()> m_tap;
};

QLabel *settingsChoiceChip(const QString &text, bool selected, const QColor &color, std::function<void()> tap) {
    auto *chip = new SettingsTapChip(std::move(tap));
    const auto &c = AppTheme::colors();
    chip->setText(text);
    QFont f = AppTheme::monospaceFont(10);
    f.setBold(selected);
    chip->setFont(f);
    const QColor ink = selected ? color : c.onSurfaceVariant;
    const QColor fill = selected ? settingsAlpha(color, 0.12) : (AppTheme::isDark() ? c.surfaceContainerHigh : QColor(0xF1F5F9));
    const QColor border = selected ? settingsAlpha(color, 0.40) : (AppTheme::isDark() ? c.outlineVariant : QColor(0xE2E8F0));
    chip->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:6px;padding:5px 10px;}")
                            .arg(settingsRgba(ink), settingsRgba(fill), settingsRgba(border)));
    chip->setObjectName("imgChoiceChip");
    chip->setProperty("selected", selected);
    return chip;
}

// The selectable chip of the removal modes: its look moves between the two states over
// 100 ms when a rebuild finds it changed.
class SettingsToggleChip : public QWidget {
public:
    SettingsToggleChip(const QString &label, const QString &icon, bool selected, const QColor &color, double from,
                       std::function<void()> tap)
        : m_label(label), m_icon(icon), m_color(color), m_t(from), m_tap(std::move(tap)) {
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
        setProperty("label", label);
        m_font = Kit::labelFont(11, QFont::Normal);
        m_bold = Kit::labelFont(11, QFont::Bold);
        const double to = selected ? 1.0 : 0.0;
        if (from != to) {
            auto *anim = new QVariantAnimation(this);
            anim->setDuration(100);
            anim->setStartValue(from);
            anim->setEndValue(to);
            connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_t = v.toDouble();
                update();
            });
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    QSize sizeHint() const override {
        return QSize(10 + 11 + 4 + QFontMetrics(m_bold).horizontalAdvance(m_label) + 12, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppTheme::isDark();
        const QColor offFill = dark ? AppTheme::colors().surfaceContainerHigh : QColor(0xF1F5F9);
        const QColor offBorder = dark ? AppTheme::colors().outlineVariant : QColor(0xE2E8F0);
        const QColor offIcon(0x94A3B8);
        const QColor offText = dark ? AppTheme::colors().onSurfaceVariant : kSettingsGrey;
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(settingsMix(offBorder, settingsAlpha(m_color, 0.40), m_t), 1));
        p.setBrush(settingsMix(offFill, settingsAlpha(m_color, 0.10), m_t));
        p.drawRoundedRect(r, 6, 6);
        MaterialIcons::paint(p, QRectF(10, (height() - 11) / 2.0, 11, 11), m_icon, settingsMix(offIcon, m_color, m_t));
        p.setPen(settingsMix(offText, m_color, m_t));
        p.setFont(m_t >= 0.5 ? m_bold : m_font);
        p.drawText(QRectF(25, 0, width() - 25, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap) m_tap();
    }

private:
    QString m_label;
    QString m_icon;
    QColor m_color;
    double m_t;
    std::function<void()> m_tap;
    QFont m_font;
    QFont m_bold;
};

// The looks the toggle chips last showed, by label, so a rebuild can animate a change.
QHash<QString, bool> &settingsChipLooks() {
    static QHash<QString, bool> looks;
    return looks;
}

// A 24 × 24 (or given) rounded colour square; a tap chooses it when it has an action.
class SettingsSwatch : public QWidget {
public:
    SettingsSwatch(const QColor &colour, int side, bool current, std::function<void()> tap)
        : m_colour(colour), m_current(current), m_tap(std::move(tap)) {
        setFixedSize(side, side);
        setProperty("colour", colour.name(QColor::HexArgb));
        setProperty("current", current);
        if (m_tap) setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double border = m_current ? 2.0 : 1.0;
        const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        if (m_colour.alpha() < 255) {
            // A see-through colour shows over a small checkerboard.
            p.save();
            p.setClipPath(path);
            for (int y = 0; y < height(); y += 4)
                for (int x = 0; x < width(); x += 4)
                    p.fillRect(x, y, 4, 4, ((x + y) / 4) % 2 ? QColor(0xE8E8E8) : QColor(0xF5F5F5));
            p.restore();
        }
        p.setPen(QPen(m_current ? kSettingsViolet : QColor(0xE2E8F0), border));
        p.setBrush(m_colour);
        p.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap) m_tap();
    }

private:
    QColor m_colour;
    bool m_current;
    std::function<void()> m_tap;
};

// The red "Undo Stroke" / "Undo Shape" label on its light red tint.
QLabel *settingsUndoLabel(const QString &text, std::function<void()> tap) {
    auto *l = new SettingsTapChip(std::move(tap));
    l->setText(text);
    l->setFont(Kit::labelFont(11, QFont::DemiBold));
    l->setStyleSheet(QStringLiteral("QLabel{color:#EF4444;background:rgba(239,68,68,0.10);border-radius:4px;padding:3px 8px;}"));
    return l;
}

} // namespace

QWidget *ImageToolsScreen::adjSlider(const QString &label, std::function<void(double)> change,
                                     std::function<QString(double)> valueText, double value, double minimum, double maximum,
                                     bool autoProcess) {
    const QColor color = toolColor(m_state.currentTool);
    auto *box = new QWidget;
    box->setObjectName("imgAdjSlider");
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(settingsPropLabel(label));
    row->addStretch(1);
    QLabel *badge = nullptr;
    if (m_state.processing) {
        auto *spin = new BusySpinner(10, color);
        spin->setObjectName("imgSliderBusy");
        spin->setFixedSize(10, 10);
        row->addWidget(spin);
    } else {
        QFont f = AppTheme::monospaceFont(9);
        f.setBold(true);
        badge = new QLabel(valueText(value));
        badge->setFont(f);
        badge->setObjectName("imgSliderBadge");
        badge->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:4px;padding:1px 6px;}")
                                 .arg(color.name(), settingsRgba(settingsAlpha(color, 0.10))));
        row->addWidget(badge);
    }
    column->addLayout(row);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName("imgSlider");
    slider->setRange(0, kSettingsSteps);
    slider->setValue(int(std::lround((std::clamp(value, minimum, maximum) - minimum) / (maximum - minimum) * kSettingsSteps)));
    slider->setProperty("valueMin", minimum);
    slider->setProperty("valueMax", maximum);
    slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:3px;background:%2;border-radius:1px;}"
                                         "QSlider::sub-page:horizontal{background:%1;border-radius:1px;}"
                                         "QSlider::add-page:horizontal{background:%2;border-radius:1px;}"
                                         "QSlider::handle:horizontal{background:%1;width:12px;height:12px;margin:-5px 0;"
                                         "border-radius:6px;}")
                              .arg(color.name(), settingsRgba(settingsAlpha(color, 0.12))));
    connect(slider, &QSlider::valueChanged, this, [this, change, valueText, badge, minimum, maximum, autoProcess](int position) {
        const double v = minimum + (maximum - minimum) * double(position) / kSettingsSteps;
        change(v);
        // The badge follows in place: rebuilding the panel would take the slider from under the drag.
        if (badge) badge->setText(valueText(v));
        if (autoProcess) scheduleAutoProcess();
    });
    column->addWidget(slider);
    return box;
}

// A small information chip: grey monospace on a light grey rounded background.
QWidget *ImageToolsScreen::chip(const QString &text) {
    const auto &c = AppTheme::colors();
    const QColor ink = c.onSurfaceVariant;
    const QColor fill = AppTheme::isDark() ? c.surfaceContainerHigh : QColor(0xF1F5F9);
    auto *l = new QLabel(text);
    l->setFont(AppTheme::monospaceFont(9));
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:6px;padding:4px 8px;}")
                         .arg(settingsRgba(ink), settingsRgba(fill)));
    l->setObjectName("imgSettingsChip");
    return l;
}

QWidget *ImageToolsScreen::chipToggle(const QString &label, const QString &icon, bool selected, std::function<void()> tap) {
    auto &looks = settingsChipLooks();
    const double from = looks.contains(label) ? (looks.value(label) ? 1.0 : 0.0) : (selected ? 1.0 : 0.0);
    looks.insert(label, selected);
    auto *chip = new SettingsToggleChip(label, icon, selected, toolColor(m_state.currentTool), from, std::move(tap));
    chip->setObjectName("imgChipToggle");
    return chip;
}

QWidget *ImageToolsScreen::propInput(QString *text, const QString &hint, bool enabled, bool obscure) {
    const auto &c = AppTheme::colors();
    auto *edit = new QLineEdit(*text);
    edit->setObjectName("imgPropInput");
    edit->setPlaceholderText(hint);
    edit->setFixedHeight(30);
    edit->setFont(AppTheme::monospaceFont(12));
    edit->setEnabled(enabled);
    const QColor fill = AppTheme::isDark() ? c.surfaceContainerHigh : QColor(0xF8FAFC);
    const QColor border = AppTheme::isDark() ? c.outlineVariant : QColor(0xE2E8F0);
    QString css = QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:6px;padding:0 8px;color:%3;}"
                                 "QLineEdit:focus{border:1px solid %4;}"
                                 "QLineEdit:disabled{color:%5;}")
                      .arg(settingsRgba(fill), settingsRgba(border), c.onSurface.name(), kSettingsViolet.name(),
                           c.onSurfaceVariant.name());
    if (obscure) {
        // Bullets only, and no input help that could rewrite or remember the key.
        edit->setEchoMode(QLineEdit::Password);
        css += QStringLiteral("QLineEdit{lineedit-password-character:8226;}");
        edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                  Qt::ImhNoAutoUppercase);
    }
    edit->setStyleSheet(css);
    connect(edit, &QLineEdit::textEdited, this, [text](const QString &t) { *text = t; });
    return edit;
}

QWidget *ImageToolsScreen::settingsResize() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settingsPropLabel(AppStrings::of("img_width_px")));
    auto *width = propInput(&m_state.widthText, AppStrings::of("img_width"));
    width->setObjectName("imgWidthInput");
    column->addWidget(width);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *heightColumn = new QVBoxLayout;
    heightColumn->setSpacing(6);
    heightColumn->addWidget(settingsPropLabel(AppStrings::of("img_height_px")));
    auto *height = propInput(&m_state.heightText, AppStrings::of("img_height"), !m_state.keepAspect);
    height->setObjectName("imgHeightInput");
    heightColumn->addWidget(height);
    row->addLayout(heightColumn, 1);
    const bool locked = m_state.keepAspect;
    const QColor ink = locked ? kSettingsViolet : QColor(0x94A3B8);
    auto *lock = Kit::iconButton(locked ? "lock" : "lock_open", ink, QString(), 14);
    lock->setObjectName("imgAspectLock");
    lock->setFixedSize(26, 26);
    lock->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:6px;}")
                            .arg(locked ? settingsRgba(settingsAlpha(kSettingsViolet, 0.12)) : QStringLiteral("transparent")));
    connect(lock, &QPushButton::clicked, this, [this] {
        m_state.keepAspect = !m_state.keepAspect;
        rebuildPanel();
    });
    row->addWidget(lock, 0, Qt::AlignBottom);
    column->addLayout(row);
    return box;
}

QWidget *ImageToolsScreen::settingsRotate() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settingsPropLabel(AppStrings::of("img_rotation_angle")));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    for (int angle : {90, 180, 270})
        row->addWidget(settingsChoiceChip(QString::number(angle) + QStringLiteral("°"), m_state.rotationAngle == angle, kSettingsOrange,
                                          [this, angle] {
                                              m_state.rotationAngle = angle;
                                              rebuildPanel();
                                          }));
    row->addStretch(1);
    column->addLayout(row);
    return box;
}

QWidget *ImageToolsScreen::settingsConvert() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settingsPropLabel(AppStrings::of("img_target_format")));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const char *format : {"PNG", "JPEG", "WEBP", "BMP", "GIF"}) {
        const QString name = QString::fromLatin1(format);
        flow->addWidget(settingsChoiceChip(name, m_state.targetFormat == name, kSettingsGreen, [this, name] {
            m_state.targetFormat = name;
            rebuildPanel();
        }));
    }
    column->addWidget(chips);
    return box;
}

QWidget *ImageToolsScreen::settingsCompress() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(adjSlider(
        AppStrings::of("img_quality"), [this](double v) { m_state.quality = int(settingsRound(v)); },
        [](double v) { return QString::number(settingsRound(v)) + QLatin1Char('%'); }, m_state.quality, 10, 100, false));
    column->addWidget(settingsHint(AppStrings::of("img_low_to_high")));
    return box;
}

QWidget *ImageToolsScreen::settingsRemoveBg() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *modes = new QHBoxLayout;
    modes->setSpacing(6);
    modes->addWidget(chipToggle(AppStrings::of("img_local"), QStringLiteral("devices"), m_state.bgLocal, [this] {
        m_state.bgLocal = true;
        rebuildPanel();
    }));
    modes->addWidget(chipToggle(AppStrings::of("img_api"), QStringLiteral("cloud"), !m_state.bgLocal, [this] {
        m_state.bgLocal = false;
        rebuildPanel();
    }));
    modes->addStretch(1);
    column->addLayout(modes);
    if (m_state.bgLocal) {
        column->addWidget(adjSlider(
            AppStrings::of("img_tolerance"), [this](double v) { m_state.bgTolerance = int(settingsRound(v)); },
            [](double v) { return QString::number(settingsRound(v)); }, m_state.bgTolerance, 5, 120, false));
    } else {
        column->addWidget(settingsPropLabel(AppStrings::of("img_api_key")));
        auto *key = propInput(&m_state.apiKey, AppStrings::of("img_removebg_key_hint"), true, true);
        key->setObjectName("imgApiKeyInput");
        column->addWidget(key);
    }
    return box;
}

QWidget *ImageToolsScreen::settingsBrush() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto px = [](double v) { return QString::number(settingsRound(v)) + QStringLiteral(" px"); };
    column->addWidget(adjSlider(AppStrings::of("img_brush_size"), [this](double v) { m_state.strokeWidth = v; }, px,
                                m_state.strokeWidth, 1, 50, false));
    if (m_state.currentTool == Tool::brush) {
        column->addWidget(settingsPropLabel(AppStrings::of("img_color")));
        auto *swatches = new QWidget;
        swatches->setObjectName("imgSwatches");
        auto *flow = new FlowLayout(swatches, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        static const QRgb palette[] = {0x000000, 0xFFFFFF, 0xF44336, 0x2196F3, 0x4CAF50, 0xFFEB3B,
                                       0xFF9800, 0x9C27B0, 0xE91E63, 0x00BCD4, 0x795548, 0x9E9E9E};
        for (QRgb rgb : palette) {
            const QColor colour = QColor::fromRgb(0xFF000000u | rgb);
            auto *swatch = new SettingsSwatch(colour, 24, m_state.brushColor.rgba() == colour.rgba(), [this, colour] {
                m_state.brushColor = colour;
                rebuildPanel();
            });
            swatch->setObjectName("imgSwatch");
            flow->addWidget(swatch);
        }
        column->addWidget(swatches);
        column->addWidget(settingsPropLabel(AppStrings::of("img_custom")));
        const auto &c = AppTheme::colors();
        auto *custom = new QLineEdit;
        custom->setObjectName("imgCustomColour");
        custom->setPlaceholderText(QStringLiteral("#FF0000"));
        custom->setFixedHeight(28);
        custom->setFont(AppTheme::monospaceFont(11));
        custom->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:6px;padding:0 8px;color:%3;}"
                                             "QLineEdit:focus{border:1px solid %4;}")
                                  .arg(settingsRgba(AppTheme::isDark() ? c.surfaceContainerHigh : QColor(0xF8FAFC)),
                                       settingsRgba(AppTheme::isDark() ? c.outlineVariant : QColor(0xE2E8F0)), c.onSurface.name(),
                                       kSettingsViolet.name()));
        connect(custom, &QLineEdit::returnPressed, this, [this, custom] {
            if (const auto colour = parseHexColour(custom->text())) {
                m_state.brushColor = *colour;
                rebuildPanel();
            }
        });
        column->addWidget(custom);
    }
    if (!m_state.strokes.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *count = chip(AppStrings::count(m_state.strokes.size(), QStringLiteral("img_strokes")));
        count->setObjectName("imgStrokeCount");
        row->addWidget(count);
        row->addStretch(1);
        auto *undo = settingsUndoLabel(AppStrings::of("img_undo_stroke"), [this] {
            if (m_state.strokes.isEmpty()) return;
            m_state.strokes.removeLast();
            refresh();
        });
        undo->setObjectName("imgUndoStroke");
        row->addWidget(undo);
        column->addLayout(row);
    }
    return box;
}

QWidget *ImageToolsScreen::settingsShapes() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsPropLabel(AppStrings::of("img_shape_type")));
    auto *types = new QHBoxLayout;
    types->setSpacing(6);
    const std::pair<const char *, const char *> kinds[] = {
        {"rect", "crop_square"}, {"circle", "radio_button_unchecked"}, {"line", "remove"}};
    for (const auto &[type, icon] : kinds) {
        const QString name = QString::fromLatin1(type);
        types->addWidget(chipToggle(AppStrings::of(QStringLiteral("img_shape_") + name), QString::fromLatin1(icon),
                                    m_state.shapeType == name, [this, name] {
                                        m_state.shapeType = name;
                                        rebuildPanel();
                                    }));
    }
    types->addStretch(1);
    column->addLayout(types);
    auto *filled = new QCheckBox(AppStrings::of("img_filled"));
    filled->setObjectName("imgFilled");
    filled->setChecked(m_state.shapeFilled);
    filled->setStyleSheet(QStringLiteral("QCheckBox{color:%1;}").arg(AppTheme::colors().onSurface.name()));
    connect(filled, &QCheckBox::stateChanged, this, [this](int state) { m_state.shapeFilled = state == Qt::Checked; });
    column->addWidget(filled);
    // The width is shared with the brush (up to 50): above 20 the slider rests at its end while
    // the badge reads the real width.
    column->addWidget(adjSlider(
        AppStrings::of("img_stroke_width"), [this](double v) { m_state.strokeWidth = v; },
        [](double v) { return QString::number(settingsRound(v)) + QStringLiteral(" px"); }, m_state.strokeWidth, 1, 20, false));
    if (!m_state.shapes.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *count = chip(AppStrings::count(m_state.shapes.size(), QStringLiteral("img_shapes_count")));
        count->setObjectName("imgShapeCount");
        row->addWidget(count);
        row->addStretch(1);
        auto *undo = settingsUndoLabel(AppStrings::of("img_undo_shape"), [this] {
            if (m_state.shapes.isEmpty()) return;
            m_state.shapes.removeLast();
            refresh();
        });
        undo->setObjectName("imgUndoShape");
        row->addWidget(undo);
        column->addLayout(row);
    }
    return box;
}

QWidget *ImageToolsScreen::settingsEyedropper() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsHint(AppStrings::of("img_click_to_pick_color")));
    const QColor picked = m_state.pickedColor;
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *swatch = new SettingsSwatch(picked, 32, false, {});
    swatch->setObjectName("imgPickedSwatch");
    row->addWidget(swatch);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *hex = Kit::label(hexText(picked), AppTheme::colors().onSurface, AppTheme::monospaceFont(10));
    hex->setObjectName("imgPickedHex");
    texts->addWidget(hex);
    auto *rgb = Kit::label(rgbText(picked), AppTheme::colors().onSurfaceVariant, AppTheme::monospaceFont(9));
    rgb->setObjectName("imgPickedRgb");
    texts->addWidget(rgb);
    row->addLayout(texts, 1);
    column->addLayout(row);
    auto *copy = Kit::outlinedButton(toolColor(m_state.currentTool), "content_copy", AppStrings::of("img_copy_hex"));
    copy->setObjectName("imgCopyHex");
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(hexText(m_state.pickedColor));
        FloatingMessage::show(this, AppStrings::of("img_color_copied"), 2000, kSettingsGreen);
    });
    column->addWidget(copy);
    return box;
}

QWidget *ImageToolsScreen::buildToolSettings() {
    EditorState &s = m_state;
    auto percent = [](double v) { return settingsPercent(v); };
    auto oneDecimal = [](double v) { return QString::number(v, 'f', 1); };
    auto px = [](double v) { return QString::number(settingsRound(v)) + QStringLiteral(" px"); };
    QWidget *section = nullptr;
    switch (s.currentTool) {
    case Tool::brightness:
        section = adjSlider(AppStrings::of("img_tool_brightness"), [this](double v) { m_state.brightness = v; }, percent, s.brightness, 0, 2);
        break;
    case Tool::contrast:
        section = adjSlider(AppStrings::of("img_tool_contrast"), [this](double v) { m_state.contrast = v; }, percent, s.contrast, 0, 2);
        break;
    case Tool::saturation:
        section = adjSlider(AppStrings::of("img_tool_saturation"), [this](double v) { m_state.saturation = v; }, percent, s.saturation, 0, 2);
        break;
    case Tool::hue:
        section = adjSlider(
            AppStrings::of("img_tool_hue") + QStringLiteral("°"), [this](double v) { m_state.hue = v; },
            [](double v) { return QString::number(settingsRound(v)) + QStringLiteral("°"); }, s.hue, 0, 360);
        break;
    case Tool::exposure:
        section = adjSlider(AppStrings::of("img_tool_exposure"), [this](double v) { m_state.exposure = v; }, oneDecimal, s.exposure, -3, 3);
        break;
    case Tool::gamma:
        section = adjSlider(AppStrings::of("img_tool_gamma"), [this](double v) { m_state.gamma = v; }, oneDecimal, s.gamma, 0.2, 3);
        break;
    case Tool::blur:
        section = adjSlider(AppStrings::of("img_radius"), [this](double v) { m_state.blurRadius = int(settingsRound(v)); }, px,
                            s.blurRadius, 1, 30);
        break;
    case Tool::pixelate:
        section = adjSlider(AppStrings::of("img_size"), [this](double v) { m_state.pixelSize = int(settingsRound(v)); }, px,
                            s.pixelSize, 2, 50);
        break;
    case Tool::noise:
        section = adjSlider(
            AppStrings::of("img_sigma"), [this](double v) { m_state.noiseSigma = v; },
            [](double v) { return QString::number(settingsRound(v)); }, s.noiseSigma, 1, 100);
        break;
    case Tool::sharpen:
    case Tool::emboss:
    case Tool::edge:
    case Tool::vignette:
    case Tool::sepia:
    case Tool::invert:
    case Tool::sketch: section = settingsHint(AppStrings::of("img_hint_click_process_filter")); break;
    case Tool::resize: section = settingsResize(); break;
    case Tool::crop: section = settingsHint(AppStrings::of("img_hint_drag_crop")); break;
    case Tool::rotate: section = settingsRotate(); break;
    case Tool::flipH:
    case Tool::flipV: section = settingsHint(AppStrings::of("img_hint_click_process_flip")); break;
    case Tool::removeBg: section = settingsRemoveBg(); break;
    case Tool::text: section = settingsHint(AppStrings::of("img_text_coming_soon")); break;
    case Tool::convert: section = settingsConvert(); break;
    case Tool::brush:
    case Tool::eraser: section = settingsBrush(); break;
    case Tool::shapes: section = settingsShapes(); break;
    case Tool::eyedropper: section = settingsEyedropper(); break;
    case Tool::compress: section = settingsCompress(); break;
    case Tool::favicon:
        section = settingsHint(QStringLiteral("16 · 32 · 48 · 64 · 128 · 180 · 192 · 512 px + HTML snippet"), true);
        break;
    default: section = settingsHint(AppStrings::of("img_select_tool_to_start")); break;
    }
    auto *wrap = new QWidget;
    wrap->setObjectName("imgToolSettings");
    auto *column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(section);
    return wrap;
}

// ---- favicon grid ----

QWidget *ImageToolsScreen::buildFaviconGrid() {
    const auto &c = AppTheme::colors();
    auto *view = new QWidget;
    view->setObjectName("imgFaviconGrid");
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget;
    header->setObjectName("imgFaviconHeader");
    header->setStyleSheet(QStringLiteral("#imgFaviconHeader{background:%1;}").arg(settingsRgba(settingsAlpha(kSettingsOrange, 0.08))));
    auto *bar = new QHBoxLayout(header);
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(8);
    bar->addWidget(Kit::iconLabel("web", kSettingsOrange, 18));
    bar->addWidget(Kit::label(AppStrings::of("img_favicon_header"), kSettingsOrange, 12, QFont::Bold));
    bar->addStretch(1);
    auto *save = Kit::filledButton(kSettingsOrange, "folder", AppStrings::of("img_save_all"));
    save->setObjectName("imgFaviconSaveAll");
    connect(save, &QPushButton::clicked, this, &ImageToolsScreen::saveFaviconsToFolder);
    bar->addWidget(save);
    column->addWidget(header);

    auto *tiles = new QWidget;
    auto *flow = new FlowLayout(tiles, 12);
    flow->setContentsMargins(16, 16, 16, 16);
    for (auto it = m_state.favicons.constBegin(); it != m_state.favicons.constEnd(); ++it) {
        auto *tile = new QWidget;
        tile->setObjectName("imgFaviconTile");
        tile->setProperty("size", it.key());
        tile->setFixedWidth(88);
        auto *t = new QVBoxLayout(tile);
        t->setContentsMargins(6, 8, 6, 8);
        t->setSpacing(4);
        auto *picture = new QLabel;
        picture->setFixedSize(40, 40);
        picture->setAlignment(Qt::AlignCenter);
        QImage image;
        image.loadFromData(it.value());
        if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        t->addWidget(picture, 0, Qt::AlignHCenter);
        auto *size = Kit::label(QString::number(it.key()) + QStringLiteral("px"), c.onSurface, 11, QFont::Bold);
        size->setObjectName("imgFaviconSize");
        size->setAlignment(Qt::AlignHCenter);
        t->addWidget(size);
        const QString key = faviconCaptionKey(it.key());
        auto *caption = Kit::label(key.isEmpty() ? QString() : AppStrings::of(key), c.onSurfaceVariant, 10);
        caption->setObjectName("imgFaviconCaption");
        caption->setAlignment(Qt::AlignHCenter);
        t->addWidget(caption);
        flow->addWidget(tile);
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(tiles);
    column->addWidget(scroll, 1);
    return view;
}
