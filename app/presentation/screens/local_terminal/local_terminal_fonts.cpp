// The local terminal screen's typeface and size: the stored setting, the size keys and the font
// dialog. Every change reaches every pane view at once and is stored at once.
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "domain/services/local_terminal/font_prefs.h"
#include "platform/preferences.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_dialogs.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using lterm::FontPrefs;

namespace lterm_fonts_detail {

QString wholeSize(qreal size) { return QString::number(qRound(size)); }

} // namespace lterm_fonts_detail
using namespace lterm_fonts_detail;

QString LocalTerminalScreen::fontFamily() const {
    for (const lterm::FontChoice &choice : lterm::fontChoices()) {
        if (choice.key != m_fontChoice) continue;
        if (choice.face.isEmpty()) break;
        const QString family = AppTheme::terminalFaceFamily(choice.face);
        return family.isEmpty() ? QStringLiteral("monospace") : family;
    }
    return AppTheme::monospaceFont().family();
}

void LocalTerminalScreen::applyFont() {
    const QString family = fontFamily();
    for (lterm::PaneView *v : m_paneViews) v->setTerminalFont(family, m_fontSize);
}

void LocalTerminalScreen::loadFontPrefs() {
    const std::optional<QString> stored = Preferences::instance().getString(FontPrefs::kKey);
    if (!stored || stored->isEmpty()) return;
    const std::optional<FontPrefs> prefs = FontPrefs::parse(*stored);
    if (!prefs) return; // unreadable: the defaults stay until the next change overwrites it
    m_fontSize = prefs->size;
    m_fontChoice = prefs->font;
    applyFont();
}

void LocalTerminalScreen::saveFontPrefs() {
    FontPrefs prefs;
    prefs.size = m_fontSize;
    prefs.font = m_fontChoice;
    Preferences::instance().setString(FontPrefs::kKey, prefs.toText());
}

void LocalTerminalScreen::bumpFont(int step) {
    const double next = FontPrefs::stepped(m_fontSize, step);
    if (next == m_fontSize) return;
    m_fontSize = next;
    applyFont();
    toast(tr_("lterm_font_size") + QStringLiteral(": ") + wholeSize(next));
    saveFontPrefs();
}

void LocalTerminalScreen::setFontChoice(const QString &key) {
    m_fontChoice = lterm::isFontKey(key) ? key : FontPrefs::kSystem;
    applyFont();
    saveFontPrefs();
}

void LocalTerminalScreen::setFontSize(qreal size) {
    m_fontSize = std::clamp<qreal>(size, FontPrefs::kMinSize, FontPrefs::kMaxSize);
    applyFont();
    saveFontPrefs();
}

QFuture<void> LocalTerminalScreen::openFontDialog() {
    const auto &c = AppTheme::colors();
    lterm::Done finished;
    auto *panel = new OverlayPanel(this, OverlayPanel::Placement::centred, QSize(380, 560), 0.5, 20);
    panel->setObjectName(QStringLiteral("ltermFontDialog"));
    panel->setFitContent(true);
    auto *box = new QVBoxLayout;
    box->setContentsMargins(22, 20, 22, 14);
    box->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(Kit::iconLabel(QStringLiteral("text_fields"), c.primary, 22, panel->body()));
    auto *titleText = Kit::label(tr_("lterm_font_title"), c.onSurface, 16, QFont::Bold, panel->body());
    titleText->setObjectName(QStringLiteral("ltermDialogTitle"));
    title->addWidget(titleText, 1);
    box->addLayout(title);

    auto *group = new QButtonGroup(panel);
    QList<QRadioButton *> radios;
    for (const lterm::FontChoice &choice : lterm::fontChoices()) {
        auto *radio = new QRadioButton(choice.name, panel->body());
        radio->setObjectName(QStringLiteral("ltermFontChoice"));
        radio->setProperty("fontKey", choice.key);
        group->addButton(radio);
        radios << radio;
        box->addWidget(radio);
    }
    box->addWidget(Kit::divider(panel->body()));
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(10);
    sizeRow->addWidget(Kit::label(tr_("lterm_font_size"), c.onSurface, 13, QFont::Normal, panel->body()));
    auto *slider = new QSlider(Qt::Horizontal, panel->body());
    slider->setObjectName(QStringLiteral("ltermFontSlider"));
    slider->setRange(int(FontPrefs::kMinSize), int(FontPrefs::kMaxSize)); // 20 steps of one
    slider->setSingleStep(1);
    slider->setPageStep(1);
    sizeRow->addWidget(slider, 1);
    auto *value = Kit::label(QString(), c.onSurface, 13, QFont::DemiBold, panel->body());
    value->setObjectName(QStringLiteral("ltermFontSizeValue"));
    value->setMinimumWidth(24);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(value);
    box->addLayout(sizeRow);

    auto *strip = new QWidget(panel->body());
    strip->setObjectName(QStringLiteral("ltermFontPreviewStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#ltermFontPreviewStrip { background: black; border: 1px solid %1; border-radius: 8px; }")
                             .arg(AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.6))));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(12, 10, 12, 10);
    auto *preview = new ElidedLabel(QStringLiteral("$ git status --short  # 0O1lI|"), strip);
    preview->setObjectName(QStringLiteral("ltermFontPreview"));
    preview->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::css(AccentColors::kGreen)));
    stripRow->addWidget(preview);
    box->addSpacing(4);
    box->addWidget(strip);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *reset = Kit::textButton(tr_("lterm_font_reset"), panel->body());
    reset->setObjectName(QStringLiteral("ltermFontReset"));
    auto *close = Kit::textButton(tr_("lterm_close"), panel->body());
    close->setObjectName(QStringLiteral("ltermFontClose"));
    actions->addWidget(reset);
    actions->addWidget(close);
    box->addSpacing(6);
    box->addLayout(actions);
    panel->bodyLayout()->addLayout(box);
    panel->body()->setFixedWidth(380);

    QPointer<LocalTerminalScreen> self(this);
    // Shows the screen's current choice and size; the panes follow through applyFont.
    auto sync = [self, radios, slider, value, preview] {
        if (!self) return;
        for (QRadioButton *r : radios) {
            const QSignalBlocker quiet(r);
            r->setChecked(r->property("fontKey").toString() == self->m_fontChoice);
        }
        {
            const QSignalBlocker quiet(slider);
            slider->setValue(qRound(self->m_fontSize));
        }
        slider->setToolTip(wholeSize(self->m_fontSize));
        value->setText(wholeSize(self->m_fontSize));
        QFont f(self->fontFamily());
        f.setPointSizeF(self->m_fontSize);
        preview->setFont(f);
        preview->setMinimumHeight(int(std::ceil(QFontMetricsF(f).height() * 1.2)));
    };
    for (QRadioButton *r : radios)
        connect(r, &QRadioButton::toggled, panel, [self, r, sync](bool on) {
            if (!on || !self) return;
            self->setFontChoice(r->property("fontKey").toString());
            sync();
        });
    connect(slider, &QSlider::valueChanged, panel, [self, sync](int size) {
        if (!self) return;
        self->setFontSize(size);
        sync();
    });
    connect(reset, &QPushButton::clicked, panel, [self, sync] {
        if (!self) return;
        self->m_fontSize = FontPrefs::kDefaultSize;
        self->m_fontChoice = FontPrefs::kSystem;
        self->applyFont();
        self->saveFontPrefs();
        sync();
    });
    connect(close, &QPushButton::clicked, panel, &QWidget::close);
    connect(panel, &ModalOverlay::closed, panel, [finished] { finished(); });
    sync();
    panel->open();
    return finished.future();
}
