#include "presentation/screens/code_editor/code_editor_ai_panel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/key_hint.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/ai_key_editor_model.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

int g_panelFeedbackMs = 2000;
const QColor kPanelCodeText(0xE2, 0xE8, 0xF0);

QColor panelKindAccent(AiProviderType type) { return QColor::fromRgba(AiProviders::accentColor(type)); }

QString panelShortName(AiProviderType type) { return AiProviders::displayName(type).section(QLatin1Char(' '), 0, 0); }

const QList<AiProviderType> kPanelKinds = {AiProviderType::gemini, AiProviderType::claude, AiProviderType::openai,
                                           AiProviderType::groq};

// A flat button of text and icon in one colour.
void panelFlatLook(QPushButton *b, const QString &icon, const QString &text, const QColor &color) {
    b->setText(text);
    b->setIcon(MaterialIcons::icon(icon, color, 13));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 4px;"
                                    " font-size: 10px; font-weight: 600; }")
                         .arg(css(color)));
}

QPushButton *panelFlatButton(const QString &icon, const QString &text, const QColor &color, QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setIconSize(QSize(13, 13));
    panelFlatLook(b, icon, text, color);
    return b;
}

QToolButton *panelIconBtn(const QString &icon, const QString &tooltip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(16, 16));
    b->setProperty("iconName", icon);
    return b;
}

// The green check for 2 seconds, then the button's own look again unless it is gone.
void panelFlash(QPushButton *button, const QString &done, const QString &icon, const QString &text, const QColor &color) {
    panelFlatLook(button, QStringLiteral("check"), done, AccentColors::kGreen);
    const QPointer<QPushButton> b(button);
    QTimer::singleShot(AiPanelText::feedbackMs(), button, [b, icon, text, color] {
        if (b) panelFlatLook(b, icon, text, color);
    });
}

// A label that runs a callback when clicked.
class PanelClickRow : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }
};

} // namespace

namespace AiPanelText {

QList<AiTextPart> splitCodeBlocks(const QString &text) {
    // ASCII \w only: Qt's \w would also take non-ASCII letters.
    static const QRegularExpression fence(QStringLiteral("```([A-Za-z0-9_]*)\\n([\\s\\S]*?)```"));
    return splitFenced(text, fence);
}

QString buildContext(bool include, const QString &code, const std::optional<QString> &fileName, const QString &language) {
    if (!include || code.trimmed().isEmpty()) return {};
    return QStringLiteral("File: `") + fileName.value_or(QStringLiteral("file")) + QStringLiteral("`\n```") + language.toLower() +
           QLatin1Char('\n') + code + QStringLiteral("\n```");
}

bool isEnvFile(const std::optional<QString> &fileName) {
    return fileName && (*fileName == QLatin1String(".env") || fileName->startsWith(QLatin1String(".env.")));
}

QString shortModel(const QString &model) { return model.split(QLatin1Char('-')).mid(0, 3).join(QLatin1Char('-')); }

int feedbackMs() { return g_panelFeedbackMs; }
void setFeedbackMsForTesting(int ms) { g_panelFeedbackMs = ms; }

} // namespace AiPanelText

// --- code block ---

AiPanelCodeBlock::AiPanelCodeBlock(const QString &code, const QString &language, const QColor &accent, bool isDark,
                                   QWidget *parent)
    : QFrame(parent), m_code(code) {
    setObjectName(QStringLiteral("aiCodeBlock"));
    const QColor ground = isDark ? QColor(0x0D, 0x11, 0x17) : QColor(0x1E, 0x29, 0x3B);
    setStyleSheet(QStringLiteral("#aiCodeBlock { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(css(ground), css(withOpacity(accent, 0.35))));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("aiCodeHead"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(
        QStringLiteral("#aiCodeHead { background: %1; border-top-left-radius: 7px; border-top-right-radius: 7px; }")
            .arg(css(withOpacity(accent, 0.15))));
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(10, 3, 4, 3);
    row->setSpacing(2);
    m_tag = Kit::label(language.isEmpty() ? QStringLiteral("CODE") : language.toUpper(), accent, 10, QFont::Bold, head);
    m_tag->setObjectName(QStringLiteral("aiCodeTag"));
    m_tag->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_tag->setMinimumWidth(24);
    row->addWidget(m_tag, 1);
    m_insert = panelFlatButton(QStringLiteral("keyboard_return"), QStringLiteral("Insert"), AccentColors::kAmber, head);
    m_insert->setObjectName(QStringLiteral("aiCodeInsert"));
    m_replace = panelFlatButton(QStringLiteral("description"), QStringLiteral("Replace"), AccentColors::kIndigo, head);
    m_replace->setObjectName(QStringLiteral("aiCodeReplace"));
    const QColor copyColor(0x94, 0xA3, 0xB8);
    m_copy = panelFlatButton(QStringLiteral("content_copy"), QStringLiteral("Copy"), copyColor, head);
    m_copy->setObjectName(QStringLiteral("aiCodeCopy"));
    for (QPushButton *b : {m_insert, m_replace, m_copy}) {
        // The buttons keep their texts whole; the tag gives way.
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        row->addWidget(b);
    }
    col->addWidget(head);

    auto *codeLabel = new QLabel(code, this);
    codeLabel->setObjectName(QStringLiteral("aiCodeText"));
    codeLabel->setTextFormat(Qt::PlainText);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = AppTheme::monospaceFont(8.25);
    codeLabel->setFont(mono);
    codeLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; padding: 8px 10px; line-height: 160%; }")
            .arg(css(kPanelCodeText)));
    // Long lines scroll sideways instead of wrapping.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aiCodeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(codeLabel);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedHeight(codeLabel->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    col->addWidget(scroll);

    connect(m_insert, &QPushButton::clicked, this, [this] {
        Q_EMIT insertCode(m_code.trimmed(), QStringLiteral("insert"));
        panelFlash(m_insert, QStringLiteral("Inserted!"), QStringLiteral("keyboard_return"), QStringLiteral("Insert"),
                   AccentColors::kAmber);
    });
    connect(m_replace, &QPushButton::clicked, this, [this] { Q_EMIT insertCode(m_code.trimmed(), QStringLiteral("replace")); });
    connect(m_copy, &QPushButton::clicked, this, [this, copyColor] {
        QApplication::clipboard()->setText(m_code);
        panelFlash(m_copy, QStringLiteral("Copied!"), QStringLiteral("content_copy"), QStringLiteral("Copy"), copyColor);
    });
}

QString AiPanelCodeBlock::tagText() const { return m_tag->text(); }

// --- message bubble ---

AiPanelMessageBubble::AiPanelMessageBubble(const AiMessage &message, const QColor &accent, bool isDark, QWidget *parent)
    : QWidget(parent), m_message(message), m_accent(accent), m_isDark(isDark) {
    setObjectName(QStringLiteral("aiBubble"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(3);
    if (message.isLoading) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BusySpinner(12, accent, this));
        auto *thinking = Kit::label(QStringLiteral("AI sedang berpikir..."), c.onSurfaceVariant, 11, QFont::Normal, this);
        thinking->setObjectName(QStringLiteral("aiThinking"));
        QFont f = thinking->font();
        f.setItalic(true);
        thinking->setFont(f);
        row->addWidget(thinking);
        row->addStretch(1);
        col->addLayout(row);
        return;
    }
    const bool mine = message.role == AiRole::user;
    const Qt::Alignment side = mine ? Qt::AlignRight : Qt::AlignLeft;
    auto *speaker =
        Kit::label(mine ? QStringLiteral("Kamu") : QStringLiteral("AI Agent"), mine ? c.primary : accent, 10, QFont::Bold, this);
    speaker->setObjectName(QStringLiteral("aiSpeaker"));
    col->addWidget(speaker, 0, side);

    m_bubble = new QWidget(this);
    m_bubble->setObjectName(QStringLiteral("aiBubbleBox"));
    m_bubble->setAttribute(Qt::WA_StyledBackground);
    const QColor ground = mine ? withOpacity(c.primary, 0.12) : isDark ? QColor(0x16, 0x1B, 0x22) : c.surfaceContainerHigh;
    // The corner on the speaker's side, at the bottom, is nearly square.
    m_bubble->setStyleSheet(
        QStringLiteral("#aiBubbleBox { background: %1; border-radius: 12px; %2: 2px; }")
            .arg(css(ground), mine ? QStringLiteral("border-bottom-right-radius") : QStringLiteral("border-bottom-left-radius")));
    auto *inner = new QVBoxLayout(m_bubble);
    inner->setContentsMargins(10, 8, 10, 8);
    inner->addWidget(renderContent(message.content, m_bubble));
    for (AiPanelCodeBlock *block : codeBlocks())
        connect(block, &AiPanelCodeBlock::insertCode, this, &AiPanelMessageBubble::insertCode);
    col->addWidget(m_bubble, 0, side);

    if (!mine && !message.content.isEmpty()) {
        m_copyLink = panelFlatButton(QStringLiteral("content_copy"), QStringLiteral("Salin"), c.onSurfaceVariant, this);
        m_copyLink->setObjectName(QStringLiteral("aiCopyLink"));
        const QColor plain = c.onSurfaceVariant;
        connect(m_copyLink, &QPushButton::clicked, this, [this, plain] {
            QApplication::clipboard()->setText(m_message.content);
            panelFlash(m_copyLink, QStringLiteral("Disalin!"), QStringLiteral("content_copy"), QStringLiteral("Salin"), plain);
        });
        col->addWidget(m_copyLink, 0, Qt::AlignLeft);
    }
}

QWidget *AiPanelMessageBubble::renderContent(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto textLabel = [&](const QString &t, QWidget *p) {
        auto *l = Kit::label(t, c.onSurface, 12, QFont::Normal, p);
        l->setObjectName(QStringLiteral("aiText"));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    const QList<AiTextPart> parts = AiPanelText::splitCodeBlocks(text);
    if (parts.size() == 1 && !parts.first().isCode) return textLabel(text, parent);
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    for (const AiTextPart &part : parts) {
        if (part.isCode) {
            col->addWidget(new AiPanelCodeBlock(part.text, part.language, m_accent, m_isDark, box));
        } else if (!part.text.trimmed().isEmpty()) {
            col->addWidget(textLabel(part.text, box));
        }
    }
    return box;
}

QList<AiPanelCodeBlock *> AiPanelMessageBubble::codeBlocks() const { return findChildren<AiPanelCodeBlock *>(); }

void AiPanelMessageBubble::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitWidth();
}

void AiPanelMessageBubble::fitWidth() {
    if (m_bubble) m_bubble->setMaximumWidth(qMax(80, int(width() * 0.85)));
}

// --- key editor ---

AiPanelKeyEditor::AiPanelKeyEditor(AiAssistantProvider &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_model(new AiKeyEditorModel(store, this)) {
    setObjectName(QStringLiteral("aiPanelKeyEditor"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    auto *fieldBox = new QWidget(this);
    fieldBox->setObjectName(QStringLiteral("aiKeyBox"));
    fieldBox->setAttribute(Qt::WA_StyledBackground);
    fieldBox->setStyleSheet(QStringLiteral("#aiKeyBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(css(c.surfaceContainerHigh), css(c.outlineVariant)));
    auto *fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(8, 2, 2, 2);
    fieldRow->setSpacing(4);
    m_keyIcon = new QLabel(fieldBox);
    fieldRow->addWidget(m_keyIcon);
    m_field = new QLineEdit(fieldBox);
    m_field->setObjectName(QStringLiteral("aiKeyField"));
    m_field->setPlaceholderText(QStringLiteral("API Key..."));
    m_field->setFont(AppTheme::monospaceFont(7.5));
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("#aiKeyField { background: transparent; border: none; color: %1; lineedit-password-character: 8226; }")
            .arg(css(c.onSurface)));
    fieldRow->addWidget(m_field, 1);
    m_eye = new QToolButton(fieldBox);
    m_eye->setObjectName(QStringLiteral("aiKeyEye"));
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    connect(m_eye, &QToolButton::clicked, m_model, &AiKeyEditorModel::toggleObscured);
    fieldRow->addWidget(m_eye);
    col->addWidget(fieldBox);

    m_models = new QComboBox(this);
    m_models->setObjectName(QStringLiteral("aiModelDropdown"));
    m_models->setFont(AppTheme::monospaceFont(7.5));
    m_models->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_models->setMinimumContentsLength(10);
    connect(m_models, &QComboBox::activated, this, [this](int index) {
        const QString value = m_models->itemData(index).toString();
        refresh();
        onAiModelChanged(this, m_store, value);
    });
    col->addWidget(m_models);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_save = new QPushButton(QStringLiteral("Simpan"), this);
    m_save->setObjectName(QStringLiteral("aiKeySave"));
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, &AiPanelKeyEditor::save);
    buttons->addWidget(m_save, 1);
    m_test = new QPushButton(QStringLiteral("Test"), this);
    m_test->setObjectName(QStringLiteral("aiKeyTest"));
    m_test->setCursor(Qt::PointingHandCursor);
    auto *testLayout = new QHBoxLayout(m_test);
    testLayout->setContentsMargins(8, 0, 0, 0);
    m_spinner = new BusySpinner(10, panelKindAccent(m_model->type()), m_test);
    m_spinner->hide();
    testLayout->addWidget(m_spinner);
    testLayout->addStretch(1);
    connect(m_test, &QPushButton::clicked, this, &AiPanelKeyEditor::test);
    buttons->addWidget(m_test);
    col->addLayout(buttons);

    m_statusLabel = Kit::label(QString(), c.error, 10, QFont::Medium, this);
    m_statusLabel->setObjectName(QStringLiteral("aiKeyStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->hide();
    col->addWidget(m_statusLabel);

    connect(m_model, &AiKeyEditorModel::restarted, this, [this] {
        m_field->setText(m_model->storedKey());
        setStatus({});
        refresh();
    });
    connect(m_model, &AiKeyEditorModel::stateChanged, this, &AiPanelKeyEditor::refresh);
    connect(m_model, &AiKeyEditorModel::saved, this, [this] {
        // A test's save reports through its result instead.
        if (m_model->isTesting()) return;
        setStatus(QStringLiteral("✅ API key disimpan"));
        QTimer::singleShot(AiPanelText::feedbackMs(), this, [this] { setStatus({}); });
    });
    connect(m_model, &AiKeyEditorModel::saveFailed, this,
            [this](const QString &message) { setStatus(QStringLiteral("❌ ") + message); });
    connect(m_model, &AiKeyEditorModel::tested, this, [this] { setStatus(m_model->result()); });
    connect(&m_store, &Store::changed, this, &AiPanelKeyEditor::refresh);
    m_field->setText(m_model->storedKey());
    refresh();
}

bool AiPanelKeyEditor::isObscured() const { return m_model->isObscured(); }
void AiPanelKeyEditor::save() { m_model->save(m_field->text()); }

void AiPanelKeyEditor::test() {
    if (m_model->isTesting()) return;
    setStatus({});
    m_model->test(m_field->text());
}

void AiPanelKeyEditor::setStatus(const QString &status) {
    m_status = status;
    m_statusLabel->setText(status);
    m_statusLabel->setVisible(!status.isEmpty());
    Kit::setTextColor(m_statusLabel, status.startsWith(QStringLiteral("✅")) ? AccentColors::kGreen : AppTheme::colors().error);
    Q_EMIT statusChanged();
}

void AiPanelKeyEditor::refresh() {
    const auto &c = AppTheme::colors();
    const AiProviderConfig config = m_store.activeConfig();
    const QColor accent = panelKindAccent(config.type);
    showAiKeyMasked(m_field, m_model->isObscured());
    m_eye->setIcon(aiKeyEyeIcon(m_model->isObscured(), c.onSurfaceVariant, 15));
    m_keyIcon->setPixmap(MaterialIcons::icon(QStringLiteral("key"), accent, 14).pixmap(14, 14));

    const QStringList models = config.availableModels();
    fillAiModelDropdown(m_models, config, accent, models.contains(config.model) ? config.model : models.value(0));

    m_save->setIcon(MaterialIcons::icon(QStringLiteral("save"), Qt::white, 14));
    m_save->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                                         " padding: 6px 10px; font-weight: 700; font-size: 11px; }")
                              .arg(css(accent)));
    const bool testing = m_model->isTesting();
    m_test->setEnabled(!testing);
    m_test->setIcon(testing ? QIcon() : MaterialIcons::icon(QStringLiteral("wifi"), accent, 14));
    m_test->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                         " border-radius: 7px; padding: 5px 10px; font-weight: 600; font-size: 11px; }")
                              .arg(css(accent)));
    m_spinner->setColor(accent);
    m_spinner->setVisible(testing);
}

// --- panel ---

QStringList CodeEditorAiPanel::quickActions() {
    return {QStringLiteral("🔍 Jelaskan kode ini"),   QStringLiteral("🐛 Temukan bug & error"),
            QStringLiteral("⚡ Optimalkan performa"), QStringLiteral("🔒 Security review"),
            QStringLiteral("📝 Tulis unit test"),     QStringLiteral("🔄 Refactor kode"),
            QStringLiteral("📖 Tambah dokumentasi"),  QStringLiteral("🌐 Translate ke bahasa lain")};
}

CodeEditorAiPanel::CodeEditorAiPanel(QWidget *parent, AiAssistantProvider *store)
    : QWidget(parent), m_store(store ? *store : stores<AiAssistantProvider>()) {
    setObjectName(QStringLiteral("ceAiPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());
    col->addWidget(buildSettingsPanel());

    m_empty = buildEmptyState();
    col->addWidget(m_empty, 1);
    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("aiMessageList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listBody = new QWidget(m_list);
    listBody->setObjectName(QStringLiteral("aiMessageListBody"));
    m_listLayout = new QVBoxLayout(listBody);
    m_listLayout->setContentsMargins(10, 8, 10, 8);
    m_listLayout->setSpacing(6);
    m_listLayout->addStretch(1);
    m_list->setWidget(listBody);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == 0 && m_hidden > 0) showOlder();
    });
    col->addWidget(m_list, 1);

    m_quick = buildQuickActions();
    col->addWidget(m_quick);
    m_contextRow = buildContextToggle();
    col->addWidget(m_contextRow);
    col->addWidget(buildInputBar());

    connect(&m_store, &Store::changed, this, &CodeEditorAiPanel::refresh);
    refreshColors();
    refresh();
}

QColor CodeEditorAiPanel::accent() const { return panelKindAccent(m_store.activeType()); }

QWidget *CodeEditorAiPanel::buildHeader() {
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("aiPanelHeader"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(8);
    m_badge = new QLabel(head);
    m_badge->setObjectName(QStringLiteral("aiPanelBadge"));
    m_badge->setFixedSize(26, 26);
    m_badge->setAlignment(Qt::AlignCenter);
    row->addWidget(m_badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = Kit::label(QStringLiteral("AI Agent"), AppTheme::colors().onSurface, 12, QFont::Bold, head);
    titles->addWidget(m_title);
    m_modelLine = Kit::styled(new ElidedLabel(QString(), head), accent(), 10, QFont::Medium);
    m_modelLine->setObjectName(QStringLiteral("aiPanelModel"));
    m_modelLine->setMinimumWidth(20);
    m_modelLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_modelLine);
    row->addLayout(titles, 1);
    m_newSession = panelIconBtn(QStringLiteral("add_comment"), QStringLiteral("Sesi baru"), head);
    m_newSession->setObjectName(QStringLiteral("aiNewSession"));
    connect(m_newSession, &QToolButton::clicked, this, [this] {
        m_store.createNewSession();
        setShowSettings(false);
    });
    m_clear = panelIconBtn(QStringLiteral("cleaning_services"), QStringLiteral("Hapus chat"), head);
    m_clear->setObjectName(QStringLiteral("aiClearChat"));
    connect(m_clear, &QToolButton::clicked, this, &CodeEditorAiPanel::confirmClear);
    m_settingsButton = panelIconBtn(QStringLiteral("tune"), QStringLiteral("Pengaturan AI"), head);
    m_settingsButton->setObjectName(QStringLiteral("aiSettingsButton"));
    connect(m_settingsButton, &QToolButton::clicked, this, [this] { setShowSettings(!m_showSettings); });
    m_close = panelIconBtn(QStringLiteral("chevron_right"), QStringLiteral("Tutup panel"), head);
    m_close->setObjectName(QStringLiteral("aiClosePanel"));
    connect(m_close, &QToolButton::clicked, this, &CodeEditorAiPanel::closeRequested);
    for (QToolButton *b : {m_newSession, m_clear, m_settingsButton, m_close}) row->addWidget(b);
    return head;
}

QWidget *CodeEditorAiPanel::buildSettingsPanel() {
    m_settings = new QWidget(this);
    m_settings->setObjectName(QStringLiteral("aiSettingsSection"));
    m_settings->setAttribute(Qt::WA_StyledBackground);
    m_settingsLayout = new QVBoxLayout(m_settings);
    m_settingsLayout->setContentsMargins(10, 8, 10, 10);
    m_settingsLayout->setSpacing(6);
    auto *heading = Kit::label(QStringLiteral("AI Provider"), AppTheme::colors().onSurfaceVariant, 10, QFont::Bold, m_settings);
    m_settingsLayout->addWidget(heading);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(4);
    for (AiProviderType type : kPanelKinds) {
        auto *tile = new QPushButton(m_settings);
        tile->setObjectName(QStringLiteral("aiTile_") + AiProviders::name(type));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        tile->setMinimumHeight(52);
        tile->setProperty("kind", int(type));
        connect(tile, &QPushButton::clicked, this, [this, type] { m_store.setActiveType(type); });
        tiles->addWidget(tile, 1);
        m_tiles << tile;
    }
    m_settingsLayout->addLayout(tiles);
    m_settings->setMaximumHeight(0);
    m_settings->hide();
    m_settingsAnimation = new QVariantAnimation(this);
    m_settingsAnimation->setDuration(kSettingsMs);
    m_settingsAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_settingsAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_settings->setMaximumHeight(v.toInt()); });
    connect(m_settingsAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_showSettings) {
            m_settings->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_settings->hide();
            // The editor lives only while the section is open, so the key starts masked again.
            if (m_keyEditor) m_keyEditor->deleteLater();
        }
    });
    return m_settings;
}

void CodeEditorAiPanel::setShowSettings(bool on) {
    if (on == m_showSettings) return;
    m_showSettings = on;
    if (on) {
        if (m_keyEditor) delete m_keyEditor.data();
        m_keyEditor = new AiPanelKeyEditor(m_store, m_settings);
        m_settingsLayout->addWidget(m_keyEditor);
        m_settings->show();
    }
    animateSettings(on);
    refresh();
}

void CodeEditorAiPanel::animateSettings(bool open) {
    m_settingsAnimation->stop();
    const int full = m_settings->sizeHint().height();
    m_settingsAnimation->setStartValue(qMin(m_settings->maximumHeight(), full));
    m_settingsAnimation->setEndValue(open ? full : 0);
    m_settingsAnimation->start();
}

QWidget *CodeEditorAiPanel::buildEmptyState() {
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("aiEmptyState"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    col->addStretch(1);
    m_emptyBadge = new QLabel(box);
    m_emptyBadge->setFixedSize(52, 52);
    m_emptyBadge->setAlignment(Qt::AlignCenter);
    col->addWidget(m_emptyBadge, 0, Qt::AlignHCenter);
    col->addWidget(Kit::label(QStringLiteral("AI Agent"), c.onSurface, 14, QFont::Bold, box), 0, Qt::AlignHCenter);
    m_emptyHint = Kit::label(QString(), c.onSurfaceVariant, 11, QFont::Normal, box);
    m_emptyHint->setObjectName(QStringLiteral("aiEmptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    col->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
    m_setKey = new QPushButton(QStringLiteral("Set API Key"), box);
    m_setKey->setObjectName(QStringLiteral("aiSetKey"));
    m_setKey->setCursor(Qt::PointingHandCursor);
    connect(m_setKey, &QPushButton::clicked, this, [this] { setShowSettings(true); });
    col->addWidget(m_setKey, 0, Qt::AlignHCenter);
    m_fileChip = Kit::label(QString(), c.onSurfaceVariant, 10, QFont::Medium, box);
    m_fileChip->setObjectName(QStringLiteral("aiFileChip"));
    m_fileChip->setAttribute(Qt::WA_StyledBackground);
    col->addWidget(m_fileChip, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return box;
}

QWidget *CodeEditorAiPanel::buildQuickActions() {
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("aiQuickActions"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 6, 10, 6);
    col->setSpacing(6);
    col->addWidget(Kit::label(QStringLiteral("QUICK ACTIONS"), AppTheme::colors().onSurfaceVariant, 9, QFont::Bold, box));
    auto *chips = new QWidget(box);
    auto *flow = new FlowLayout(chips, 5);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &text : quickActions()) {
        // "&&": a lone "&" would underline the next letter instead of showing.
        auto *chip = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), chips);
        chip->setObjectName(QStringLiteral("aiQuickAction"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, text] { send(text); });
        flow->addWidget(chip);
        m_quickChips << chip;
    }
    col->addWidget(chips);
    return box;
}

QWidget *CodeEditorAiPanel::buildContextToggle() {
    auto *row = new PanelClickRow(this);
    row->setObjectName(QStringLiteral("aiContextRow"));
    row->setCursor(Qt::PointingHandCursor);
    row->onClick = [this] { toggleContext(); };
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(6);
    m_contextIcon = new QLabel(row);
    layout->addWidget(m_contextIcon);
    m_contextText = Kit::label(QString(), accent(), 10, QFont::Medium, row);
    m_contextText->setObjectName(QStringLiteral("aiContextText"));
    m_contextText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_contextText, 1);
    m_contextSwitch = new QLabel(row);
    layout->addWidget(m_contextSwitch);
    return row;
}

QWidget *CodeEditorAiPanel::buildInputBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("aiInputBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 8);
    row->setSpacing(6);
    m_input = new QPlainTextEdit(bar);
    m_input->setObjectName(QStringLiteral("aiInput"));
    m_input->setPlaceholderText(KeyHint::inText(QStringLiteral("Tanya AI... (⌘+Enter kirim)")));
    m_input->setTabChangesFocus(true);
    m_input->installEventFilter(this);
    const int line = m_input->fontMetrics().lineSpacing();
    auto fit = [this, line] {
        const int lines = qBound(1, int(m_input->document()->size().height()), 4);
        m_input->setFixedHeight(lines * line + 14);
    };
    connect(m_input->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fit);
    fit();
    row->addWidget(m_input, 1);
    m_sendButton = new QPushButton(bar);
    m_sendButton->setObjectName(QStringLiteral("aiSend"));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setFixedSize(32, 32);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(); });
    row->addWidget(m_sendButton, 0, Qt::AlignBottom);
    m_sendSpinner = new BusySpinner(18, accent(), bar);
    m_sendSpinner->setObjectName(QStringLiteral("aiSendSpinner"));
    row->addWidget(m_sendSpinner, 0, Qt::AlignBottom);
    return bar;
}

bool CodeEditorAiPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl is Cmd on macOS in Qt's mapping.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (!m_store.isLoading()) send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeEditorAiPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Style sheets set below send palette changes of their own: only the theme's count.
    if (event->type() == QEvent::PaletteChange && !m_restyling && m_shownDark != AppTheme::isDark()) {
        m_restyling = true;
        refreshColors();
        m_shownMessages.clear(); // the bubbles follow the theme
        refresh();
        m_restyling = false;
    }
}

void CodeEditorAiPanel::setParams(const QString &code, const std::optional<QString> &fileName, const QString &language) {
    if (fileName != m_fileName) {
        // Environment files start off; leaving one gives the usual default back.
        if (AiPanelText::isEnvFile(fileName))
            m_includeContext = false;
        else if (AiPanelText::isEnvFile(m_fileName))
            m_includeContext = true;
    }
    m_code = code;
    m_fileName = fileName;
    m_language = language;
    refresh();
}

void CodeEditorAiPanel::toggleContext() {
    m_includeContext = !m_includeContext;
    refresh();
}

QString CodeEditorAiPanel::buildContext() const {
    return AiPanelText::buildContext(m_includeContext, m_code, m_fileName, m_language);
}

QFuture<void> CodeEditorAiPanel::send(const std::optional<QString> &overrideText) {
    const QString question = overrideText ? *overrideText : m_input->toPlainText().trimmed();
    if (question.isEmpty()) return async::ready();
    m_input->clear();
    m_input->setFocus();
    const QPointer<CodeEditorAiPanel> self(this);
    auto done = m_store.sendMessage(question, buildContext());
    done.then(this, [self] {
        if (self && self->isVisible()) QTimer::singleShot(0, self, [self] { self->scrollToEnd(); });
    });
    return done;
}

void CodeEditorAiPanel::scrollToEnd() {
    QScrollBar *bar = m_list->verticalScrollBar();
    if (!bar || !m_list->isVisible()) return;
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(kScrollMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(bar->maximum());
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void CodeEditorAiPanel::confirmClear() {
    ConfirmSpec spec;
    spec.title = QStringLiteral("Hapus Chat?");
    spec.text = QStringLiteral("Semua pesan di sesi ini akan dihapus.");
    spec.cancelText = QStringLiteral("Batal");
    spec.confirmText = QStringLiteral("Hapus");
    spec.destructive = true;
    AiAssistantProvider *store = &m_store;
    askConfirm(this, spec).then(this, [store](bool yes) {
        if (yes) store->clearCurrentSession();
    });
}

QList<AiPanelMessageBubble *> CodeEditorAiPanel::bubbles() const {
    // In the list's order: older bubbles are put in above the ones made first.
    QList<AiPanelMessageBubble *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *b = qobject_cast<AiPanelMessageBubble *>(m_listLayout->itemAt(i)->widget())) out << b;
    return out;
}

void CodeEditorAiPanel::showOlder() {
    const QList<AiMessage> messages = m_store.messages();
    if (m_hidden <= 0 || m_hidden > messages.size()) return;
    const qsizetype from = std::max<qsizetype>(0, m_hidden - kBubblePage);
    QScrollBar *bar = m_list->verticalScrollBar();
    const int fromBottom = bar->maximum() - bar->value();
    for (qsizetype i = m_hidden - 1; i >= from; --i) {
        auto *bubble = new AiPanelMessageBubble(messages[i], m_shownAccent, m_shownDark, m_list->widget());
        connect(bubble, &AiPanelMessageBubble::insertCode, this, &CodeEditorAiPanel::insertCode);
        m_listLayout->insertWidget(0, bubble);
    }
    m_shownMessages = messages.mid(from);
    m_hidden = from;
    // What was on screen stays there: the new bubbles go above it.
    QPointer<QScrollBar> guard(bar);
    QTimer::singleShot(0, this, [guard, fromBottom] {
        if (guard) guard->setValue(guard->maximum() - fromBottom);
    });
}

void CodeEditorAiPanel::refreshColors() {
    const auto &c = AppTheme::colors();
    const QString sheet =
        (QStringLiteral("#ceAiPanel { background: %1; border-left: 1px solid %2; }"
                        " #aiPanelHeader { background: %3; border-bottom: 1px solid %2; }"
                        " #aiSettingsSection { background: %3; border-bottom: 1px solid %2; }"
                        " #aiMessageList, #aiMessageListBody { background: transparent; }"
                        " #aiInput { background: %4; color: %5; border: 1px solid %2; border-radius: 8px; padding: 3px 4px; }")
             .arg(css(c.surface), css(c.outlineVariant), css(c.surfaceContainerLow), css(c.surfaceContainerHigh),
                  css(c.onSurface)));
    if (styleSheet() != sheet) setStyleSheet(sheet);
    Kit::setTextColor(m_title, c.onSurface);
}

void CodeEditorAiPanel::refresh() {
    const auto &c = AppTheme::colors();
    const AiProviderConfig config = m_store.activeConfig();
    const AiProviderType kind = config.type;
    const QColor a = accent();
    const bool hasKey = !config.apiKey.isEmpty();
    const bool hasMessages = !m_store.messages().isEmpty();

    m_badge->setText(AiProviders::glyph(kind));
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: 7px; font-size: 14px; font-weight: 700; }")
            .arg(css(a)));
    m_modelLine->setFullText(panelShortName(kind) + QStringLiteral(" · ") + AiPanelText::shortModel(config.model));
    m_modelLine->setToolTip(m_modelLine->fullText());
    Kit::setTextColor(m_modelLine, a);
    m_newSession->setVisible(hasMessages);
    m_clear->setVisible(hasMessages);
    for (QToolButton *b : {m_newSession, m_clear, m_settingsButton, m_close}) {
        const QColor color = b == m_settingsButton && m_showSettings ? a : c.onSurfaceVariant;
        b->setIcon(MaterialIcons::icon(b->property("iconName").toString(), color, 16));
    }

    const auto configs = m_store.allConfigs();
    for (QPushButton *tile : m_tiles) {
        const auto type = AiProviderType(tile->property("kind").toInt());
        const bool active = type == kind;
        const bool keyed = !configs.value(type, AiProviderConfig(type)).apiKey.isEmpty();
        const QColor tileAccent = panelKindAccent(type);
        tile->setText(AiProviders::glyph(type) + QLatin1Char('\n') + panelShortName(type) + QLatin1Char('\n') +
                      (keyed ? QStringLiteral("● aktif") : QStringLiteral("○ belum")));
        tile->setProperty("active", active);
        tile->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                           " font-size: 10px; font-weight: 600; padding: 4px 2px; }")
                                .arg(css(active  ? tileAccent
                                         : keyed ? AccentColors::kGreen
                                                 : c.onSurfaceVariant),
                                     css(active ? withOpacity(tileAccent, 0.14) : c.surfaceContainerHigh),
                                     css(active ? tileAccent : c.outlineVariant)));
    }

    m_empty->setVisible(!hasMessages);
    m_list->setVisible(hasMessages);
    m_emptyBadge->setText(AiProviders::glyph(kind));
    m_emptyBadge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 26px; font-size: 22px; }")
                                    .arg(css(a), css(withOpacity(a, 0.15))));
    m_emptyHint->setText(hasKey ? QStringLiteral("Tanya tentang kode, minta penjelasan,\natau jalankan Quick Action di bawah")
                                : QStringLiteral("Set API key via tombol ⚙ di atas"));
    m_setKey->setVisible(!hasKey);
    m_setKey->setIcon(MaterialIcons::icon(QStringLiteral("key"), Qt::white, 14));
    m_setKey->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                           " padding: 6px 14px; font-weight: 700; }")
                                .arg(css(a)));
    m_fileChip->setVisible(m_fileName.has_value());
    m_fileChip->setText(QStringLiteral("📎 ") + m_fileName.value_or(QString()));
    m_fileChip->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 3px 10px; }").arg(css(c.surfaceContainerHigh)));

    m_quick->setVisible(!hasMessages && hasKey);
    for (QPushButton *chip : m_quickChips)
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
                                           " padding: 3px 9px; font-size: 10px; }")
                                .arg(css(a), css(withOpacity(a, 0.08)), css(withOpacity(a, 0.30))));

    m_contextRow->setVisible(!m_code.isEmpty());
    const QColor contextColor = m_includeContext ? a : c.onSurfaceVariant;
    m_contextText->setText(m_includeContext ? QStringLiteral("Konteks: ") + m_fileName.value_or(QStringLiteral("file"))
                                            : QStringLiteral("Konteks file: nonaktif"));
    Kit::setTextColor(m_contextText, contextColor);
    m_contextIcon->setPixmap(
        MaterialIcons::icon(m_includeContext ? QStringLiteral("code") : QStringLiteral("code_off"), contextColor, 14)
            .pixmap(14, 14));
    m_contextSwitch->setPixmap(
        MaterialIcons::icon(m_includeContext ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"), contextColor, 18)
            .pixmap(18, 18));

    const bool loading = m_store.isLoading();
    m_sendButton->setVisible(!loading);
    m_sendSpinner->setVisible(loading);
    m_sendSpinner->setColor(a);
    m_sendButton->setIcon(MaterialIcons::icon(QStringLiteral("send"), Qt::white, 16));
    m_sendButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }").arg(css(a)));

    refreshMessages();
}

void CodeEditorAiPanel::refreshMessages() {
    const QList<AiMessage> messages = m_store.messages();
    const bool dark = AppTheme::isDark();
    const QColor a = accent();
    const QString session = m_store.activeSessionId();
    auto same = [](const AiMessage &x, const AiMessage &y) {
        return x.role == y.role && x.content == y.content && x.isLoading == y.isLoading;
    };
    const bool restyle = a != m_shownAccent || dark != m_shownDark || session != m_shownSession;
    // Another session, look or a shortened one starts again from its newest page of messages.
    const bool fresh = restyle || messages.size() < m_hidden;
    if (fresh) {
        m_hidden = std::max<qsizetype>(0, messages.size() - kBubblePage);
        m_shownMessages.clear();
    }
    // Bubbles of unchanged messages are kept; the rest are made again from the first change.
    qsizetype keep = 0;
    while (keep < m_shownMessages.size() && m_hidden + keep < messages.size() && same(m_shownMessages[keep], messages[m_hidden + keep]))
        ++keep;
    QList<AiPanelMessageBubble *> shown = bubbles();
    for (qsizetype i = keep; i < shown.size(); ++i) delete shown[i];
    for (qsizetype i = m_hidden + keep; i < messages.size(); ++i) {
        auto *bubble = new AiPanelMessageBubble(messages[i], a, dark, m_list->widget());
        connect(bubble, &AiPanelMessageBubble::insertCode, this, &CodeEditorAiPanel::insertCode);
        m_listLayout->insertWidget(m_listLayout->count() - 1, bubble);
    }
    m_shownMessages = messages.mid(m_hidden);
    m_shownAccent = a;
    m_shownDark = dark;
    m_shownSession = session;
}
