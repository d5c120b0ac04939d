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
#include "presentation/widgets/ai_key_editor_model.h"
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
    : QWidget(parent), m_store(store ? *store : stores<AiAssistantProvider>()), m_model(new AiKeyEditorModel(m_store, this)) {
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
    m_modelButton = new QToolButton(this);
    m_modelButton->setObjectName(QStringLiteral("modelDropdown"));
    m_modelButton->setMaximumWidth(140);
    m_modelButton->setPopupMode(QToolButton::InstantPopup);
    m_modelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_modelButton->setAutoRaise(true);
    m_modelButton->setFont(AppTheme::monospaceFont(7.5));
    m_modelButton->setMenu(new QMenu(m_modelButton));
    header->addWidget(m_modelButton, 0, Qt::AlignVCenter);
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
    connect(m_field, &QLineEdit::textEdited, m_model, &AiKeyEditorModel::edited);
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
    m_spinner = new BusySpinner(12, accentOf(type()), m_test);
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

    connect(&m_store, &Store::changed, this, &SettingsApiKeyInput::refreshHeader);
    connect(m_model, &AiKeyEditorModel::restarted, this, &SettingsApiKeyInput::restart);
    connect(m_model, &AiKeyEditorModel::stateChanged, this, [this] {
        refreshTestButton();
        refreshStatus();
        refreshMask();
    });
    connect(m_model, &AiKeyEditorModel::saved, this, [this] {
        FloatingMessage::show(this, QStringLiteral("API key ") + AiProviders::displayName(type()) + QStringLiteral(" disimpan"),
                              2000, kSuccess);
        Q_EMIT saved();
    });
    connect(m_model, &AiKeyEditorModel::saveFailed, this, [this](const QString &message) {
        FloatingMessage::show(this, QStringLiteral("❌ API key tidak disimpan: ") + message, 4000, AppTheme::colors().error);
    });
    connect(m_model, &AiKeyEditorModel::tested, this, &SettingsApiKeyInput::tested);
    restart();
}

AiProviderType SettingsApiKeyInput::type() const { return m_model->type(); }
bool SettingsApiKeyInput::isObscured() const { return m_model->isObscured(); }
bool SettingsApiKeyInput::isTesting() const { return m_model->isTesting(); }
QString SettingsApiKeyInput::statusText() const { return m_model->result(); }

void SettingsApiKeyInput::restart() {
    m_field->setText(m_model->storedKey());
    const AiProviderType kind = type();
    const QColor accent = accentOf(kind);
    m_glyph->setText(AiProviders::glyph(kind));
    m_glyph->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                               .arg(AppTheme::css(accent), AppTheme::css(AppTheme::withOpacity(accent, 0.12))));
    m_title->setText(QStringLiteral("API Key — ") + AiProviders::displayName(kind));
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
    refreshHeader();
    refreshTestButton();
    refreshStatus();
    refreshMask();
}

void SettingsApiKeyInput::refreshMask() {
    m_field->setEchoMode(isObscured() ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(aiKeyEyeIcon(isObscured(), AppTheme::colors().onSurfaceVariant, 16));
}

QString SettingsApiKeyInput::keyStateText() const { return m_keyState->text(); }

void SettingsApiKeyInput::refreshHeader() {
    const AiProviderConfig config = m_store.activeConfig();
    const bool stored = !config.apiKey.isEmpty();
    m_keyState->setText(stored ? QStringLiteral("● API Key sudah diset") : QStringLiteral("○ Belum diset"));
    Kit::setTextColor(m_keyState, stored ? kSuccess : AppTheme::colors().outline);

    const QColor accent = accentOf(type());
    const QString shortLabel = aiModelShortLabel(config.model);
    m_modelButton->setText(QFontMetrics(m_modelButton->font()).elidedText(shortLabel, Qt::ElideRight, 124));
    m_modelButton->setToolTip(config.model);
    m_modelButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; text-align: right; }"
                                          "QToolButton::menu-indicator { image: none; }")
                               .arg(AppTheme::css(accent)));
    QMenu *menu = m_modelButton->menu();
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
        m_statusLabel->setText(QFontMetrics(m_statusLabel->font()).elidedText(statusText(), Qt::ElideRight, m_statusLabel->width()));
    return QWidget::eventFilter(watched, event);
}

void SettingsApiKeyInput::refreshStatus() {
    const QString status = statusText();
    m_statusLabel->setVisible(!status.isEmpty());
    m_statusLabel->setText(QFontMetrics(m_statusLabel->font()).elidedText(status, Qt::ElideRight, m_statusLabel->width()));
    m_statusLabel->setToolTip(status);
    Kit::setTextColor(m_statusLabel, m_model->resultIsSuccess() ? kSuccess : kRedAccent);
}

void SettingsApiKeyInput::refreshTestButton() {
    const bool testing = isTesting();
    m_test->setEnabled(!testing);
    m_test->setText(testing ? QStringLiteral("   Testing...") : QStringLiteral("Test Koneksi"));
    m_test->setIcon(testing ? QIcon() : MaterialIcons::icon(QStringLiteral("bolt"), accentOf(type()), 16));
    m_spinner->setVisible(testing);
}

void SettingsApiKeyInput::toggleObscured() { m_model->toggleObscured(); }
void SettingsApiKeyInput::save() { m_model->save(m_field->text()); }
void SettingsApiKeyInput::test() { m_model->test(m_field->text()); }

void SettingsApiKeyInput::openKeyPage() {
    try {
        UrlLauncher::open(keyPage(type())); // a page the platform cannot open is ignored
    } catch (const std::exception &) {}
}
