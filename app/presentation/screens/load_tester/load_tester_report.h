#pragma once
// The results panel of a finished run: title and "Export report", the headline cards (four a
// row above 620 px, else two), the error gauge with the latency figures, the two charts, the
// status-code chips and the per-endpoint table. Built anew from each report; holds no state.
// Object names: "reportExport", "kpiCard", "statusChip", "endpointRow", "histogramChart",
// "timelineChart", "errorGauge".
#include <QWidget>
#include <functional>
#include <memory>

#include "domain/services/load_tester/run_report.h"

class QGridLayout;

namespace LoadTesterReport {
// The ERR% column text: the endpoint's error rate with no decimals, halves away from zero.
QString errPercentText(const loadtest::EndpointReport &endpoint);
int cardsPerRow(int width);
} // namespace LoadTesterReport

class LoadTesterReportPanel : public QWidget {
    Q_OBJECT
public:
    LoadTesterReportPanel(std::shared_ptr<const loadtest::RunReport> report, std::function<void()> exportReport,
                          QWidget *parent = nullptr);
    int cardsPerRow() const { return m_perRow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutCards();

    std::shared_ptr<const loadtest::RunReport> m_report;
    QGridLayout *m_cards = nullptr;
    QList<QWidget *> m_kpis;
    int m_perRow = 0;
};
