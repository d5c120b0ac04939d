#include "presentation/screens/load_tester/load_tester_report.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "domain/services/load_tester/load_test_rules.h"
#include "domain/services/load_tester/report_files.h"
#include "presentation/screens/load_tester/load_tester_charts.h"
#include "presentation/screens/load_tester/load_tester_dialogs.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"



namespace LoadTesterReport {
QString errPercentText(const loadtest::EndpointReport &endpoint) {
    return QString::number(loadtest::roundHalfAway(endpoint.errorRatePct()));
}
int cardsPerRow(int width) { return width > 620 ? 4 : 2; }
} // namespace LoadTesterReport

namespace {

QFrame *reportCardFrame(QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("reportCard"));
    f->setStyleSheet(QStringLiteral("QFrame#reportCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                         .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    return f;
}

QWidget *reportKpi(const QString &label, const QString &value, const QString &icon, const QColor &color, const QString &sub,
                   QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *card = reportCardFrame(parent);
    card->setProperty("kpiLabel", label);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(Kit::iconLabel(icon, c.secondaryText, 14, card));
    top->addWidget(Kit::styled(new ElidedLabel(label, card), c.secondaryText, 11, QFont::Medium), 1);
    col->addLayout(top);
    auto *v = Kit::label(value, color, 22, QFont::Bold, card);
    v->setObjectName(QStringLiteral("kpiValue"));
    col->addWidget(v);
    if (!sub.isEmpty()) col->addWidget(Kit::label(sub, c.secondaryText, 10, QFont::Normal, card));
    return card;
}

QLabel *reportChip(const QString &label, const QString &value, const QColor &valueColor, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("latencyChip_") + label);
    l->setTextFormat(Qt::RichText);
    l->setText(QStringLiteral("<span style='color:%1'>%2</span> <span style='color:%3; font-family:\"%4\"; font-weight:700'>%5</span>")
                   .arg(AppTheme::css(c.secondaryText), label.toHtmlEscaped(), AppTheme::css(valueColor), AppTheme::robotoMonoFamily(),
                        value.toHtmlEscaped()));
    return l;
}

QWidget *reportChartCard(const QString &title, const QString &subtitle, ChartView *chart, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *card = reportCardFrame(parent);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    col->addWidget(Kit::label(title, c.mainText, 13, QFont::DemiBold, card));
    col->addWidget(Kit::label(subtitle, c.secondaryText, 10, QFont::Normal, card));
    chart->setParent(card);
    chart->setFixedHeight(90);
    col->addWidget(chart);
    return card;
}

QWidget *reportEndpointTable(const loadtest::RunReport &report, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *frame = reportCardFrame(parent);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto row = [&](const QList<QWidget *> &cells, bool header) {
        auto *w = new QWidget(frame);
        w->setObjectName(header ? QStringLiteral("endpointHeader") : QStringLiteral("endpointRow"));
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(10, 6, 10, 6);
        h->setSpacing(6);
        for (int i = 0; i < cells.size(); ++i) h->addWidget(cells[i], i == 0 ? 4 : 1);
        if (!header) {
            auto *line = new QFrame(frame);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:%1").arg(AppTheme::css(c.outlineVariant)));
            col->addWidget(line);
        }
        col->addWidget(w);
    };
    const auto cell = [&](const QString &text, const QColor &color, bool mono, int weight = QFont::Normal) {
        auto *l = new QLabel(text, frame);
        Kit::applyStyle(l, color, 11, weight);
        if (mono) l->setFont(AppTheme::monospaceFont(9));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return static_cast<QWidget *>(l);
    };
    QList<QWidget *> head;
    auto *first = Kit::label(QStringLiteral("REQUEST"), c.secondaryText, 10, QFont::Bold, frame);
    head << first;
    for (const char *t : {"CNT", "OK", "FAIL", "AVG", "P95", "ERR%"}) head << cell(QString::fromLatin1(t), c.secondaryText, false, QFont::Bold);
    row(head, true);
    for (const auto &e : report.endpoints()) {
        auto *name = new QWidget(frame);
        auto *nh = new QHBoxLayout(name);
        nh->setContentsMargins(0, 0, 0, 0);
        nh->setSpacing(6);
        const QColor mc = LoadTesterChartColors::methodColor(e.method());
        auto *badge = Kit::badge(e.method(), mc, 9, QFont::Bold, {.tint = 0.15}, name);
        badge->setObjectName(QStringLiteral("methodBadge"));
        nh->addWidget(badge);
        nh->addWidget(Kit::styled(new ElidedLabel(e.name(), name), c.mainText, 11), 1);
        const int fail = e.networkFail() + e.assertFail();
        row({name, cell(QString::number(e.count()), c.mainText, true), cell(QString::number(e.ok()), LoadTesterColors::kSuccess, true),
             cell(QString::number(fail), fail >= 1 ? c.error : c.secondaryText, true), cell(QString::number(e.avgMs()), c.mainText, true),
             cell(QString::number(e.percentile(95)), c.mainText, true),
             cell(LoadTesterReport::errPercentText(e), e.errorRatePct() > 0 ? c.error : c.secondaryText, true)},
            false);
    }
    return frame;
}

} // namespace

LoadTesterReportPanel::LoadTesterReportPanel(std::shared_ptr<const loadtest::RunReport> report, std::function<void()> exportReport,
                                             QWidget *parent)
    : QWidget(parent), m_report(std::move(report)) {
    setObjectName(QStringLiteral("reportPanel"));
    const auto &c = AppTheme::colors();
    const auto &r = *m_report;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto *title = new QHBoxLayout;
    title->addWidget(Kit::label(QStringLiteral("Results"), c.mainText, 16, QFont::Bold, this), 1);
    auto *exportButton = Kit::outlinedButton(LoadTesterColors::kAccent, QStringLiteral("download"), QStringLiteral("Export report"), this);
    exportButton->setObjectName(QStringLiteral("reportExport"));
    connect(exportButton, &QPushButton::clicked, this, [exportReport] {
        if (exportReport) exportReport();
    });
    title->addWidget(exportButton);
    col->addLayout(title);
    col->addWidget(Kit::label(r.label(), c.secondaryText, 11, QFont::Normal, this));

    m_cards = new QGridLayout;
    m_cards->setHorizontalSpacing(10);
    m_cards->setVerticalSpacing(10);
    const bool anyFail = r.totalNetworkFail() + r.totalAssertFail() >= 1;
    m_kpis << reportKpi(QStringLiteral("Total requests"), QString::number(r.totalReq()), QStringLiteral("bolt"), c.mainText, {}, this)
           << reportKpi(QStringLiteral("Success"), QString::number(r.totalOk()), QStringLiteral("check_circle"), LoadTesterColors::kSuccess, {}, this)
           << reportKpi(QStringLiteral("Failures"), QString::number(r.totalFail()), QStringLiteral("error"), anyFail ? c.error : c.secondaryText,
                        QStringLiteral("%1 net · %2 assert").arg(r.totalNetworkFail()).arg(r.totalAssertFail()), this)
           << reportKpi(QStringLiteral("Throughput"), loadtest::fixedDecimals(r.throughput(), 1), QStringLiteral("speed"),
                        LoadTesterColors::kAccent, QStringLiteral("req/s"), this);
    for (auto *k : m_kpis) k->setObjectName(QStringLiteral("kpiCard"));
    col->addLayout(m_cards);
    layOutCards();

    // The gauge and the latency figures.
    auto *gaugeCard = reportCardFrame(this);
    auto *gh = new QHBoxLayout(gaugeCard);
    gh->setContentsMargins(12, 10, 12, 10);
    gh->setSpacing(16);
    auto *gauge = new ChartView(gaugeCard);
    gauge->setObjectName(QStringLiteral("errorGauge"));
    gauge->setFixedSize(84, 84);
    gauge->setPainter(std::make_unique<ErrorGaugePainter>(r.errorRatePct(), c.surfaceContainerHighest, LoadTesterColors::kSuccess, c.error));
    auto *gcol = new QVBoxLayout(gauge);
    gcol->setContentsMargins(0, 0, 0, 0);
    gcol->setSpacing(0);
    gcol->addStretch();
    auto *pct = Kit::label(loadtest::fixedDecimals(r.errorRatePct(), 1) + QLatin1Char('%'), LoadTesterChartColors::errorRateColor(r.errorRatePct(), c.error), 14,
                           QFont::Bold, gauge);
    pct->setObjectName(QStringLiteral("errorPercent"));
    pct->setAlignment(Qt::AlignCenter);
    gcol->addWidget(pct);
    auto *word = Kit::label(QStringLiteral("errors"), c.secondaryText, 9, QFont::Normal, gauge);
    word->setAlignment(Qt::AlignCenter);
    gcol->addWidget(word);
    gcol->addStretch();
    gh->addWidget(gauge);
    auto *lat = new QVBoxLayout;
    lat->setSpacing(6);
    lat->addWidget(Kit::label(QStringLiteral("Latency (ms)"), c.mainText, 13, QFont::DemiBold, gaugeCard));
    auto *chipsHost = new QWidget(gaugeCard);
    auto *chips = new FlowLayout(chipsHost, 12);
    chips->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<QString, int>> figures{{QStringLiteral("min"), r.minMs()},           {QStringLiteral("avg"), r.avgMs()},
                                                 {QStringLiteral("p50"), r.percentile(50)},    {QStringLiteral("p90"), r.percentile(90)},
                                                 {QStringLiteral("p95"), r.percentile(95)},    {QStringLiteral("p99"), r.percentile(99)},
                                                 {QStringLiteral("max"), r.maxMs()}};
    for (const auto &[label, value] : figures) {
        const bool accent = label == QLatin1String("p95") || label == QLatin1String("p99");
        chips->addWidget(reportChip(label, QString::number(value), accent ? LoadTesterColors::kAccent : c.mainText, chipsHost));
    }
    lat->addWidget(chipsHost);
    lat->addStretch();
    gh->addLayout(lat, 1);
    col->addWidget(gaugeCard);

    const QColor axis = AppTheme::withOpacity(c.outlineVariant, 0.5);
    auto *hist = new ChartView;
    hist->setObjectName(QStringLiteral("histogramChart"));
    hist->setPainter(std::make_unique<HistogramPainter>(r.allLatencies(), LoadTesterColors::kAccent, axis));
    col->addWidget(reportChartCard(QStringLiteral("Latency distribution"), QStringLiteral("requests bucketed by response time (clipped at p99)"), hist, this));
    auto *timeline = new ChartView;
    timeline->setObjectName(QStringLiteral("timelineChart"));
    timeline->setPainter(std::make_unique<TimelinePainter>(r.timeline(), r.durationMs(), LoadTesterColors::kAccent, LoadTesterChartColors::kRedirectBlue, axis));
    col->addWidget(reportChartCard(QStringLiteral("Throughput & latency over time"), QStringLiteral("bars = req/s · line = avg latency"), timeline, this));

    const auto statuses = r.statusDistribution();
    if (!statuses.isEmpty()) {
        col->addWidget(Kit::label(QStringLiteral("Status codes"), c.mainText, 13, QFont::DemiBold, this));
        auto *host = new QWidget(this);
        auto *flow = new FlowLayout(host, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &[code, count] : statuses) {
            const QColor sc = LoadTesterChartColors::statusColor(code, c.error);
            auto *chip = new QLabel(host);
            chip->setObjectName(QStringLiteral("statusChip"));
            chip->setProperty("code", code);
            chip->setTextFormat(Qt::RichText);
            chip->setText(QStringLiteral("<span style='font-family:\"%1\"; font-weight:700; color:%2'>%3</span> <span style='color:%4'>%5</span>")
                              .arg(AppTheme::robotoMonoFamily(), AppTheme::css(sc), code == 0 ? QStringLiteral("ERR") : QString::number(code),
                                   AppTheme::css(c.mainText))
                              .arg(count));
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; padding: 3px 8px; }")
                                    .arg(AppTheme::css(AppTheme::withOpacity(sc, 0.12)), AppTheme::css(AppTheme::withOpacity(sc, 0.40))));
            flow->addWidget(chip);
        }
        col->addWidget(host);
    }
    col->addWidget(Kit::label(QStringLiteral("Per-endpoint breakdown"), c.mainText, 13, QFont::DemiBold, this));
    col->addWidget(reportEndpointTable(r, this));
}

void LoadTesterReportPanel::layOutCards() {
    const int n = LoadTesterReport::cardsPerRow(width());
    if (n == m_perRow) return;
    m_perRow = n;
    for (auto *k : m_kpis) m_cards->removeWidget(k);
    for (int i = 0; i < m_kpis.size(); ++i) m_cards->addWidget(m_kpis[i], i / n, i % n);
    for (int i = 0; i < 4; ++i) m_cards->setColumnStretch(i, i < n ? 1 : 0);
}

void LoadTesterReportPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOutCards();
}
