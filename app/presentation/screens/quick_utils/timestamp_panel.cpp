#include "presentation/screens/quick_utils/timestamp_panel.h"

#include <QClipboard>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/quick_utils/timestamp_model.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace QuickUtils {

namespace {
QLabel *tsCaption(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}

QString tsFieldCss() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:8px 10px;}"
                          "QLineEdit:focus{border-color:%4;}")
        .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorder),
             AppTheme::css(QColor(kTimestampAccent)));
}

QString tsChipCss(bool selected) {
    const auto &c = AppTheme::colors();
    QColor tint(kTimestampAccent);
    tint.setAlphaF(0.15f);
    return selected ? QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:14px;padding:4px 12px;font-weight:bold;}")
                          .arg(AppTheme::css(tint), AppTheme::css(QColor(kTimestampAccent)))
                    : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:14px;padding:4px 12px;}")
                          .arg(AppTheme::css(c.mainText), AppTheme::css(c.outlineVariant));
}
} // namespace

TimestampPanel::TimestampPanel(bool, Clock clock, QWidget *parent)
    : QWidget(parent), m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {
    setObjectName(QStringLiteral("timestampPanel"));
    const auto &c = AppTheme::colors();
    const QColor accent(kTimestampAccent);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("tsScroll"));
    outer->addWidget(scroll.area);
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(Kit::label(QStringLiteral("TIMESTAMP CONVERTER"), c.mainText, Kit::labelFont(Kit::pt(11), QFont::Bold, 1.0)));
    header->addStretch();
    auto *now = Kit::filledButton(accent, QStringLiteral("access_time"), tr_("qu_now"));
    now->setObjectName(QStringLiteral("tsNow"));
    connect(now, &QPushButton::clicked, this, &TimestampPanel::setNow);
    header->addWidget(now);
    col->addLayout(header);

    auto *fields = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(tsCaption(QStringLiteral("UNIX TIMESTAMP")));
    auto *unixRow = new QHBoxLayout;
    m_unix = new QLineEdit;
    m_unix->setObjectName(QStringLiteral("tsUnix"));
    m_unix->setFont(panelMonoFont(16));
    m_unix->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_unix->setStyleSheet(tsFieldCss());
    unixRow->addWidget(m_unix, 1);
    m_badge = new QPushButton(QStringLiteral("s"));
    m_badge->setObjectName(QStringLiteral("tsUnitBadge"));
    m_badge->setCursor(Qt::PointingHandCursor);
    m_badge->setStyleSheet(tsChipCss(true));
    connect(m_badge, &QPushButton::clicked, this, &TimestampPanel::toggleUnit);
    unixRow->addWidget(m_badge);
    auto *copyUnix = panelCopyButton(QStringLiteral("tsCopyUnix"));
    connect(copyUnix, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_unix->text()); });
    unixRow->addWidget(copyUnix);
    left->addLayout(unixRow);
    fields->addLayout(left, 1);
    fields->addWidget(Kit::iconLabel(QStringLiteral("swap_horiz"), c.secondaryText, 22), 0, Qt::AlignBottom);
    auto *right = new QVBoxLayout;
    right->addWidget(tsCaption(tr_("qu_ts_date_time")));
    auto *dateRow = new QHBoxLayout;
    m_date = new QLineEdit;
    m_date->setObjectName(QStringLiteral("tsDate"));
    m_date->setFont(panelMonoFont(14));
    m_date->setPlaceholderText(QStringLiteral("YYYY-MM-DD HH:MM:SS"));
    m_date->setStyleSheet(tsFieldCss());
    dateRow->addWidget(m_date, 1);
    auto *copyDate = panelCopyButton(QStringLiteral("tsCopyDate"));
    connect(copyDate, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_date->text()); });
    dateRow->addWidget(copyDate);
    right->addLayout(dateRow);
    fields->addLayout(right, 1);
    col->addLayout(fields);

    col->addWidget(tsCaption(QStringLiteral("TIMEZONE")));
    auto *zoneScroll = new QScrollArea;
    zoneScroll->setObjectName(QStringLiteral("tsZones"));
    zoneScroll->setFrameShape(QFrame::NoFrame);
    zoneScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneScroll->setWidgetResizable(true);
    auto *zonePage = new QWidget;
    auto *zoneRow = new QHBoxLayout(zonePage);
    zoneRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < int(Timestamp::kZones.size()); ++i) {
        auto *chip = new QPushButton(QString::fromLatin1(Timestamp::kZones[size_t(i)].label));
        chip->setObjectName(QStringLiteral("tsZone%1").arg(i));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { selectZone(i); });
        m_zoneChips << chip;
        zoneRow->addWidget(chip);
    }
    zoneRow->addStretch();
    zoneScroll->setWidget(zonePage);
    zoneScroll->setFixedHeight(zonePage->sizeHint().height() + 14);
    col->addWidget(zoneScroll);

    col->addWidget(tsCaption(tr_("qu_ts_all_formats")));
    m_grid = new QGridLayout;
    m_grid->setSpacing(8);
    col->addLayout(m_grid);
    col->addStretch();

    connect(m_unix, &QLineEdit::textEdited, this, &TimestampPanel::updateDateFromUnix);
    connect(m_date, &QLineEdit::textEdited, this, &TimestampPanel::updateUnixFromDate);
    for (int i = 0; i < m_zoneChips.size(); ++i) m_zoneChips[i]->setStyleSheet(tsChipCss(i == m_zoneIndex));
    setNow();
}

void TimestampPanel::setNow() {
    const qint64 now = m_clock();
    m_unix->setText(Timestamp::unixText(now, m_millis));
    updateDateFromUnix(m_unix->text());
}

void TimestampPanel::toggleUnit() {
    m_millis = !m_millis;
    m_badge->setText(m_millis ? QStringLiteral("ms") : QStringLiteral("s"));
    updateDateFromUnix(m_unix->text());
}

void TimestampPanel::selectZone(int index) {
    m_zoneIndex = index;
    for (int i = 0; i < m_zoneChips.size(); ++i) m_zoneChips[i]->setStyleSheet(tsChipCss(i == index));
    updateDateFromUnix(m_unix->text());
}

void TimestampPanel::updateDateFromUnix(const QString &text) {
    const std::optional<qint64> instant = Timestamp::instantOf(text, m_millis);
    if (instant) m_date->setText(Timestamp::dateFieldText(*instant, Timestamp::kZones[size_t(m_zoneIndex)].offsetMinutes));
    // Redrawn also without a number, so the grid empties at once.
    redraw();
}

void TimestampPanel::updateUnixFromDate(const QString &text) {
    const std::optional<qint64> instant = Timestamp::readDate(text, Timestamp::kZones[size_t(m_zoneIndex)].offsetMinutes);
    if (!instant) return;
    m_unix->setText(Timestamp::unixText(*instant, m_millis));
    redraw();
}

void TimestampPanel::redraw() {
    Kit::clearLayout(m_grid, Kit::ClearMode::Detach);
    m_shown.clear();
    const std::optional<qint64> instant = Timestamp::instantOf(m_unix->text(), m_millis);
    if (!instant) return;
    const auto &c = AppTheme::colors();
    const QList<Timestamp::Format> formats = Timestamp::allFormats(*instant, m_zoneIndex, m_clock());
    for (int i = 0; i < formats.size(); ++i) {
        m_shown.append({formats[i].label, formats[i].value});
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("tsCard"));
        card->setStyleSheet(QStringLiteral("#tsCard{background:%1;border:1px solid %2;border-radius:10px;}")
                                .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 6, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(formats[i].label, c.secondaryText, Kit::pt(8)));
        auto *value = new ElidedLabel(formats[i].value);
        value->setObjectName(QStringLiteral("tsValue"));
        QFont f = panelMonoFont(13);
        f.setWeight(QFont::DemiBold);
        value->setFont(f);
        Kit::setTextColor(value, c.mainText);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        auto *copy = panelCopyButton(QStringLiteral("tsCopyFormat"));
        const QString v = formats[i].value;
        connect(copy, &QPushButton::clicked, this, [v] { QGuiApplication::clipboard()->setText(v); });
        row->addWidget(copy);
        m_grid->addWidget(card, i / 2, i % 2);
    }
}

QList<QPair<QString, QString>> TimestampPanel::shownFormats() const { return m_shown; }

} // namespace QuickUtils
