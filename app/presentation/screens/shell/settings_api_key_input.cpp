#include "presentation/screens/shell/settings_api_key_input.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kSuccess(0xFF10B981);
const QColor kRedAccent(0xFFFF5252);

QColor accentOf(AiProviderType type) { return QColor::fromRgba(AiProviders::accentColor(type)); }

QString defaultKeyPage(AiProviderType type) {
    switch (type) {
    case AiProviderType::claude: return QStringLiteral("https://console.anthropic.com/settings/keys");
    case AiProviderType::openai: return QStringLiteral("https://platform.openai.com/api-keys");
    case AiProviderType::groq: return QStringLiteral("https://console.groq.com/keys");
    case AiProviderType::gemini: break;
    }
    return QStringLiteral("https://aistudio.google.com/app/apikey");
}

} // namespace

QUrl SettingsApiKeyInput::keyPage(AiProviderType type) {
    const QString saved =
        Preferences::instance().getString(QStringLiteral("ai_key_page_") + AiProviders::name(type)).value_or(QString()).trimmed();
    return QUrl(saved.isEmpty() ? defaultKeyPage(type) : saved);
}

SettingsApiKeyInput::SettingsApiKeyInput(QWidget *parent, AiAssistantProvider *store)
    : QWidget(parent), m_store(store ? *store : stores<AiAssistantProvider>()), m_type(m_store.activeType()) {
    setObjectName(QStringLiteral("settingsApiKeyInput"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_glyph = Kit::label(QString(), Qt::black, 16, 700, this);
    m_glyph->setFixedSize(30, 30);
    m_glyph->setAlignment(Qt::AlignCenter);
    header->addWidget(m_glyph);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = Kit::label(QString(), c.onSurface, 13, 600, this);
    m_title->setObjectName(QStringLiteral("apiKeyTitle"));
    // Long provider names wrap: in a narrow window the title must not widen the settings page.
    m_title->setWordWrap(true);
    titles->addWidget(m_title);
    m_keyState = Kit::label(QString(), c.outline, 11, 500, this);
    m_keyState->setObjectName(QStringLiteral("apiKeyState"));
    titles->addWidget(m_keyState);
    header->addLayout(titles, 1);
    m_model = new QToolButton(this);
    m_model->setObjectName(QStringLiteral("modelDropdown"));
    m_model->setMaximumWidth(140);
    m_model->setPopupMode(QToolButton::InstantPopup);
    m_model->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_model->setAutoRaise(true);
    m_model->setFont(AppTheme::monospaceFont(7.5));
    m_model->setMenu(new QMenu(m_model));
    header->addWidget(m_model, 0, Qt::AlignVCenter);
    col->addLayout(header);

    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    m_field->setFont(AppTheme::monospaceFont(8.5));
    m_field->setPlaceholderText(QStringLiteral("Paste API key..."));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 8px; padding: 7px 8px; "
                                          "color: %2; lineedit-password-character: 8226; }")
                               .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.onSurface)));
    m_eye = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("apiKeyEye"));
    connect(m_eye, &QAction::triggered, this, &SettingsApiKeyInput::toggleObscured);
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        if (m_status.isEmpty()) return;
        m_status.clear();
        refreshStatus();
    });
    keyRow->addWidget(m_field, 1);
    m_save = new QPushButton(QStringLiteral("Simpan"), this);
    m_save->setObjectName(QStringLiteral("apiKeySave"));
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, &SettingsApiKeyInput::save);
    keyRow->addWidget(m_save);
    col->addLayout(keyRow);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_test = new QPushButton(this);
    m_test->setObjectName(QStringLiteral("apiKeyTest"));
    m_test->setCursor(Qt::PointingHandCursor);
    auto *testLayout = new QHBoxLayout(m_test);
    testLayout->setContentsMargins(10, 0, 0, 0);
    m_spinner = new BusySpinner(12, accentOf(m_type), m_test);
    m_spinner->hide();
    testLayout->addWidget(m_spinner);
    testLayout->addStretch();
    connect(m_test, &QPushButton::clicked, this, &SettingsApiKeyInput::test);
    m_test->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_test->setMinimumWidth(132);
    actions->addWidget(m_test);
    m_keyPage = new QPushButton(QStringLiteral("Dapatkan API Key"), this);
    m_keyPage->setObjectName(QStringLiteral("apiKeyPage"));
    m_keyPage->setFlat(true);
    m_keyPage->setCursor(Qt::PointingHandCursor);
    connect(m_keyPage, &QPushButton::clicked, this, &SettingsApiKeyInput::openKeyPage);
    actions->addWidget(m_keyPage);
    m_statusLabel = Kit::label(QString(), kSuccess, 11, 500, this);
    m_statusLabel->setObjectName(QStringLiteral("apiKeyStatus"));
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusLabel->installEventFilter(this); // cut again to its new width
    actions->addWidget(m_statusLabel, 1);
    actions->addStretch(0);
    col->addLayout(actions);

    connect(&m_store, &Store::changed, this, [this] {
        if (m_store.activeType() != m_type)
            restart();
        else
            refreshHeader();
    });
    restart();
}

void SettingsApiKeyInput::restart() {
    ++m_generation;
    m_type = m_store.activeType();
    m_obscured = true;
    m_testing = false;
    m_status.clear();
    m_field->setText(m_store.activeConfig().apiKey);
    const QColor accent = accentOf(m_type);
    m_glyph->setText(AiProviders::glyph(m_type));
    m_glyph->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                               .arg(AppTheme::css(accent), AppTheme::css(AppTheme::withOpacity(accent, 0.12))));
    m_title->setText(QStringLiteral("API Key — ") + AiProviders::displayName(m_type));
    m_save->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px; "
                                         "padding: 7px 14px; font-weight: 600; }")
                              .arg(AppTheme::css(accent)));
    m_test->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                         "border-radius: 8px; padding: 5px 12px; }"
                                         "QPushButton:disabled { color: %3; }")
                              .arg(AppTheme::css(accent), AppTheme::css(AppTheme::withOpacity(accent, 0.5)),
                                   AppTheme::css(AppTheme::withOpacity(accent, 0.6))));
    m_keyPage->setIcon(MaterialIcons::icon(QStringLiteral("open_in_new"), accent, 14));
    m_keyPage->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }").arg(AppTheme::css(accent)));
    m_spinner->setColor(accent);
    m_field->setEchoMode(QLineEdit::Password);
    m_eye->setIcon(MaterialIcons::icon(QStringLiteral("visibility"), AppTheme::colors().onSurfaceVariant, 16));
    refreshHeader();
    refreshTestButton();
    refreshStatus();
}

QString SettingsApiKeyInput::keyStateText() const { return m_keyState->text(); }

void SettingsApiKeyInput::refreshHeader() {
    const AiProviderConfig config = m_store.activeConfig();
    const bool stored = !config.apiKey.isEmpty();
    m_keyState->setText(stored ? QStringLiteral("● API Key sudah diset") : QStringLiteral("○ Belum diset"));
    Kit::setTextColor(m_keyState, stored ? kSuccess : AppTheme::colors().outline);

    const QColor accent = accentOf(m_type);
    const QString shortLabel = aiModelShortLabel(config.model);
    m_model->setText(QFontMetrics(m_model->font()).elidedText(shortLabel, Qt::ElideRight, 124));
    m_model->setToolTip(config.model);
    m_model->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; text-align: right; }"
                                          "QToolButton::menu-indicator { image: none; }")
                               .arg(AppTheme::css(accent)));
    QMenu *menu = m_model->menu();
    menu->clear();
    for (const QString &value : aiModelDropdownValues(config)) {
        QAction *a = menu->addAction(Kit::buttonText(aiModelLabel(value)));
        a->setData(value);
        QFont f = value == kAiAddCustomModel ? font() : AppTheme::monospaceFont(9);
        if (value == kAiAddCustomModel) f.setBold(true);
        a->setFont(f);
        a->setCheckable(value != kAiAddCustomModel);
        a->setChecked(value == config.model);
        connect(a, &QAction::triggered, this, [this, value] { onAiModelChanged(this, m_store, value); });
    }
}

bool SettingsApiKeyInput::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_statusLabel && event->type() == QEvent::Resize)
        m_statusLabel->setText(QFontMetrics(m_statusLabel->font()).elidedText(m_status, Qt::ElideRight, m_statusLabel->width()));
    return QWidget::eventFilter(watched, event);
}

void SettingsApiKeyInput::refreshStatus() {
    m_statusLabel->setVisible(!m_status.isEmpty());
    m_statusLabel->setText(QFontMetrics(m_statusLabel->font()).elidedText(m_status, Qt::ElideRight, m_statusLabel->width()));
    m_statusLabel->setToolTip(m_status);
    Kit::setTextColor(m_statusLabel, m_status.startsWith(QStringLiteral("✅")) ? kSuccess : kRedAccent);
}

void SettingsApiKeyInput::refreshTestButton() {
    m_test->setEnabled(!m_testing);
    m_test->setText(m_testing ? QStringLiteral("   Testing...") : QStringLiteral("Test Koneksi"));
    m_test->setIcon(m_testing ? QIcon() : MaterialIcons::icon(QStringLiteral("bolt"), accentOf(m_type), 16));
    m_spinner->setVisible(m_testing);
}

void SettingsApiKeyInput::toggleObscured() {
    m_obscured = !m_obscured;
    m_field->setEchoMode(m_obscured ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(MaterialIcons::icon(m_obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                       AppTheme::colors().onSurfaceVariant, 16));
}

void SettingsApiKeyInput::save() {
    const int generation = m_generation;
    const QString name = AiProviders::displayName(m_type);
    m_store.updateConfig(m_store.activeConfig().copyWith(m_field->text().trimmed()))
        .then(this,
              [this, generation, name] {
                  if (generation != m_generation) return;
                  FloatingMessage::show(this, QStringLiteral("API key ") + name + QStringLiteral(" disimpan"), 2000, kSuccess);
                  Q_EMIT saved();
              })
        .onFailed(this, [this](const std::exception &e) {
            FloatingMessage::show(this, QStringLiteral("❌ API key tidak disimpan: ") + displayMessage(e), 4000,
                                  AppTheme::colors().error);
        });
}

void SettingsApiKeyInput::test() {
    if (m_testing) return;
    const int generation = m_generation;
    m_store.updateConfig(m_store.activeConfig().copyWith(m_field->text().trimmed())).then(this, [this, generation] {
        if (generation != m_generation) return;
        m_testing = true;
        m_status.clear();
        refreshTestButton();
        refreshStatus();
        m_store.testConnection().then(this, [this, generation](const QString &result) {
            if (generation != m_generation) return;
            m_status = result;
            m_testing = false;
            refreshTestButton();
            refreshStatus();
            Q_EMIT tested();
        });
    });
}

void SettingsApiKeyInput::openKeyPage() {
    try {
        UrlLauncher::open(keyPage(m_type)); // a page the platform cannot open is ignored
    } catch (const std::exception &) {}
}
