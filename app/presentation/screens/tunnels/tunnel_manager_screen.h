#pragma once
// The reverse tunnel tool (tool id "tunnel"): the saved tunnels of TunnelProvider on the left,
// the selected one's route, state, statistics and request log on the right, with start and
// stop, the tunnel dialog, the recipes sheet and the delete question.
//
// Tunnels belong to the store: leaving the screen neither stops nor pauses one, and coming
// back shows it with its counters and log. While any tunnel runs the screen rebuilds once a
// second (uptime, the count pill, the list's dots); the detail also follows every
// notification of its tunnel.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "domain/models/tunnel_config.h"
#include "presentation/widgets/saved_profile_list.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class ReverseTunnel;
class SshProfileProvider;
class TunnelProvider;
class TunnelLogView;

// The list of saved tunnels on the shared saved-profile list: one card per tunnel with its
// state dot, its label and "localhost:<local> → :<remote>"; no groups, no search.
class TunnelList : public SavedProfileList {
    Q_OBJECT
public:
    static constexpr int kWidth = 268;
    explicit TunnelList(TunnelProvider &store, QWidget *parent = nullptr);
    void setTunnels(QList<TunnelConfig> configs, const QString &selectedId);
    // The colour of a row's dot (tests).
    QColor dotColor(int row) const;

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    bool dropAllowed(int, const QString &) const override { return false; }
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;

private:
    TunnelProvider &m_store;
    QList<TunnelConfig> m_configs;
    QString m_selected;
};

class TunnelManagerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToastWidth = 460;
    explicit TunnelManagerScreen(QWidget *parent = nullptr);
    ~TunnelManagerScreen() override;

    // The configuration shown in detail: the selected id's, else the first; none when empty.
    std::optional<TunnelConfig> selected() const;
    void select(const QString &id);
    // The screen's steps, public for the tests.
    void _edit(std::optional<TunnelConfig> config);
    void _delete(const TunnelConfig &config);
    void _toggle();
    void _showRecipes(const TunnelConfig &config);
    void toast(const QString &message, bool error = false);
    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<SshProfile> _sshProfile(const TunnelConfig &config) const;
    QString _sshLabel(const TunnelConfig &config) const;
    void buildDetail();
    void refreshDetail();
    QWidget *_detailHeader(const TunnelConfig &config, ReverseTunnel *tunnel);
    QWidget *_errorStrip(ReverseTunnel *tunnel);
    QWidget *_stats(ReverseTunnel *tunnel);
    QWidget *_requestLogHeading(ReverseTunnel *tunnel);
    void restyle();

    TunnelProvider &m_store;
    SshProfileProvider &m_profiles;
    std::optional<QString> m_selectedId;
    QTimer m_timer;
    bool m_dark = false;

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_pill = nullptr;
    QPushButton *m_add = nullptr;
    QStackedLayout *m_body = nullptr;
    QWidget *m_empty = nullptr;
    TunnelList *m_list = nullptr;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailTop = nullptr; // header, error strip, stats, heading: rebuilt
    QWidget *m_detailParts = nullptr;
    TunnelLogView *m_log = nullptr;
    QWidget *m_logScroll = nullptr;
    QLabel *m_logEmpty = nullptr;
    QPointer<ReverseTunnel> m_shown;
    QMetaObject::Connection m_shownConnection;
};
