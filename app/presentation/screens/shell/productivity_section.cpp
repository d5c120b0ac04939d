#include "presentation/screens/shell/productivity_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/usage/usage_stats.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace Productivity {

QString fmtDuration(qint64 s) {
    if (s < 60) return s > 0 ? QStringLiteral("<1m") : QStringLiteral("0m");
    const qint64 m = s / 60;
    if (m < 60) return QStringLiteral("%1m").arg(m);
    const qint64 h = s / 3600, r = m % 60;
    return r == 0 ? QStringLiteral("%1j").arg(h) : QStringLiteral("%1j %2m").arg(h).arg(r);
}

Summary summarize(const UsageStats &stats, const QString &period) {
    QHash<int, ToolDef> byIndex;
    for (const ToolDef &d : ToolsCatalogue::all()) {
        const int i = ToolsCatalogue::navIndexFor(d.id);
        if (i > 0 && !byIndex.contains(i)) byIndex.insert(i, d);
    }
    Summary s;
    s.totalSeconds = stats.totalSeconds(period);
    s.totalOpens = stats.totalOpens(period);
    for (const UsageRow &row : stats.summary(period)) {
        if (!byIndex.contains(row.index) || (row.opens <= 0 && row.seconds <= 0)) continue;
        ++s.toolsUsed;
        if (s.top.size() < 6) s.top.append({row.index, byIndex.value(row.index), row.opens, row.seconds, 0});
    }
    qint64 scale = 1;
    for (const TopRow &r : s.top) scale = qMax(scale, r.seconds);
    for (TopRow &r : s.top) r.bar = qBound(0.02, double(r.seconds) / double(scale), 1.0);
    return s;
}

} // namespace Productivity

namespace {

// A thin bar filled to a share.
class ShareBar : public QWidget {
public:
    ShareBar(double share, QColor color, QWidget *parent) : QWidget(parent), m_share(share), m_color(std::move(color)) {
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(AppTheme::colors().onSurface, 0.07));
        p.drawRoundedRect(rect(), 2, 2);
        p.setBrush(AppTheme::withOpacity(m_color, 0.7));
        p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 2, 2);
    }

private:
    double m_share;
    QColor m_color;
};

} // namespace

PeriodSwitcher::PeriodSwitcher(QString selected, QList<QPair<QString, QString>> options,
                               std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), m_selected(std::move(selected)), m_options(std::move(options)), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("periodSwitcher"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);
    rebuild();
}

void PeriodSwitcher::choose(const QString &key) {
    m_selected = key;
    rebuild();
    if (m_onChanged) m_onChanged(key); // also when it was already chosen
}

void PeriodSwitcher::rebuild() {
    const auto &c = AppTheme::colors();
    auto *h = layout();
    Kit::clearLayout(h);
    setStyleSheet(QStringLiteral("#periodSwitcher { background: %1; border-radius: 14px; }")
                      .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
    for (const auto &[key, label] : m_options) {
        auto *b = new QPushButton(Kit::buttonText(label), this);
        b->setObjectName(QStringLiteral("period_") + key);
        b->setCursor(Qt::PointingHandCursor);
        const bool on = key == m_selected;
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; padding: 3px 10px; "
                           "font-weight: %3; font-size: 8pt; }")
                .arg(on ? AppTheme::css(c.primary) : QStringLiteral("transparent"),
                     AppTheme::css(on ? c.onPrimary : c.onSurfaceVariant), on ? QStringLiteral("700") : QStringLiteral("500")));
        const QString k = key;
        connect(b, &QPushButton::clicked, this, [this, k] { choose(k); });
        h->addWidget(b);
    }
}

ProductivitySection::ProductivitySection(std::function<void(int)> navigate, UsageStats *stats, QWidget *parent)
    : QWidget(parent), m_navigate(std::move(navigate)), m_stats(stats ? stats : &UsageStats::instance()) {
    setObjectName(QStringLiteral("productivitySection"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void ProductivitySection::setPeriod(const QString &period) {
    m_period = period;
    refresh();
}

void ProductivitySection::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    refresh(); // the figures are read afresh whenever the page shows again
}

void ProductivitySection::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) HomeCards::refreshLater(this, m_queued, [this] { refresh(); });
}

void ProductivitySection::refresh() {
    m_summary = Productivity::summarize(*m_stats, m_period);
    const auto &c = AppTheme::colors();
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("productivityCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#productivityCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(Kit::iconLabel(QStringLiteral("insights"), c.primary, 18, card));
    header->addWidget(Kit::label(QStringLiteral("Produktivitas"), c.onSurface, Kit::pt(10.5), 700, card), 1);
    header->addWidget(new PeriodSwitcher(
        m_period,
        {{QStringLiteral("day"), QStringLiteral("Hari ini")},
         {QStringLiteral("week"), QStringLiteral("7 hari")},
         {QStringLiteral("month"), QStringLiteral("30 hari")}},
        [this](const QString &k) {
            QMetaObject::invokeMethod(
                this, [this, k] { setPeriod(k); }, Qt::QueuedConnection);
        },
        card));
    v->addLayout(header);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(10);
    auto figure = [&](const QString &label, const QString &icon, const QColor &color, const QString &value, const char *name) {
        auto *box = new QWidget(card);
        box->setObjectName(QStringLiteral("figureBox"));
        box->setAttribute(Qt::WA_StyledBackground, true);
        box->setStyleSheet(QStringLiteral("#figureBox { background: %1; border-radius: 10px; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(color, 0.07))));
        auto *bv = new QVBoxLayout(box);
        bv->setContentsMargins(12, 10, 12, 10);
        bv->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(5);
        top->addWidget(Kit::iconLabel(icon, color, 14, box));
        top->addWidget(Kit::label(label, c.onSurfaceVariant, Kit::pt(8), 500, box), 1);
        bv->addLayout(top);
        auto *val = Kit::label(value, c.onSurface, Kit::pt(15), 800, box);
        val->setObjectName(QString::fromLatin1(name));
        bv->addWidget(val);
        figures->addWidget(box, 1);
    };
    figure(QStringLiteral("Waktu aktif"), QStringLiteral("schedule"), c.primary,
           Productivity::fmtDuration(m_summary.totalSeconds), "figureActive");
    figure(QStringLiteral("Total buka"), QStringLiteral("touch_app"), QColor(0x10B981), QString::number(m_summary.totalOpens),
           "figureOpens");
    figure(QStringLiteral("Tool dipakai"), QStringLiteral("apps"), QColor(0xF59E0B), QString::number(m_summary.toolsUsed),
           "figureTools");
    v->addLayout(figures);

    if (m_summary.top.isEmpty()) {
        auto *empty = new QWidget(card);
        empty->setObjectName(QStringLiteral("productivityEmpty"));
        auto *ev = new QVBoxLayout(empty);
        ev->setContentsMargins(0, 10, 0, 6);
        ev->setSpacing(4);
        ev->addWidget(Kit::iconLabel(QStringLiteral("bar_chart"), AppTheme::withOpacity(c.onSurfaceVariant, 0.6), 28, empty), 0,
                      Qt::AlignHCenter);
        auto *t1 = Kit::label(QStringLiteral("Belum ada data untuk periode ini"), c.onSurfaceVariant, Kit::pt(9), 600, empty);
        t1->setAlignment(Qt::AlignCenter);
        ev->addWidget(t1);
        auto *t2 = Kit::label(QStringLiteral("Mulai gunakan tools — analitik muncul di sini."),
                              AppTheme::withOpacity(c.onSurfaceVariant, 0.8), Kit::pt(8), 400, empty);
        t2->setAlignment(Qt::AlignCenter);
        ev->addWidget(t2);
        v->addWidget(empty);
    } else {
        v->addWidget(Kit::label(QStringLiteral("Paling sering dipakai"), c.onSurfaceVariant, Kit::pt(8), 600, card));
        for (const Productivity::TopRow &r : m_summary.top) {
            const int index = r.navIndex;
            auto *row = new TapArea(
                [this, index] {
                    if (m_navigate) m_navigate(index);
                },
                card);
            row->setObjectName(QStringLiteral("topRow_%1").arg(index));
            auto *rv = new QVBoxLayout(row);
            rv->setContentsMargins(0, 2, 0, 2);
            rv->setSpacing(4);
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            auto *tile = new QLabel(row);
            tile->setFixedSize(26, 26);
            tile->setAlignment(Qt::AlignCenter);
            tile->setPixmap(MaterialIcons::pixmap(r.def.icon, r.def.color, 15, row->devicePixelRatioF()));
            tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;")
                                    .arg(AppTheme::css(AppTheme::withOpacity(r.def.color, 0.14))));
            line->addWidget(tile);
            auto *name = Kit::label(r.def.title, c.onSurface, Kit::pt(9), 500, row);
            name->setMinimumWidth(40);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(name, 1);
            line->addWidget(Kit::label(Productivity::fmtDuration(r.seconds), r.def.color, Kit::pt(9), 700, row));
            line->addWidget(Kit::label(QString::number(r.opens) + QStringLiteral("×"), c.onSurfaceVariant, Kit::pt(8), 500, row));
            rv->addLayout(line);
            rv->addWidget(new ShareBar(r.bar, r.def.color, row));
            v->addWidget(row);
        }
        auto *note = Kit::label(QStringLiteral("Waktu aktif = estimasi saat tool terbuka di jendela."), c.onSurfaceVariant,
                                Kit::pt(7.5), 400, card);
        QFont f = note->font();
        f.setItalic(true);
        note->setFont(f);
        v->addWidget(note);
    }
    layout()->addWidget(card);
    m_content = card;
}
