#include "services/focus/focus_controller.h"

#include <QTimer>

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kDomainsKey = QStringLiteral("focus_selected_domains");
const QStringList kDefaultDomains = {
    QStringLiteral("youtube.com"), QStringLiteral("facebook.com"), QStringLiteral("instagram.com"), QStringLiteral("twitter.com"),
    QStringLiteral("x.com"),       QStringLiteral("tiktok.com"),   QStringLiteral("reddit.com"),    QStringLiteral("netflix.com"),
    QStringLiteral("twitch.tv"),   QStringLiteral("9gag.com"),     QStringLiteral("pinterest.com"), QStringLiteral("tumblr.com"),
    QStringLiteral("discord.com")};
} // namespace

FocusController &FocusController::instance() {
    static FocusController *controller = new FocusController(unavailableBackend());
    return *controller;
}

FocusController::Backend FocusController::unavailableBackend() {
    Backend b;
    b.isBlocking = [] { return async::ready(false); };
    b.apply = [](const QStringList &) {
        return async::failed(
            HostBlockerException(QStringLiteral("Gagal menulis /etc/hosts: pemblokir situs belum terpasang di aplikasi ini.")));
    };
    b.remove = [] { return async::ready(); };
    return b;
}

FocusController::FocusController(Backend backend, QObject *parent) : QObject(parent), m_backend(std::move(backend)) {
    m_ticker = new QTimer(this);
    m_ticker->setInterval(1000);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        if (m_endTime && QDateTime::currentDateTimeUtc() >= *m_endTime) {
            m_ticker->stop();
            stop();
            return;
        }
        Q_EMIT changed();
    });
}

FocusController::~FocusController() = default;

void FocusController::setSelectedDomains(QStringList domains) {
    m_domains = std::move(domains);
    m_domainsLoaded = true;
    Q_EMIT changed();
}

QString FocusController::formatRemaining(qint64 seconds) {
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FocusController::remainingLabel() const {
    if (!m_endTime) return {};
    // Round up so a fresh 25-minute session reads 25:00 rather than 24:59.
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(*m_endTime);
    return formatRemaining(ms <= 0 ? 0 : (ms + 999) / 1000);
}

QFuture<void> FocusController::refresh() {
    if (!m_domainsLoaded) {
        m_domainsLoaded = true;
        const QStringList saved = Preferences::instance().getStringList(kDomainsKey).value_or(QStringList());
        m_domains = saved.isEmpty() ? kDefaultDomains : saved;
    }
    return m_backend.isBlocking().then(this, [this](bool blocking) {
        m_active = blocking;
        if (!blocking) cancelCountdown();
        Q_EMIT changed();
    });
}

QFuture<void> FocusController::start(int minutes) {
    if (m_domains.isEmpty()) return async::failed(HostBlockerException(QStringLiteral("Tidak ada domain untuk diblokir.")));
    return m_backend.apply(m_domains).then(this, [this, minutes] {
        m_active = true;
        cancelCountdown();
        if (minutes >= 1) startCountdown(minutes);
        Q_EMIT changed();
    });
}

QFuture<void> FocusController::stop() {
    return m_backend.remove().then(this, [this] {
        cancelCountdown();
        m_active = false;
        Q_EMIT changed();
    });
}

void FocusController::startCountdown(int minutes) {
    m_endTime = QDateTime::currentDateTimeUtc().addSecs(qint64(minutes) * 60);
    m_ticker->start();
}

void FocusController::cancelCountdown() {
    m_ticker->stop();
    m_endTime.reset();
}
