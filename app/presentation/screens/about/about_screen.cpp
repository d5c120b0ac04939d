#include "presentation/screens/about/about_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/donate_button.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QString kVersion = QStringLiteral("v1.0.15");
// The author's contact details are not published yet; these stand in until they are.
const QString kContactEmail = QStringLiteral("author@example.com");
const QString kContactPhone1 = QStringLiteral("+00 000 0000 0000");
const QString kContactPhone2 = QStringLiteral("+00 000 0000 0001");

// A rounded square filled with a diagonal gradient, holding an icon or a text.
class GradientBadge : public QWidget {
public:
    GradientBadge(int size, QString icon, QString text, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_text(std::move(text)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.secondary);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), width() * 0.26, width() * 0.26);
        if (!m_icon.isEmpty()) {
            const int s = width() / 2;
            p.drawPixmap((width() - s) / 2, (height() - s) / 2, MaterialIcons::pixmap(m_icon, Qt::white, s, devicePixelRatioF()));
        } else {
            QFont f = font();
            f.setBold(true);
            f.setPixelSize(width() / 3);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, m_text);
        }
    }

private:
    QString m_icon, m_text;
};

QWidget *chip(const QString &t, const QColor &color, bool tinted, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *l = Kit::badge(t, tinted ? color : c.onSurface, Kit::pt(9), 500,
                         {.background = tinted ? AppTheme::withOpacity(color, 0.10) : QColor(Qt::transparent),
                          .border = tinted ? AppTheme::withOpacity(color, 0.35) : c.outlineVariant,
                          .radius = 8,
                          .padY = 4,
                          .padX = 10},
                         parent);
    l->setObjectName(QStringLiteral("aboutChip"));
    return l;
}

QWidget *section(const QString &title, const QString &icon, QWidget *content, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("aboutSection"));
    card->setStyleSheet(QStringLiteral("#aboutSection { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(icon, c.primary, 16, card));
    head->addWidget(Kit::caption(title, c.onSurfaceVariant, Kit::pt(8.5), 700, 1.2, card), 1);
    col->addLayout(head);
    content->setParent(card);
    col->addWidget(content);
    return card;
}

QString currentLanguage() {
    StoreRegistry *registry = StoreRegistry::current();
    if (!registry) return QStringLiteral("en");
    try {
        return registry->get<LocaleProvider>().languageCode();
    } catch (const std::logic_error &) {
        return QStringLiteral("en"); // a registry without the language store
    }
}

} // namespace

QString AboutScreen::platformName() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::productType();
#endif
}

QString AboutScreen::platformSubtitle(const QString &lang) {
    return AppStrings::of(QStringLiteral("about_developer_workbench"), lang) + QLatin1Char(' ') +
           AppStrings::of(QStringLiteral("about_for"), lang) + QLatin1Char(' ') + platformName();
}

QString AboutScreen::platformDesc(const QString &lang) {
    return AppStrings::of(QStringLiteral("about_app_description"), lang) + QStringLiteral("\n\n🖥 ") +
           AppStrings::of(QStringLiteral("about_running_on"), lang) + QStringLiteral(": ") + platformName();
}

QStringList AboutScreen::contactValues() { return {kContactEmail, kContactPhone1, kContactPhone2}; }

AboutScreen::AboutScreen(std::function<void()> onBack, QWidget *parent) : QWidget(parent), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("aboutScreen"));
    const auto &c = AppTheme::colors();
    const QString lang = currentLanguage();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *br = new QHBoxLayout(bar);
    br->setContentsMargins(8, 8, 12, 8);
    br->setSpacing(8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("aboutBack"));
    back->setAutoRaise(true);
    back->setToolTip(AppStrings::of(QStringLiteral("about_back")));
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    connect(back, &QToolButton::clicked, this, &AboutScreen::goBack);
    br->addWidget(back);
    br->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 20, bar));
    auto *title = Kit::label(AppStrings::of(QStringLiteral("about_title")), c.onSurface, Kit::pt(13), 700, bar);
    title->setObjectName(QStringLiteral("aboutTitle"));
    br->addWidget(title, 1);
    column->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 24);
    col->setSpacing(14);

    col->addWidget(new GradientBadge(72, QStringLiteral("terminal"), QString(), body), 0, Qt::AlignHCenter);
    auto *name = Kit::label(QStringLiteral("Wrenfold"), c.onSurface, Kit::pt(20), 800, body);
    col->addWidget(name, 0, Qt::AlignHCenter);
    auto *version = chip(kVersion, c.primary, true, body);
    version->setObjectName(QStringLiteral("aboutVersion"));
    col->addWidget(version, 0, Qt::AlignHCenter);
    auto *subtitle = Kit::label(platformSubtitle(lang), c.onSurfaceVariant, Kit::pt(10), 500, body);
    subtitle->setObjectName(QStringLiteral("aboutSubtitle"));
    col->addWidget(subtitle, 0, Qt::AlignHCenter);
    col->addWidget(chip(platformName(), c.secondary, true, body), 0, Qt::AlignHCenter);

    auto *desc = Kit::label(platformDesc(lang), c.onSurface, Kit::pt(10), 400, nullptr);
    desc->setObjectName(QStringLiteral("aboutDescription"));
    desc->setWordWrap(true);
    col->addWidget(
        section(AppStrings::of(QStringLiteral("about_section_about_app")), QStringLiteral("info_outline"), desc, body));

    auto *features = new QWidget;
    auto *featureFlow = new FlowLayout(features);
    // `icon`: a glyph of the icon font before the text. The keycap emoji "#️⃣" (# U+FE0F U+20E3)
    // is not shaped into one glyph here and drew as "#" and an empty box; the font's "tag" stands in.
    struct Feature {
        const char *text;
        const char *icon = nullptr;
    };
    const Feature featureList[] = {{"🗄 DB Manager"},    {"💻 SSH Terminal"},    {"📁 SFTP Manager"},
                                   {"🔗 REST Client"},      {"📐 Schema Diff"},     {"📊 Data Compare"},
                                   {"🔑 Encoder/Decoder"},  {"🧪 Regex Tester"}, {"Hash Generator", "tag"},
                                   {"{}  JSON Formatter"}, {"🌐 Network Tools"},   {"▶ Code Runner"},
                                   {"🎓 Learning Hub"},     {"📝 Notes"},           {"📌 Snippets"}};
    for (const Feature &f : featureList) {
        auto *l = static_cast<QLabel *>(chip(QString::fromUtf8(f.text), c.onSurface, false, features));
        if (f.icon) {
            l->setTextFormat(Qt::RichText);
            l->setText(QStringLiteral("<span style=\"font-family:'%1';\">%2</span> %3")
                           .arg(MaterialIcons::font(12).family(), MaterialIcons::glyph(QString::fromLatin1(f.icon)),
                                QString::fromUtf8(f.text).toHtmlEscaped()));
        }
        featureFlow->addWidget(l);
    }
    col->addWidget(section(AppStrings::of(QStringLiteral("about_section_features")), QStringLiteral("star"), features, body));

    auto *dev = new QWidget;
    auto *dl = new QVBoxLayout(dev);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(8);
    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    who->addWidget(new GradientBadge(48, QString(), QStringLiteral("TV"), dev));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(Kit::label(QStringLiteral("Tomas Varel"), c.onSurface, Kit::pt(11), 700, dev));
    names->addWidget(
        Kit::label(AppStrings::of(QStringLiteral("about_full_stack_developer")), c.onSurfaceVariant, Kit::pt(9), 400, dev));
    who->addLayout(names, 1);
    dl->addLayout(who);
    const QStringList icons{QStringLiteral("mail"), QStringLiteral("phone"), QStringLiteral("smartphone")};
    const QStringList values = contactValues();
    for (int i = 0; i < values.size(); ++i) {
        auto *rowW = new QFrame(dev);
        rowW->setObjectName(QStringLiteral("contactRow"));
        rowW->setStyleSheet(
            QStringLiteral("#contactRow { background: %1; border-radius: 10px; }").arg(AppTheme::css(c.surfaceContainerHigh)));
        auto *rl = new QHBoxLayout(rowW);
        rl->setContentsMargins(12, 6, 6, 6);
        rl->addWidget(Kit::iconLabel(icons[i], c.primary, 16, rowW));
        auto *value = Kit::label(values[i], c.onSurface, Kit::pt(10), 500, rowW);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rl->addWidget(value, 1);
        auto *copyButton = new QToolButton(rowW);
        copyButton->setObjectName(QStringLiteral("contactCopy"));
        copyButton->setAutoRaise(true);
        copyButton->setToolTip(AppStrings::of(QStringLiteral("about_copy")));
        copyButton->setIcon(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurfaceVariant, 16));
        const QString v = values[i];
        connect(copyButton, &QToolButton::clicked, this, [this, v] { copy(v); });
        rl->addWidget(copyButton);
        dl->addWidget(rowW);
    }
    col->addWidget(section(AppStrings::of(QStringLiteral("about_section_developer")), QStringLiteral("person"), dev, body));

    col->addWidget(new DonateButton(false, body));

    auto *built = new QWidget;
    auto *builtFlow = new FlowLayout(built);
    const QList<QPair<QString, QColor>> tech = {{QStringLiteral("Qt 6 Widgets"), QColor(0x41CD52)},
                                                {QStringLiteral("C++20"), QColor(0x00599C)},
                                                {QStringLiteral("SQLite"), QColor(0x0F80CC)},
                                                {QStringLiteral("Preferences (INI)"), QColor(0xF59E0B)},
                                                {QStringLiteral("Qt signals & stores"), QColor(0x8B5CF6)},
                                                {QStringLiteral("Native file dialogs"), QColor(0xEC4899)},
                                                {QStringLiteral("Qt Network"), QColor(0x14B8A6)}};
    for (const auto &[t, color] : tech) builtFlow->addWidget(chip(t, color, true, built));
    col->addWidget(section(AppStrings::of(QStringLiteral("about_section_built_with")), QStringLiteral("code"), built, body));

    auto *footer = Kit::label(QStringLiteral("© Wrenfold · ") + AppStrings::of(QStringLiteral("about_all_rights_reserved")),
                              c.onSurfaceVariant, Kit::pt(8.5), 400, body);
    col->addWidget(footer, 0, Qt::AlignHCenter);
    col->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

void AboutScreen::copy(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    FloatingMessage::show(
        this, QStringLiteral("✓ ") + AppStrings::of(QStringLiteral("about_copied")) + QStringLiteral(": ") + text, 2000);
}

void AboutScreen::goBack() {
    if (m_onBack)
        m_onBack();
    else
        Q_EMIT backRequested();
}

// The desktop's About returns to Home; as a page it pops itself.
WF_TOOL_SCREEN(about, [](const ToolScreenContext &ctx) -> QWidget * {
    return new AboutScreen(ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>{});
});
