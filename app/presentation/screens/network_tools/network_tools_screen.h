#pragma once
// Network Tools: a TCP ping, a DNS lookup, a port scanner and a TLS certificate check on four
// tabs. Nothing is saved; every result lives as long as the screen. Closing the screen lets
// running work stop at its next check and drops whatever arrives later.
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/network_tools/net_probes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace nettools {

struct PingResult {
    int seq = 0;
    QString host; // as typed, trimmed
    qint64 timeMs = 0;
    bool success = false;
};

struct PortResult {
    int port = 0;
    QString service; // empty when the table lacks the port
};

struct SslResult {
    QString host;
    int port = 0;
    QString subjectCn;
    std::optional<QString> subjectO, subjectC, issuerCn, issuerO;
    QDateTime notBefore, notAfter;
    qint64 daysLeft = 0;
    bool expired = false;
    QString grade;
    QString fingerprint;
};

// Test seams; the defaults are the tools' own values.
struct Options {
    NetProbes::PingOptions ping;
    int pingPauseMs = 500;
    int dnsLimitMs = 15000;
    int portLimitMs = 800;
    int sslLimitMs = 10000;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
};

QString gradeDesc(const QString &grade);
QColor gradeColor(const QString &grade);

} // namespace nettools

class NetworkToolsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NetworkToolsScreen(nettools::Options options = {}, QWidget *parent = nullptr);
    ~NetworkToolsScreen() override;

    // ---- the tools (buttons and Enter call them) ----
    void startPing();
    void setProbeCount(int count);
    void dnsLookup();
    void startScan();
    void requestStop();
    void setPortPreset(const QString &preset); // "common", "top100", "custom"
    void checkSsl();
    // What closing does: work stops at its next check, late results are dropped.
    void dispose();

    // ---- state, for tests ----
    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *pingField() const { return m_pingHost; }
    QLineEdit *dnsField() const { return m_dnsHost; }
    QLineEdit *scanField() const { return m_scanHost; }
    QLineEdit *customRangeField() const { return m_customRange; }
    QLineEdit *sslHostField() const { return m_sslHost; }
    QLineEdit *sslPortField() const { return m_sslPort; }
    QPushButton *pingButton() const { return m_pingButton; }
    QPushButton *dnsButton() const { return m_dnsButton; }
    QPushButton *scanButton() const { return m_scanButton; }
    QPushButton *sslButton() const { return m_sslButton; }
    const QList<nettools::PingResult> &pingResults() const { return m_pingResults; }
    bool pingRunning() const { return m_pingRunning; }
    int probeCount() const { return m_probeCount; }
    QStringList pingRowTexts() const;
    QMap<QString, QString> pingStats() const; // Sent, OK, Fail, Avg
    const QList<QHostAddress> &addresses() const { return m_addresses; }
    bool dnsLooking() const { return m_dnsLooking; }
    QString dnsError() const { return m_dnsError; }
    QString dnsHeading() const;
    QString dnsBodyText() const; // the error or hint shown in place of the list, empty with a list
    const QList<nettools::PortResult> &portResults() const { return m_portResults; }
    bool scanning() const { return m_scanning; }
    int portsChecked() const { return m_portsChecked; }
    int portsInScan() const { return m_portsInScan; }
    QString scanProgressText() const;
    QString portPreset() const { return m_preset; }
    bool sslChecking() const { return m_sslChecking; }
    const std::optional<nettools::SslResult> &sslResult() const { return m_sslResult; }
    QString sslError() const { return m_sslError; }
    QString sslPill() const;                                // the header pill of the result
    QString sslUsedText() const;                            // "42.5% used"
    QStringList sslSectionRows(const QString &title) const; // "label value" rows of a section

signals:
    // After every change of the shown state (tests wait on it).
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void redraw();
    void redrawSoon();
    void redrawPing();
    void redrawDns();
    void redrawScan();
    void redrawScanStrip();
    void redrawScanList();
    void scanProgressSoon();
    void redrawSsl();
    void pingStep(int seq, const QString &host);
    void scanBatch(const QString &host, int from);
    QList<int> presetPorts() const;
    QWidget *topPanel(QVBoxLayout *column);
    QWidget *statChip(const QString &label, const QString &value, const QColor &color);
    QWidget *sslSection(const QString &title, const QList<std::pair<QString, QString>> &rows);
    QWidget *sslRow(const QString &label, const QString &value);
    QWidget *buildSslResult(const nettools::SslResult &r);
    void copyText(const QString &text, const QString &message);

    nettools::Options m_options;
    bool m_disposed = false;
    bool m_redrawQueued = false;
    bool m_scanProgressQueued = false;
    qsizetype m_listedPorts = -1; // open ports the shown list holds; -1: rebuild

    QList<nettools::PingResult> m_pingResults;
    bool m_pingRunning = false;
    int m_probeCount = 4;
    QList<QHostAddress> m_addresses;
    bool m_dnsLooking = false;
    QString m_dnsError;
    bool m_sslChecking = false;
    std::optional<nettools::SslResult> m_sslResult;
    QString m_sslError;
    QList<nettools::PortResult> m_portResults;
    bool m_scanning = false;
    bool m_stopRequested = false;
    int m_portsChecked = 0;
    int m_portsInScan = 0;
    QString m_preset = QStringLiteral("common");
    QList<int> m_scanList;

    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_pingHost = nullptr, *m_dnsHost = nullptr, *m_scanHost = nullptr, *m_customRange = nullptr, *m_sslHost = nullptr,
              *m_sslPort = nullptr;
    QPushButton *m_pingButton = nullptr, *m_dnsButton = nullptr, *m_scanButton = nullptr, *m_sslButton = nullptr;
    QList<QPushButton *> m_countChips, m_presetChips;
    QWidget *m_customRow = nullptr;
    QWidget *m_pingBody = nullptr, *m_dnsBody = nullptr, *m_scanBody = nullptr, *m_sslBody = nullptr;
    QWidget *m_scanStrip = nullptr;
    QLabel *m_scanProgress = nullptr, *m_openPill = nullptr;
    class QProgressBar *m_scanBar = nullptr;
    QLabel *m_title = nullptr;
};
