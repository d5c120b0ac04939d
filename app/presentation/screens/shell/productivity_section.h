#pragma once
// The home page's productivity card: active time, openings and tools used in the chosen period
// (today, 7 days, 30 days) from the usage statistics, and the six most used tools.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "presentation/screens/shell/tools_catalogue.h"

class UsageStats;

namespace Productivity {
// "0m", "<1m", "10m", "1j", "1j 5m".
QString fmtDuration(qint64 seconds);

struct TopRow {
    int navIndex = 0;
    ToolDef def;
    qint64 opens = 0;
    qint64 seconds = 0;
    double bar = 0; // share of the largest active time, kept within 0.02 .. 1
};
struct Summary {
    qint64 totalSeconds = 0;
    qint64 totalOpens = 0;
    int toolsUsed = 0;
    QList<TopRow> top;
};
Summary summarize(const UsageStats &stats, const QString &period);
} // namespace Productivity

// The three-option pill switch of the card.
class PeriodSwitcher : public QWidget {
    Q_OBJECT
public:
    PeriodSwitcher(QString selected, QList<QPair<QString, QString>> options, std::function<void(const QString &)> onChanged,
                   QWidget *parent = nullptr);
    void choose(const QString &key);
    const QString &selected() const { return m_selected; }

private:
    void rebuild();
    QString m_selected;
    QList<QPair<QString, QString>> m_options;
    std::function<void(const QString &)> m_onChanged;
};

class ProductivitySection : public QWidget {
    Q_OBJECT
public:
    explicit ProductivitySection(std::function<void(int)> navigate, UsageStats *stats = nullptr, QWidget *parent = nullptr);
    const QString &period() const { return m_period; }
    void setPeriod(const QString &period);
    // Figures and rows as shown.
    const Productivity::Summary &summary() const { return m_summary; }
    void refresh();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::function<void(int)> m_navigate;
    UsageStats *m_stats;
    QString m_period = QStringLiteral("week");
    bool m_queued = false;
    Productivity::Summary m_summary;
    QWidget *m_content = nullptr;
};
