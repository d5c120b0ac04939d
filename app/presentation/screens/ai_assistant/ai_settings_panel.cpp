#include "presentation/screens/ai_assistant/ai_settings_panel.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/ai_key_editor_model.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QColor kRedResult(0xEF, 0x44, 0x44);

QColor mixColor(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor kindAccent(AiProviderType type) { return QColor::fromRgba(AiProviders::accentColor(type)); }

} // namespace

ProviderChip::ProviderChip(AiProviderType type, QWidget *parent)
    : QAbstractButton(parent), m_type(type), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("providerChip_") + AiProviders::name(type));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(kAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toReal();
        update();
    });
}

QString ProviderChip::shortName(AiProviderType type) { return AiProviders::displayName(type).section(QLatin1Char(' '), 0, 0); }

QString ProviderChip::statusText() const {
    return m_hasKey ? QStringLiteral("● Set") : QStringLiteral("○ ") + tr_("aiasst_key_unset");
}

void ProviderChip::setState(bool active, bool hasKey) {
    m_hasKey = hasKey;
    if (active != m_active) {
        m_active = active;
        m_animation->stop();
        m_animation->setStartValue(m_look);
        m_animation->setEndValue(active ? 1.0 : 0.0);
        if (isVisible())
            m_animation->start();
        else
            m_look = active ? 1 : 0;
    }
    setToolTip(AiProviders::displayName(m_type));
    update();
}

QSize ProviderChip::sizeHint() const { return {76, 62}; }

void ProviderChip::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    const QColor accent = kindAccent(m_type);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = 1 + 0.5 * m_look;
    const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(mixColor(c.outlineVariant, accent, m_look), border));
    p.setBrush(mixColor(c.surface, mixColor(c.surface, accent, 0.15), m_look));
    p.drawRoundedRect(r, 10, 10);

    QFont glyphFont = Kit::labelFont(15, QFont::Bold);
    QFont nameFont = Kit::labelFont(11, QFont::DemiBold);
    QFont statusFont = Kit::bodyFont(9, QFont::Medium);
    const int top = 6;
    p.setFont(glyphFont);
    p.setPen(accent);
    const int glyphH = QFontMetrics(glyphFont).height();
    p.drawText(QRect(0, top, width(), glyphH), Qt::AlignHCenter | Qt::AlignVCenter, AiProviders::glyph(m_type));
    p.setFont(nameFont);
    p.setPen(mixColor(c.onSurfaceVariant, accent, m_look));
    const int nameH = QFontMetrics(nameFont).height();
    p.drawText(QRect(4, top + glyphH, width() - 8, nameH), Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(shortName(m_type), Qt::ElideRight, width() - 8));
    p.setFont(statusFont);
    p.setPen(m_hasKey ? AccentColors::kGreen : c.outline);
    p.drawText(QRect(4, top + glyphH + nameH, width() - 8, QFontMetrics(statusFont).height()), Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetrics(statusFont).elidedText(statusText(), Qt::ElideRight, width() - 8));
}

AiApiKeyEditor::AiApiKeyEditor(AiAssistantProvider &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_model(new AiKeyEditorModel(store, this)) {
    setObjectName(QStringLiteral("aiApiKeyEditor"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *head = new QHBoxLayout;
    m_title = Kit::label(QString(), c.onSurface, 12, QFont::DemiBold, this);
    m_title->setObjectName(QStringLiteral("apiKeyTitle"));
    head->addWidget(m_title, 1);
    m_models = new QComboBox(this);
    m_models->setObjectName(QStringLiteral("modelDropdown"));
    m_models->setFont(AppTheme::monospaceFont(8.5));
    m_models->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_models->setMaximumWidth(340);
    connect(m_models, &QComboBox::activated, this, [this](int index) {
        const QString value = m_models->itemData(index).toString();
        // The add-custom entry opens the dialog; the selection stays until a model is chosen.
        refreshConfig();
        onAiModelChanged(this, m_store, value);
    });
    head->addWidget(m_models);
    col->addLayout(head);

    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    m_field->setFont(AppTheme::monospaceFont(9));
    m_field->setPlaceholderText(tr_("aiasst_paste_key_hint"));
    m_eye = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("apiKeyEye"));
    connect(m_eye, &QAction::triggered, m_model, &AiKeyEditorModel::toggleObscured);
    connect(m_field, &QLineEdit::textEdited, m_model, &AiKeyEditorModel::edited);
    keyRow->addWidget(m_field, 1);
    m_save = new QPushButton(tr_("aiasst_save"), this);
    m_save->setObjectName(QStringLiteral("apiKeySave"));
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, &AiApiKeyEditor::save);
    keyRow->addWidget(m_save);
    col->addLayout(keyRow);

    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(10);
    m_test = new QPushButton(this);
    m_test->setObjectName(QStringLiteral("apiKeyTest"));
    m_test->setCursor(Qt::PointingHandCursor);
    m_test->setMinimumWidth(150);
    m_test->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *testLayout = new QHBoxLayout(m_test);
    testLayout->setContentsMargins(12, 0, 0, 0);
    m_spinner = new BusySpinner(12, kindAccent(m_model->type()), m_test);
    m_spinner->hide();
    testLayout->addWidget(m_spinner);
    testLayout->addStretch(1);
    connect(m_test, &QPushButton::clicked, this, &AiApiKeyEditor::test);
    testRow->addWidget(m_test);
    m_result = Kit::styled(new ElidedLabel(QString(), this), kRedResult, 11, QFont::Medium);
    m_result->setObjectName(QStringLiteral("apiKeyResult"));
    testRow->addWidget(m_result, 1);
    testRow->addStretch(0); // keeps the button at its width while there is no result
    col->addLayout(testRow);

    connect(m_model, &AiKeyEditorModel::restarted, this, &AiApiKeyEditor::restart);
    connect(m_model, &AiKeyEditorModel::stateChanged, this, &AiApiKeyEditor::refreshState);
    connect(m_model, &AiKeyEditorModel::saved, this, [this] {
        FloatingMessage::show(this, tr_("aiasst_key_saved"), kSavedMs, AccentColors::kGreen);
        Q_EMIT saved();
    });
    connect(m_model, &AiKeyEditorModel::saveFailed, this, [this](const QString &message) {
        FloatingMessage::show(this, QStringLiteral("❌ API key tidak disimpan: ") + message, 4000, AppTheme::colors().error);
    });
    connect(m_model, &AiKeyEditorModel::tested, this, &AiApiKeyEditor::tested);
    connect(&m_store, &Store::changed, this, &AiApiKeyEditor::refreshConfig);
    restart();
}

QString AiApiKeyEditor::resultText() const { return m_model->result(); }
void AiApiKeyEditor::save() { m_model->save(m_field->text()); }
void AiApiKeyEditor::test() { m_model->test(m_field->text()); }

void AiApiKeyEditor::restart() {
    m_field->setText(m_model->storedKey());
    applyColors();
    refreshConfig();
    refreshState();
}

void AiApiKeyEditor::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void AiApiKeyEditor::applyColors() {
    const auto &c = AppTheme::colors();
    Kit::setTextColor(m_title, c.onSurface);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 8px;"
                                          " color: %3; lineedit-password-character: 8226; }")
                               .arg(css(c.surfaceContainerHigh), css(c.outlineVariant), css(c.onSurface)));
    const QColor accent = kindAccent(m_model->type());
    m_title->setText(QStringLiteral("API Key — ") + AiProviders::displayName(m_model->type()));
    m_save->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px;"
                                         " padding: 7px 16px; font-weight: 700; } QPushButton:hover { background: %3; }")
                              .arg(css(accent), css(withOpacity(accent, 0.15)), css(withOpacity(accent, 0.24))));
    m_test->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                         " border-radius: 8px; padding: 6px 12px; font-weight: 600; }")
                              .arg(css(accent), css(withOpacity(accent, 0.40))));
    m_spinner->setColor(accent);
}

void AiApiKeyEditor::refreshConfig() {
    const AiProviderConfig config = m_store.activeConfig();
    const QColor accent = kindAccent(config.type);
    fillAiModelDropdown(m_models, config, accent, config.model);
}

void AiApiKeyEditor::refreshState() {
    showAiKeyMasked(m_field, m_model->isObscured());
    m_eye->setIcon(aiKeyEyeIcon(m_model->isObscured(), AppTheme::colors().onSurfaceVariant, 16));
    const bool testing = m_model->isTesting();
    const QColor accent = kindAccent(m_model->type());
    m_test->setText(testing ? QStringLiteral("     Testing...") : tr_("aiasst_test_connection"));
    m_test->setIcon(testing ? QIcon() : MaterialIcons::icon(QStringLiteral("bolt"), accent, 16));
    m_spinner->setVisible(testing);
    const QString result = m_model->result();
    m_result->setFullText(result);
    m_result->setVisible(!result.isEmpty());
    Kit::setTextColor(m_result, m_model->resultIsSuccess() ? AccentColors::kGreen : kRedResult);
}

AiSettingsPanel::AiSettingsPanel(AiAssistantProvider &store, QWidget *parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("aiSettingsPanel"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 12);
    col->setSpacing(8);
    col->addWidget(Kit::divider(this));
    m_heading = Kit::label(QStringLiteral("Provider"), c.onSurfaceVariant, 12, QFont::DemiBold, this);
    col->addWidget(m_heading);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (AiProviderType type : {AiProviderType::gemini, AiProviderType::claude, AiProviderType::openai, AiProviderType::groq}) {
        auto *chip = new ProviderChip(type, this);
        connect(chip, &QAbstractButton::clicked, this, [this, type] { m_store.setActiveType(type); });
        chips->addWidget(chip, 1);
        m_chips << chip;
    }
    col->addLayout(chips);
    m_editor = new AiApiKeyEditor(store, this);
    col->addWidget(m_editor);
    col->addWidget(Kit::divider(this));
    connect(&m_store, &Store::changed, this, &AiSettingsPanel::refresh);
    refresh();
}

void AiSettingsPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) Kit::setTextColor(m_heading, AppTheme::colors().onSurfaceVariant);
}

ProviderChip *AiSettingsPanel::chip(AiProviderType type) const {
    for (ProviderChip *c : m_chips)
        if (c->type() == type) return c;
    return nullptr;
}

void AiSettingsPanel::refresh() {
    const auto configs = m_store.allConfigs();
    for (ProviderChip *chip : m_chips)
        chip->setState(chip->type() == m_store.activeType(), !configs.value(chip->type(), AiProviderConfig(chip->type())).apiKey.isEmpty());
}
