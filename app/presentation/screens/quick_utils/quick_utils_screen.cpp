#include "presentation/screens/quick_utils/quick_utils_screen.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/cidr_panel.h"
#include "presentation/screens/quick_utils/color_picker_screen.h"
#include "presentation/screens/quick_utils/cron_builder_screen.h"
#include "presentation/screens/quick_utils/csv_viewer_screen.h"
#include "presentation/screens/quick_utils/encoder_decoder_screen.h"
#include "presentation/screens/quick_utils/hash_generator_screen.h"
#include "presentation/screens/quick_utils/json_formatter_screen.h"
#include "presentation/screens/quick_utils/json_to_model_panel.h"
#include "presentation/screens/quick_utils/password_panel.h"
#include "presentation/screens/quick_utils/qr_generator_panel.h"
#include "presentation/screens/quick_utils/regex_tester_screen.h"
#include "presentation/screens/quick_utils/sql_formatter_panel.h"
#include "presentation/screens/quick_utils/text_diff_panel.h"
#include "presentation/screens/quick_utils/timestamp_panel.h"
#include "presentation/screens/quick_utils/uuid_panel.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/unsaved_changes.h"

namespace QuickUtils {

namespace {
constexpr QRgb kHubIndigo = 0xFF6366F1;
constexpr int kHubNarrowBelow = 600;
constexpr int kHubFadeMs = 200;
constexpr int kHubEntryMs = 120;

QColor hubAlpha(QRgb rgb, double a) {
    QColor c(rgb);
    c.setAlphaF(float(a));
    return c;
}

QColor hubBarColour(bool dark) {
    const auto &c = AppTheme::colors();
    if (dark) return QColor(0xFF161B22);
    return c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface;
}
} // namespace

const std::array<QuickToolRow, kQuickToolCount> &quickToolTable() {
    static const std::array<QuickToolRow, kQuickToolCount> table{{
        {QuickTool::qr, "QR Generator", "qu_sub_qr", "QR", 0xFF6366F1, "qr_code_2", "qr"},
        {QuickTool::timestamp, "Timestamp", "qu_sub_timestamp", "Timestamp", 0xFF0EA5E9, "access_time", "ts"},
        {QuickTool::password, "Password Generator", "qu_sub_password", "Password", 0xFF10B981, "password", "pw"},
        {QuickTool::colorPicker, "Color Picker", "HEX · RGB · HSL · WCAG", "Color", 0xFFEC4899, "colorize", "cp"},
        {QuickTool::cronBuilder, "Cron Builder", "qu_sub_cron", "Cron", 0xFF10B981, "schedule", "cb"},
        {QuickTool::csvViewer, "CSV Viewer", "qu_sub_csv", "CSV", 0xFF06B6D4, "table_chart", "csv"},
        {QuickTool::uuid, "UUID Generator", "qu_sub_uuid", "UUID", 0xFF8B5CF6, "tag", "uuid"},
        {QuickTool::sqlFormat, "SQL Formatter", "qu_sub_sql", "SQL", 0xFFF59E0B, "data_object", "sql"},
        {QuickTool::cidr, "CIDR / Subnet", "qu_sub_cidr", "CIDR", 0xFF0EA5E9, "lan", "cidr"},
        {QuickTool::textDiff, "Text Diff", "qu_sub_diff", "Diff", 0xFFEF4444, "difference", "diff"},
        {QuickTool::jsonModel, "JSON → Model", "Dart·TS·Go·Kotlin·Swift", "Model", 0xFF10B981, "schema", "jmodel"},
        {QuickTool::encoder, "Encoder / Decoder", "Base64 · URL · JWT", "Encode", 0xFF6366F1, "key", "enc"},
        {QuickTool::regex, "Regex Tester", "qu_sub_regex", "Regex", 0xFF14B8A6, "find_in_page", "rgx"},
        {QuickTool::hash, "Hash Generator", "MD5 · SHA1 · SHA256 · 512", "Hash", 0xFFEF4444, "lock_reset", "hsh"},
        {QuickTool::jsonFmt, "JSON Formatter", "qu_sub_json", "JSON", 0xFFF59E0B, "data_object", "jsn"},
    }};
    return table;
}

QString quickToolName(QuickTool tool) {
    static const char *const names[] = {"qr",   "timestamp", "password", "colorPicker", "cronBuilder",
                                        "csvViewer", "uuid", "sqlFormat", "cidr", "textDiff",
                                        "jsonModel", "encoder", "regex", "hash", "jsonFmt"};
    return QStringLiteral("_QuickTool.") + QLatin1String(names[int(tool)]);
}

QString quickToolDescription(const QuickToolRow &row) {
    const QString d = QString::fromUtf8(row.description);
    return d.startsWith(QLatin1String("qu_")) ? AppStrings::of(d) : d;
}

QuickToolEntry::QuickToolEntry(const QuickToolRow &row, bool bottomBar, QWidget *parent)
    : QWidget(parent), m_row(row), m_bottom(bottomBar) {
    setObjectName(QStringLiteral("quickEntry_") + QLatin1String(row.contentKey));
    setCursor(Qt::PointingHandCursor);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(kHubEntryMs);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_level = v.toDouble();
        update();
    });
    const auto &c = AppTheme::colors();
    if (bottomBar) {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(12, 8, 12, 8);
        col->setSpacing(2);
        m_icon = Kit::iconLabel(QString::fromLatin1(row.icon), c.secondaryText, 22);
        col->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_label = Kit::label(QString::fromUtf8(row.shortLabel), c.secondaryText, Kit::pt(8));
        col->addWidget(m_label, 0, Qt::AlignHCenter);
    } else {
        auto *rowLayout = new QHBoxLayout(this);
        rowLayout->setContentsMargins(8, 7, 8, 7);
        rowLayout->setSpacing(10);
        m_icon = Kit::iconLabel(QString::fromLatin1(row.icon), c.secondaryText, 18);
        m_icon->setFixedSize(32, 32);
        m_icon->setAlignment(Qt::AlignCenter);
        rowLayout->addWidget(m_icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_label = new ElidedLabel(QString::fromUtf8(row.label));
        Kit::applyStyle(m_label, c.mainText, Kit::pt(9));
        texts->addWidget(m_label);
        m_sub = new ElidedLabel(quickToolDescription(row));
        Kit::applyStyle(m_sub, c.secondaryText, Kit::pt(7));
        texts->addWidget(m_sub);
        rowLayout->addLayout(texts, 1);
    }
    restyle();
}

void QuickToolEntry::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    restyle();
    if (!isVisible()) {
        m_level = selected ? 1 : 0;
        update();
        return;
    }
    m_anim->stop();
    m_anim->setStartValue(m_level);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    m_anim->start();
}

void QuickToolEntry::restyle() {
    const auto &c = AppTheme::colors();
    const QColor accent(m_row.colour);
    const QColor iconColour = m_selected ? accent : c.secondaryText;
    Kit::setIcon(m_icon, QString::fromLatin1(m_row.icon), iconColour, m_bottom ? 22 : 18);
    QFont f = m_label->font();
    f.setBold(m_selected);
    m_label->setFont(f);
    if (m_bottom) {
        Kit::setTextColor(m_label, m_selected ? accent : c.secondaryText);
    } else {
        m_icon->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;}")
                                  .arg(AppTheme::css(hubAlpha(m_row.colour, m_selected ? 0.15 : 0.07))));
    }
}

void QuickToolEntry::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (m_bottom) {
        if (m_level <= 0) return;
        // The 2.5-pixel underline in the accent colour.
        QColor line(m_row.colour);
        line.setAlphaF(float(m_level));
        p.fillRect(QRectF(8, height() - 2.5, width() - 16, 2.5), line);
        return;
    }
    if (m_level <= 0) return;
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, hubAlpha(m_row.colour, 0.12 * m_level));
    p.setPen(QPen(hubAlpha(m_row.colour, 0.40 * m_level), 1));
    p.drawPath(path);
}

void QuickToolEntry::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

QuickUtilsScreen::QuickUtilsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quickUtilsScreen"));
    const auto &c = AppTheme::colors();
    const bool dark = AppTheme::isDark();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, dark ? QColor(0xFF0D1117) : c.surface);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("quickAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#quickAppBar{background:%1;}").arg(AppTheme::css(hubBarColour(dark))));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    barRow->setSpacing(10);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), QColor(kHubIndigo), tr_("btn_back"), 22);
    back->setObjectName(QStringLiteral("quickBack"));
    connect(back, &QPushButton::clicked, this, &QuickUtilsScreen::backRequested);
    barRow->addWidget(back);
    auto *bolt = Kit::iconLabel(QStringLiteral("bolt"), QColor(kHubIndigo), 18);
    bolt->setFixedSize(30, 30);
    bolt->setAlignment(Qt::AlignCenter);
    bolt->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;}").arg(AppTheme::css(hubAlpha(kHubIndigo, 0.15))));
    barRow->addWidget(bolt);
    auto *title = Kit::label(QStringLiteral("QUICK UTILS"), QColor(kHubIndigo), Kit::labelFont(Kit::pt(12), QFont::Bold, 2.0));
    title->setObjectName(QStringLiteral("quickTitle"));
    barRow->addWidget(title);
    auto *badge = Kit::label(tr_("qu_appbar_badge"), c.secondaryText, Kit::pt(8));
    badge->setObjectName(QStringLiteral("quickBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:9px;padding:2px 8px;}").arg(AppTheme::css(hubAlpha(kHubIndigo, 0.10))));
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    barRow->addWidget(badge, 0, Qt::AlignVCenter);
    barRow->addStretch();
    outer->addWidget(bar);

    m_bodyHost = new QWidget;
    m_body = new QBoxLayout(QBoxLayout::LeftToRight, m_bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    outer->addWidget(m_bodyHost, 1);
    m_contentHost = new QWidget;
    m_contentHost->setObjectName(QStringLiteral("quickContent"));
    m_contentHost->installEventFilter(this);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kHubFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double t = v.toDouble();
        if (m_current)
            if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(m_current->graphicsEffect())) e->setOpacity(t);
        if (m_leaving)
            if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(m_leaving->graphicsEffect())) e->setOpacity(1 - t);
    });
    connect(m_fade, &QVariantAnimation::finished, this, &QuickUtilsScreen::finishFade);

    m_narrow = width() < kHubNarrowBelow;
    applyLayout();
    m_current = buildContent(m_selected);
    m_current->setParent(m_contentHost);
    placeContent();
}

QString QuickUtilsScreen::contentKey() const { return QLatin1String(quickToolTable()[size_t(m_selected)].contentKey); }

QWidget *QuickUtilsScreen::buildContent(QuickTool tool) {
    const bool dark = AppTheme::isDark();
    QWidget *w = nullptr;
    switch (tool) {
    case QuickTool::qr: w = new QrGeneratorPanel(dark); break;
    case QuickTool::timestamp: w = new TimestampPanel(dark); break;
    case QuickTool::password: w = new PasswordPanel(dark); break;
    case QuickTool::colorPicker: w = new ColorPickerPanel; break;
    case QuickTool::cronBuilder: w = new CronBuilderPanel; break;
    case QuickTool::csvViewer: w = new CsvViewerPanel; break;
    case QuickTool::uuid: w = new UuidPanel; break;
    case QuickTool::sqlFormat: w = new SqlFormatterPanel; break;
    case QuickTool::cidr: w = new CidrPanel; break;
    case QuickTool::textDiff: w = new TextDiffPanel; break;
    case QuickTool::jsonModel: w = new JsonToModelPanel; break;
    case QuickTool::encoder: w = new EncoderDecoderScreen(true); break;
    case QuickTool::regex: w = new RegexTesterScreen(true); break;
    case QuickTool::hash: w = new HashGeneratorScreen(true); break;
    case QuickTool::jsonFmt: w = new JsonFormatterScreen(true); break;
    }
    w->setProperty("quickContentKey", QLatin1String(quickToolTable()[size_t(tool)].contentKey));
    return w;
}

void QuickUtilsScreen::selectTool(QuickTool tool) {
    if (tool == m_selected) return;
    if (!m_current) return showTool(tool);
    // The tool's unsaved work may sit in a view under its panel (the CSV panel's).
    const QList<QPointer<QWidget>> holders = Unsaved::holders(m_current);
    if (holders.isEmpty()) return showTool(tool);
    Unsaved::Question question;
    question.message = tr_("unsaved_leave_message");
    question.saveLabel = tr_("td_save_and_exit");
    QPointer<QuickUtilsScreen> self(this);
    table_tools::onSettled(
        this, Unsaved::settle(this, holders, question),
        [self, tool](bool go) {
            if (go && self) self->showTool(tool);
        },
        [](const QString &) {});
}

void QuickUtilsScreen::showTool(QuickTool tool) {
    if (tool == m_selected) return;
    finishFade();
    m_selected = tool;
    for (QuickToolEntry *e : m_entries) e->setSelected(e->tool() == tool);
    scheduleReveal();
    m_leaving = m_current;
    m_current = buildContent(tool);
    m_current->setParent(m_contentHost);
    if (m_leaving) {
        auto *out = new QGraphicsOpacityEffect(m_leaving);
        out->setOpacity(1);
        m_leaving->setGraphicsEffect(out);
    }
    auto *in = new QGraphicsOpacityEffect(m_current);
    in->setOpacity(0);
    m_current->setGraphicsEffect(in);
    placeContent();
    m_current->show();
    m_current->raise();
    m_fade->start();
}

void QuickUtilsScreen::finishFade() {
    if (m_fade->state() == QAbstractAnimation::Running) m_fade->stop();
    // The left tool's state goes with its widget once the fade is over.
    if (m_leaving) {
        QWidget *gone = m_leaving;
        m_leaving = nullptr;
        gone->hide();
        gone->deleteLater();
    }
    if (m_current && m_current->graphicsEffect()) m_current->setGraphicsEffect(nullptr);
}

void QuickUtilsScreen::placeContent() {
    for (QWidget *w : {m_current.data(), m_leaving.data()})
        if (w) w->setGeometry(m_contentHost->rect());
}

void QuickUtilsScreen::applyLayout() {
    m_contentHost->setParent(nullptr);
    while (QLayoutItem *item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_entries.clear();
    m_bar = nullptr;
    const bool dark = AppTheme::isDark();
    const QColor barColour = hubBarColour(dark);
    auto makeList = [&](bool bottom) {
        auto *area = new QScrollArea;
        area->setObjectName(bottom ? QStringLiteral("quickBottomBar") : QStringLiteral("quickSidebar"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        page->setObjectName(bottom ? QStringLiteral("quickBottomPage") : QStringLiteral("quickSidePage"));
        page->setAttribute(Qt::WA_StyledBackground, true);
        page->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(page->objectName(), AppTheme::css(barColour)));
        area->setStyleSheet(QStringLiteral("QScrollArea{background:%1;border:none;}").arg(AppTheme::css(barColour)));
        auto *list = new QBoxLayout(bottom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, page);
        list->setContentsMargins(8, 8, 8, 8);
        list->setSpacing(bottom ? 0 : 4);
        for (const QuickToolRow &row : quickToolTable()) {
            auto *entry = new QuickToolEntry(row, bottom);
            entry->setSelected(row.tool == m_selected);
            const QuickTool tool = row.tool;
            connect(entry, &QuickToolEntry::tapped, this, [this, tool] { selectTool(tool); });
            list->addWidget(entry);
            m_entries << entry;
        }
        list->addStretch();
        area->setWidget(page);
        if (bottom) {
            // The bar scrolls sideways; the sidebar scrolls when the window is too short.
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setFixedHeight(page->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
        } else {
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setFixedWidth(200);
        }
        return area;
    };
    if (m_narrow) {
        m_body->setDirection(QBoxLayout::TopToBottom);
        m_body->addWidget(m_contentHost, 1);
        m_body->addWidget(Kit::divider(nullptr, AppTheme::colors().outlineVariant, Qt::Horizontal));
        m_bar = makeList(true);
        // The bar gets its width once laid out; the chosen tool is brought into view then.
        m_bar->viewport()->installEventFilter(this);
        m_body->addWidget(m_bar);
        scheduleReveal();
    } else {
        m_body->setDirection(QBoxLayout::LeftToRight);
        m_body->addWidget(makeList(false));
        m_body->addWidget(Kit::divider(nullptr, AppTheme::colors().outlineVariant, Qt::Vertical));
        m_body->addWidget(m_contentHost, 1);
    }
    m_contentHost->show();
    m_laidOut = true;
}

void QuickUtilsScreen::scheduleReveal() {
    // Queued: the entries' new fonts and the bar's width are laid out first.
    if (m_bar) QMetaObject::invokeMethod(this, &QuickUtilsScreen::revealSelected, Qt::QueuedConnection);
}

void QuickUtilsScreen::revealSelected() {
    if (!m_bar || !m_bar->widget()) return;
    if (QLayout *list = m_bar->widget()->layout()) list->activate();
    for (QuickToolEntry *e : std::as_const(m_entries))
        if (e->tool() == m_selected) m_bar->ensureWidgetVisible(e, 8, 0);
}

bool QuickUtilsScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_contentHost && event->type() == QEvent::Resize) placeContent();
    if (m_bar && watched == m_bar->viewport() && event->type() == QEvent::Resize) scheduleReveal();
    return QWidget::eventFilter(watched, event);
}

void QuickUtilsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool narrow = width() < kHubNarrowBelow;
    if (narrow != m_narrow) {
        m_narrow = narrow;
        applyLayout();
    }
}

} // namespace QuickUtils

WF_TOOL_SCREEN(quick_utils, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::QuickUtilsScreen;
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::QuickUtilsScreen::backRequested, screen, ctx.showHome);
    return screen;
});
