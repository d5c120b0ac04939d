#include "presentation/screens/quick_utils/hash_generator_screen.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

namespace {
constexpr QRgb kHashCopiedGreen = 0xFF10B981;
constexpr int kHashCopiedMs = 2000;

QLabel *hashSectionLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}
} // namespace

HashGeneratorScreen::HashGeneratorScreen(bool embedded, QWidget *parent) : QWidget(parent), m_embedded(embedded) {
    setObjectName(QStringLiteral("hashGeneratorScreen"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!embedded) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("hashAppBar"));
        QHBoxLayout *row = table_tools::appBar(bar, 52, QStringLiteral("hashBack"), [this] { Q_EMIT backRequested(); });
        row->addStretch();
        row->addWidget(Kit::label(QStringLiteral("Hash Generator"), c.onSurface, Kit::labelFont(Kit::pt(13), QFont::DemiBold)));
        row->addStretch();
        row->addSpacing(32);
        outer->addWidget(bar);
    }
    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("hashScroll"));
    outer->addWidget(scroll.area, 1);
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    col->addWidget(hashSectionLabel(QStringLiteral("INPUT TEXT")));
    m_input = panelInput(QStringLiteral("hashInput"), tr_("hashgen_input_hint"), 4);
    col->addWidget(m_input);
    col->addSpacing(8);
    col->addWidget(hashSectionLabel(QStringLiteral("GENERATED HASHES")));

    static const char *const labels[] = {"MD5", "SHA-1", "SHA-256", "SHA-512"};
    for (int i = 0; i < 4; ++i) {
        QVBoxLayout *inner = nullptr;
        QFrame *box = panelBox(QStringLiteral("hashBox%1").arg(i), &inner);
        auto *head = new QHBoxLayout;
        head->addWidget(Kit::label(QString::fromLatin1(labels[i]), c.primary, Kit::labelFont(Kit::pt(9), QFont::Bold)));
        head->addStretch();
        m_copies[i] = Kit::iconButton(QStringLiteral("content_copy"), c.secondaryText, tr_("qu_copy_text"), 16);
        m_copies[i]->setObjectName(QStringLiteral("hashCopy%1").arg(i));
        m_copies[i]->hide();
        const QString label = QString::fromLatin1(labels[i]);
        connect(m_copies[i], &QPushButton::clicked, this, [this, i, label] {
            const QString *texts[] = {&m_digests.md5, &m_digests.sha1, &m_digests.sha256, &m_digests.sha512};
            QGuiApplication::clipboard()->setText(*texts[i]);
            FloatingMessage::show(this, label + QStringLiteral(" copied to clipboard!"), kHashCopiedMs, QColor(kHashCopiedGreen));
        });
        head->addWidget(m_copies[i]);
        inner->addLayout(head);
        m_values[i] = new QLabel;
        m_values[i]->setObjectName(QStringLiteral("hashValue%1").arg(i));
        m_values[i]->setWordWrap(true);
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_values[i]->setFont(panelMonoFont(12));
        inner->addWidget(m_values[i]);
        col->addWidget(box);
    }
    col->addStretch();
    // Every change of the field's value, a caret move included; a move that changes no text
    // keeps the digests it has.
    connect(m_input, &QPlainTextEdit::textChanged, this, &HashGeneratorScreen::generateHashes);
    connect(m_input, &QPlainTextEdit::cursorPositionChanged, this, &HashGeneratorScreen::generateHashes);
    generateHashes();
}

void HashGeneratorScreen::generateHashes() {
    const QString text = m_input->toPlainText();
    if (text == m_hashedText && (!m_values[0]->text().isEmpty())) return;
    m_hashedText = text;
    m_digests = Digests::ofText(text);
    const auto &c = AppTheme::colors();
    const QString texts[] = {m_digests.md5, m_digests.sha1, m_digests.sha256, m_digests.sha512};
    for (int i = 0; i < 4; ++i) {
        const bool has = !texts[i].isEmpty();
        m_values[i]->setText(has ? texts[i] : QStringLiteral("Waiting for input..."));
        QColor faded = c.secondaryText;
        faded.setAlphaF(0.6f);
        Kit::setTextColor(m_values[i], has ? c.mainText : faded);
        m_copies[i]->setVisible(has);
    }
}

} // namespace QuickUtils

WF_TOOL_SCREEN(hash, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::HashGeneratorScreen(false);
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::HashGeneratorScreen::backRequested, screen, ctx.showHome);
    return screen;
});
