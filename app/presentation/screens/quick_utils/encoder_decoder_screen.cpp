#include "presentation/screens/quick_utils/encoder_decoder_screen.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "domain/services/quick_utils/encoders.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

namespace {
constexpr QRgb kEncCopiedGreen = 0xFF10B981;

QLabel *encSectionLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}

QPlainTextEdit *encOutputField(const QString &name, int lines) {
    QPlainTextEdit *out = panelInput(name, QString(), lines);
    out->setReadOnly(true);
    return out;
}

// A bordered monospace box for one decoded JSON object.
QLabel *encJsonBox(const QString &name, const QColor &border) {
    auto *l = new QLabel;
    l->setObjectName(name);
    l->setFont(panelMonoFont(12));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    const auto &c = AppTheme::colors();
    l->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:10px;}")
                         .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.mainText), AppTheme::css(border)));
    return l;
}
} // namespace

EncoderTextTab::EncoderTextTab(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind) {
    const bool b64 = kind == Kind::Base64;
    setObjectName(b64 ? QStringLiteral("base64Tab") : QStringLiteral("urlTab"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const Kit::ScrollPage scroll = Kit::scrollPage(this, objectName() + QStringLiteral("Scroll"));
    outer->addWidget(scroll.area);
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);
    if (b64) col->addWidget(encSectionLabel(QStringLiteral("INPUT")));
    m_input = panelInput(objectName() + QStringLiteral("Input"),
                         b64 ? QStringLiteral("Masukkan teks di sini...") : QStringLiteral("Masukkan URL..."), b64 ? 6 : 4);
    col->addWidget(m_input);
    auto *buttons = new QHBoxLayout;
    auto *enc = Kit::filledButton(c.primary, QStringLiteral("arrow_downward"), QStringLiteral("Encode"));
    enc->setObjectName(objectName() + QStringLiteral("Encode"));
    auto *dec = Kit::outlinedButton(c.primary, QStringLiteral("lock_open"), QStringLiteral("Decode"));
    dec->setObjectName(objectName() + QStringLiteral("Decode"));
    buttons->addWidget(enc, 1);
    buttons->addWidget(dec, 1);
    col->addLayout(buttons);
    connect(enc, &QPushButton::clicked, this, &EncoderTextTab::encode);
    connect(dec, &QPushButton::clicked, this, &EncoderTextTab::decode);
    if (b64) {
        auto *head = new QHBoxLayout;
        head->addWidget(encSectionLabel(QStringLiteral("OUTPUT")));
        head->addStretch();
        auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.secondaryText, QStringLiteral("Copy"), 16);
        copy->setObjectName(QStringLiteral("base64Copy"));
        connect(copy, &QPushButton::clicked, this, &EncoderTextTab::copyOutput);
        head->addWidget(copy);
        col->addLayout(head);
    }
    m_output = encOutputField(objectName() + QStringLiteral("Output"), b64 ? 8 : 6);
    col->addWidget(m_output);
    col->addStretch();
}

void EncoderTextTab::encode() {
    const QString in = m_input->toPlainText();
    if (in.isEmpty()) return;
    m_output->setPlainText(m_kind == Kind::Base64 ? Encoders::base64Encode(in) : Encoders::urlEncode(in));
}

void EncoderTextTab::decode() {
    const QString in = m_input->toPlainText();
    if (in.isEmpty()) return;
    if (m_kind == Kind::Base64) {
        const Encoders::Decoded d = Encoders::base64Decode(in);
        m_output->setPlainText(d.text ? *d.text : QStringLiteral("Decode Error: Format Base64 tidak valid.\n") + d.error);
    } else {
        const Encoders::Decoded d = Encoders::urlDecode(in);
        m_output->setPlainText(d.text ? *d.text : QStringLiteral("Decode Error: ") + d.error);
    }
}

void EncoderTextTab::copyOutput() {
    QGuiApplication::clipboard()->setText(m_output->toPlainText());
    FloatingMessage::show(this, QStringLiteral("Copied to clipboard!"), 4000, QColor(kEncCopiedGreen));
}

JwtTab::JwtTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jwtTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("jwtScroll"));
    outer->addWidget(scroll.area);
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);
    m_token = panelInput(QStringLiteral("jwtToken"), QStringLiteral("Paste Token JWT di sini..."), 4);
    col->addWidget(m_token);
    m_results = new QVBoxLayout;
    m_results->setSpacing(8);
    col->addLayout(m_results);
    col->addStretch();
    // Every change of the field's value, a caret move included, decodes the whole token again.
    connect(m_token, &QPlainTextEdit::textChanged, this, &JwtTab::decodeJwt);
    connect(m_token, &QPlainTextEdit::cursorPositionChanged, this, &JwtTab::decodeJwt);
}

void JwtTab::decodeJwt() {
    // A caret move decodes the same text to the same result: nothing to redraw.
    const QString token = m_token->toPlainText();
    if (m_decodedOnce && token == m_decodedToken) return;
    m_decodedOnce = true;
    m_decodedToken = token;
    Encoders::JwtDecoded d = Encoders::decodeJwt(token);
    m_header = std::move(d.header);
    m_payload = std::move(d.payload);
    m_error = d.error;
    rebuild();
}

QString JwtTab::headerText() const { return m_headerView ? m_headerView->text() : QString(); }
QString JwtTab::payloadText() const { return m_payloadView ? m_payloadView->text() : QString(); }
bool JwtTab::clockLineShown() const { return m_clockLine != nullptr; }

void JwtTab::rebuild() {
    Kit::clearLayout(m_results);
    m_headerView = m_payloadView = nullptr;
    m_clockLine = nullptr;
    const auto &c = AppTheme::colors();
    if (!m_error.isEmpty()) {
        auto *box = new QLabel(m_error);
        box->setObjectName(QStringLiteral("jwtError"));
        box->setWordWrap(true);
        box->setFont(panelMonoFont(12));
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;padding:10px;}")
                               .arg(AppTheme::css(c.errorContainer), AppTheme::css(c.onErrorContainer)));
        m_results->addWidget(box);
    }
    if (m_header) {
        m_results->addWidget(Kit::label(QStringLiteral("HEADER"), c.secondary, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0)));
        m_headerView = encJsonBox(QStringLiteral("jwtHeader"), c.secondary);
        m_headerView->setText(Encoders::jsonViewerText(*m_header));
        m_results->addWidget(m_headerView);
    }
    if (m_payload) {
        m_results->addWidget(Kit::label(QStringLiteral("PAYLOAD (DATA)"), c.primary, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0)));
        m_payloadView = encJsonBox(QStringLiteral("jwtPayload"), c.primary);
        m_payloadView->setText(Encoders::jsonViewerText(*m_payload));
        m_results->addWidget(m_payloadView);
        if (Encoders::hasTimeMembers(*m_payload)) {
            auto *line = new QWidget;
            line->setObjectName(QStringLiteral("jwtClockLine"));
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(Kit::iconLabel(QStringLiteral("access_time"), c.secondaryText, 16));
            auto *text = Kit::label(QStringLiteral("Auto-konversi timestamp -> waktu lokal dilihat di JSON di atas (jika ada)"),
                                    c.secondaryText, Kit::pt(9));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            m_results->addWidget(line);
            m_clockLine = line;
        }
    }
}

EncoderDecoderScreen::EncoderDecoderScreen(bool embedded, QWidget *parent) : QWidget(parent), m_embedded(embedded) {
    setObjectName(QStringLiteral("encoderDecoderScreen"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("encoderTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    for (const char *t : {"Base64", "URL", "JWT"}) m_tabs->addTab(QString::fromLatin1(t));
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab{background:transparent;color:%1;padding:10px 16px;border:none;"
                                         "border-bottom:2px solid transparent;}"
                                         "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;font-weight:bold;}")
                              .arg(AppTheme::css(c.secondaryText), AppTheme::css(c.primary)));
    if (!embedded) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("encoderAppBar"));
        auto *barCol = new QVBoxLayout(bar);
        barCol->setContentsMargins(0, 0, 0, 0);
        barCol->setSpacing(0);
        auto *titleRow = new QWidget;
        QHBoxLayout *row = table_tools::appBar(titleRow, 52, QStringLiteral("encoderBack"), [this] { Q_EMIT backRequested(); });
        row->addStretch();
        row->addWidget(Kit::label(QStringLiteral("Encoder / Decoder"), c.onSurface, Kit::labelFont(Kit::pt(13), QFont::DemiBold)));
        row->addStretch();
        row->addSpacing(32);
        barCol->addWidget(titleRow);
        barCol->addWidget(m_tabs);
        outer->addWidget(bar);
    } else {
        auto *strip = new QFrame;
        strip->setObjectName(QStringLiteral("encoderTabStrip"));
        strip->setStyleSheet(QStringLiteral("#encoderTabStrip{background:%1;}").arg(AppTheme::css(c.surfaceContainerLow)));
        auto *l = new QVBoxLayout(strip);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_tabs);
        outer->addWidget(strip);
    }
    m_stack = new QStackedWidget;
    m_base64 = new EncoderTextTab(EncoderTextTab::Kind::Base64);
    m_url = new EncoderTextTab(EncoderTextTab::Kind::Url);
    m_jwt = new JwtTab;
    m_stack->addWidget(m_base64);
    m_stack->addWidget(m_url);
    m_stack->addWidget(m_jwt);
    outer->addWidget(m_stack, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

} // namespace QuickUtils

WF_TOOL_SCREEN(encoder, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::EncoderDecoderScreen(false);
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::EncoderDecoderScreen::backRequested, screen, ctx.showHome);
    return screen;
});
