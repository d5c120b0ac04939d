#include "services/focus/focus_controller.h"

#include <QTimer>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "platform/preferences.h"
#include "services/focus/focus_categories.h"

namespace {
const QString kDomainsKey = QStringLiteral("focus_selected_domains");
} // namespace

const QStringList &FocusController::defaultDomains() {
    // The first two categories: video and streaming, then social networks.
    static const QStringList domains = focusCategories().at(0).domains + focusCategories().at(1).domains;
    return domains;
}

FocusController &FocusController::instance() {
    static FocusController *controller = new FocusController();
    return *controller;
}

FocusController::Backend FocusController::hostsBackend() {
    Backend b;
    b.isBlocking = [] { return async::ready(HostBlockerService::isBlocking()); };
    b.apply = [](const QStringList &domains) { return HostBlockerService::applyBlock(domains); };
    b.remove = [] { return HostBlockerService::clearBlock(); };
    return b;
}

FocusController::FocusController() : m_blocker(hostsBackend()), m_clock([] { return QDateTime::currentDateTimeUtc(); }) {
    makeCountdown();
}

FocusController::FocusController(Preferences &preferences, Backend blocker, Clock clock, QObject *parent)
    : QObject(parent), m_preferences(&preferences), m_blocker(std::move(blocker)), m_clock(std::move(clock)) {
    makeCountdown();
}

void FocusController::makeCountdown() {
    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &FocusController::tick);
}

FocusController::~FocusController() = default;

Preferences &FocusController::preferences() const { return m_preferences ? *m_preferences : Preferences::instance(); }

bool FocusController::countdownRunning() const { return m_countdown->isActive(); }

std::optional<std::chrono::milliseconds> FocusController::remaining() const {
    if (!m_endsAt) return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(0, m_clock().msecsTo(*m_endsAt)));
}

QString FocusController::formatRemaining(qint64 seconds) {
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FocusController::remainingLabel() const {
    const auto left = remaining();
    if (!left) return {};
    return formatRemaining(left->count() / 1000);
}

void FocusController::loadOnce() {
    if (m_loaded) return;
    const QStringList saved = preferences().getStringList(kDomainsKey).value_or(QStringList());
    m_selected.clear();
    for (const QString &d : saved.isEmpty() ? defaultDomains() : saved)
        if (!m_selected.contains(d)) m_selected << d;
    m_loaded = true;
}

QFuture<void> FocusController::refresh() {
    loadOnce();
    return m_blocker.isBlocking().then(this, [this](bool blocking) {
        m_active = blocking;
        Q_EMIT changed();
    });
}

QFuture<void> FocusController::start(int minutes) {
    return m_blocker.apply(m_selected).then(this, [this, minutes] {
        m_active = true;
        cancelCountdown();
        if (minutes >= 1) {
            m_endsAt = m_clock().addSecs(qint64(minutes) * 60);
            m_countdown->start();
        }
        m_lastError.clear();
        Q_EMIT changed();
    });
}

QFuture<void> FocusController::stop() {
    return m_blocker.remove().then(this, [this] {
        cancelCountdown();
        m_active = false;
        m_lastError.clear();
        Q_EMIT changed();
    });
}

void FocusController::tick() {
    if (!m_endsAt) {
        m_countdown->stop();
        return;
    }
    if (m_clock() > *m_endsAt) {
        m_countdown->stop();
        // Nobody waits on this stop: its failure is kept for the pop-up to show.
        stop().onFailed(this, [this](const std::exception &e) {
            m_lastError = displayMessage(e);
            wfLog("FocusController") << "the session's end could not lift the block:" << m_lastError;
            Q_EMIT changed();
        });
        return;
    }
    Q_EMIT changed();
}

void FocusController::cancelCountdown() {
    m_countdown->stop();
    m_endsAt.reset();
}

void FocusController::_persist() { preferences().setStringList(kDomainsKey, m_selected); }

void FocusController::selectionChanged() {
    _persist();
    Q_EMIT changed();
}

void FocusController::toggle(const QString &domain) {
    loadOnce();
    if (!m_selected.removeOne(domain)) m_selected << domain;
    selectionChanged();
}

void FocusController::toggleAll(const QStringList &domains, bool select) {
    loadOnce();
    for (const QString &d : domains) {
        if (!select)
            m_selected.removeAll(d);
        else if (!m_selected.contains(d))
            m_selected << d;
    }
    selectionChanged();
}

void FocusController::addCustom(const QString &text) {
    const QString domain = text.trimmed().toLower();
    if (domain.isEmpty()) return;
    loadOnce();
    if (!m_selected.contains(domain)) m_selected << domain;
    selectionChanged();
}

void FocusController::setSelectedDomains(const QStringList &domains) {
    m_loaded = true; // the first refresh keeps this selection
    m_selected.clear();
    for (const QString &d : domains)
        if (!m_selected.contains(d)) m_selected << d;
    selectionChanged();
}
