#pragma once
// The Kafka panel of the streaming hub: a cluster reached natively (our own wire client, TLS
// and SASL PLAIN optional) or through a REST proxy (API v2, Basic auth optional), directly or
// through an SSH tunnel; it lists topics, produces one record and reads records. Every outcome
// is one console line; the panel saves nothing.
//
// Connect, refresh, produce and consume run one at a time under the guard (busy, and a failure
// logged as "✖ " + its text); disconnect is always open, and cancels a connect under way. A native connection that ends on its
// own is logged with its reason and leaves the panel disconnected, ready to connect again.
//
// REST: every request has a 15 s limit to connect and finish TLS and a 30 s inactivity limit.
// Through a tunnel the proxy's certificate is checked against the typed host, which the Host
// header names as well. The consumer instance (made by the first consume) is deleted with the
// Basic-auth header on disconnect and when the panel goes, through the tunnel that carried it.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

#include "domain/services/streaming/kafka_native/kafka_native_client.h"
#include "domain/services/streaming/kafka_rest/kafka_rest_client.h"
#include "presentation/screens/streaming_hub/broker_panel.h"
#include "presentation/widgets/unsaved_changes.h"

class FlowLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace StreamingHub {

struct KafkaPanelOptions {
    TunnelMixin::ProfileSource profiles;      // the saved connections unless given
    QList<QSslCertificate> extraCaCertificates; // trusted beside the system roots (native and REST)
    KafkaLimits nativeLimits;
    KafkaRestLimits restLimits;
};

class KafkaPanel : public BrokerPanel, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Options = KafkaPanelOptions;
    static constexpr int kMaxChips = 60;
    static constexpr int kMaxRecords = 50;
    static constexpr int kDefaultPort = 9092;
    inline static const QString kDefaultValue = QStringLiteral(R"({"hello":"world"})");

    explicit KafkaPanel(Options options = {}, QWidget *parent = nullptr);
    ~KafkaPanel() override;
    void dispose() override;

    // ---- the actions (the buttons call them); each ends once its lines are logged ----
    QFuture<void> connectNow();
    QFuture<void> refreshTopics();
    QFuture<void> produce();
    QFuture<void> consume();
    QFuture<void> disconnectNow();
    void setRestMode(bool rest);
    void setTls(bool tls);

    // ---- state ----
    bool restMode() const { return m_restMode; }
    bool isConnected() const { return m_connected; }
    bool isBusy() const { return m_busy; }
    bool tls() const { return m_tls; }
    const QList<KafkaTopic> &topics() const { return m_topics; }
    std::optional<QString> consumerBaseUri() const { return m_consumerBaseUri; }
    QString restBase() const;
    KafkaRestClient::Headers restAuth() const;
    KafkaNativeClient *client() const { return m_client; }
    // The host and port the last connect dialled (a tunnel's loopback end through SSH).
    QPair<QString, int> lastEndpoint() const { return m_lastEndpoint; }

    // ---- the text holders and controls (tests and the look) ----
    QLineEdit *hostCtrl() const { return m_host->edit(); }
    QLineEdit *portCtrl() const { return m_port->edit(); }
    QLineEdit *restUrlCtrl() const { return m_restUrl->edit(); }
    QLineEdit *userCtrl() const { return m_user->edit(); }
    QLineEdit *passCtrl() const { return m_pass->edit(); }
    QLineEdit *topicCtrl() const { return m_topic->edit(); }
    QLineEdit *partitionCtrl() const { return m_partition->edit(); }
    QLineEdit *keyCtrl() const { return m_key->edit(); }
    QLineEdit *valueCtrl() const { return m_value->edit(); }
    QLineEdit *groupCtrl() const { return m_group->edit(); }
    FieldBox *userBox() const { return m_user; }
    QPushButton *connectButton() const { return m_connectBtn; }
    QPushButton *disconnectButton() const { return m_disconnectBtn; }
    QPushButton *refreshButton() const { return m_refreshBtn; }
    QPushButton *produceButton() const { return m_produceBtn; }
    QPushButton *consumeButton() const { return m_consumeBtn; }
    QPushButton *nativeSegment() const { return m_nativeSeg; }
    QPushButton *restSegment() const { return m_restSeg; }
    QPushButton *tlsChip() const { return m_tlsChip; }
    QLabel *topicsLabel() const { return m_topicsLabel; }
    QList<QPushButton *> topicChips() const { return m_chips; }
    Console *console() const { return m_console; }
    QWidget *produceSection() const { return m_produceSection; }
    QWidget *nativeNote() const { return m_note; }

    // ---- unsaved work: a value typed and not produced yet ----
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

signals:
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QFuture<void> guard(std::function<QFuture<void>()> action);
    QFuture<void> connectNative();
    QFuture<void> connectRest();
    QFuture<void> produceRest();
    QFuture<void> produceNative();
    QFuture<void> consumeRest();
    QFuture<void> consumeNative();
    QFuture<KafkaRestReply> rest(const QByteArray &method, const QString &url, KafkaRestClient::Headers headers,
                                 const QByteArray &body = {});
    void adoptClient(KafkaNativeClient *client);
    void dropClient();
    void onClientEnded(const QString &reason);
    void sendConsumerDelete();
    int partitionNumber() const;
    void buildUi();
    void redraw();
    void rebuildChips();

    Options m_options;
    bool m_restMode = false;
    bool m_connected = false;
    bool m_busy = false;
    bool m_tls = false;
    std::optional<QString> m_restBaseOverride;
    QPointer<KafkaNativeClient> m_client;
    QPointer<KafkaNativeClient> m_pendingClient;
    std::optional<QString> m_consumerBaseUri;
    std::optional<KafkaRestClient::Peer> m_restPeer;
    QList<KafkaTopic> m_topics;
    KafkaRestClient *m_rest;
    QPair<QString, int> m_lastEndpoint;
    QString m_producedValue; // the value of the last produce (none typed since then)
    bool m_shownDark = false;

    FieldBox *m_host, *m_port, *m_restUrl, *m_user, *m_pass, *m_topic, *m_partition, *m_key, *m_value, *m_group;
    QLabel *m_dot = nullptr, *m_statusText = nullptr, *m_topicsLabel = nullptr;
    QPushButton *m_nativeSeg = nullptr, *m_restSeg = nullptr, *m_tlsChip = nullptr;
    QPushButton *m_connectBtn = nullptr, *m_disconnectBtn = nullptr, *m_refreshBtn = nullptr;
    QPushButton *m_produceBtn = nullptr, *m_consumeBtn = nullptr;
    QWidget *m_nativeRow = nullptr, *m_restRow = nullptr, *m_note = nullptr, *m_topicsBox = nullptr,
            *m_produceSection = nullptr, *m_groupRow = nullptr;
    FlowLayout *m_chipFlow = nullptr;
    QList<QPushButton *> m_chips;
    Console *m_console = nullptr;
};

} // namespace StreamingHub
