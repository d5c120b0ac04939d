#include "presentation/providers/pomodoro_provider.h"

#include <QDebug>
#include <QUuid>
#include <algorithm>
#include <chrono>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/iso_date_time.h"
#include "services/focus/focus_controller.h"
#include "services/notifications/desktop_notifier.h"

namespace {

const QString kHistoryKey = QStringLiteral("pomodoro_history");

QString pomodoroNewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The current local time with the microseconds beyond its millisecond.
std::pair<QDateTime, int> pomodoroNow() {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    const qint64 us = since.count();
    return {QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime(), int(us % 1000)};
}

} // namespace

const PomodoroModeInfo &pomodoroModeInfo(PomodoroState s) {
    static const PomodoroModeInfo modes[] = {
        {1500, "Focus Time", "Focus", 0xFFEF4444, "work"},
        {300, "Short Break", "Short", 0xFF10B981, "shortBreak"},
        {900, "Long Break", "Long", 0xFF3B82F6, "longBreak"},
    };
    return modes[int(s)];
}

PomodoroFocusLink PomodoroFocusLink::to(FocusController &c) {
    return {[&c] { return c.refresh(); }, [&c] { return c.selected().isEmpty(); }, [&c] { return c.start(); },
            [&c] { return c.stop(); }};
}

PomodoroProvider::PomodoroProvider() : PomodoroProvider(Options{}) {}

PomodoroProvider::PomodoroProvider(Options options)
    : m_options(std::move(options)), m_store(
                                         {.key = kHistoryKey, .storeName = QStringLiteral("PomodoroProvider")},
                                         [](const PomodoroSession &s) { return s.toJson(); }, &PomodoroSession::fromJson) {
    if (!m_options.focus.start) m_options.focus = PomodoroFocusLink::to(FocusController::instance());
    if (!m_options.notify)
        m_options.notify = [](const QString &id, const QString &title, const QString &body,
                              std::function<void(const QString &)> failed) {
            DesktopNotifier().notify(id, title, body, std::move(failed));
        };
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PomodoroProvider::tick);
}

PomodoroProvider::~PomodoroProvider() = default;

namespace {
void pomodoroNewestFirst(QList<PomodoroSession> &history) {
    std::stable_sort(history.begin(), history.end(), [](const PomodoroSession &a, const PomodoroSession &b) {
        return isoTime::microsSinceEpoch(a.timestamp, a.micros) > isoTime::microsSinceEpoch(b.timestamp, b.micros);
    });
}
} // namespace

QFuture<void> PomodoroProvider::load() {
    auto done = async::startedPromise<void>();
    m_store.load().then(this, [this, done](const StoredListLoad<PomodoroSession> &loaded) {
        // Unreadable: the history stays as it was; the list kept the text under its backup key.
        if (loaded.state == StoredListState::Loaded) {
            m_history = loaded.items;
            pomodoroNewestFirst(m_history);
            notifyListeners();
        }
        done->finish();
    });
    return done->future();
}

QFuture<void> PomodoroProvider::reload() {
    auto done = async::startedPromise<void>();
    m_store.load().then(this, [this, done](const StoredListLoad<PomodoroSession> &loaded) {
        m_history = loaded.state == StoredListState::Loaded ? loaded.items : QList<PomodoroSession>{};
        pomodoroNewestFirst(m_history);
        notifyListeners();
        done->finish();
    });
    return done->future();
}

QString PomodoroProvider::formatSeconds(int seconds) {
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void PomodoroProvider::halt() {
    m_timer.stop();
    m_timerActive = false;
    m_running = false;
}

void PomodoroProvider::start() {
    if (m_running || m_remaining <= 0) return;
    m_running = true;
    if (m_state == PomodoroState::work)
        _notify(QStringLiteral("Pomodoro Started"),
                QStringLiteral("Time to focus! ") + QString::number(m_duration / 60) + QStringLiteral(" minutes on the clock."));
    else
        _notify(QStringLiteral("Break Started"), QStringLiteral("Take a break, you earned it!"));
    m_timerActive = true;
    if (m_options.ownTimer) m_timer.start();
    notifyListeners();
    _syncFocus();
}

void PomodoroProvider::pause() {
    if (!m_running) return;
    halt();
    notifyListeners();
    _syncFocus();
}

void PomodoroProvider::reset() {
    halt();
    m_remaining = m_duration;
    notifyListeners();
    _syncFocus();
}

void PomodoroProvider::changeMode(PomodoroState mode) {
    halt();
    m_state = mode;
    m_duration = m_remaining = pomodoroModeInfo(mode).seconds;
    notifyListeners();
    _syncFocus();
}

void PomodoroProvider::setCustomDuration(int minutes) {
    halt();
    m_duration = m_remaining = minutes * 60;
    notifyListeners(); // no re-sync: a block in place stays until a later one
}

void PomodoroProvider::setBlockDistractions(bool on) {
    m_block = on;
    notifyListeners();
    _syncFocus();
}

QFuture<void> PomodoroProvider::addSession(const PomodoroSession &session) {
    m_history.prepend(session);
    notifyListeners();
    return _saveHistory();
}

QFuture<void> PomodoroProvider::_saveHistory() { return m_store.save(m_history); }

void PomodoroProvider::dispose() {
    halt();
    disconnect(this, &Store::changed, nullptr, nullptr);
}

void PomodoroProvider::tick() {
    if (!m_timerActive) return;
    if (m_remaining > 0) {
        --m_remaining;
        notifyListeners();
        return;
    }
    _handleComplete();
}

void PomodoroProvider::_handleComplete() {
    halt(); // before the first wait: no later tick starts a second completion
    PomodoroSession session;
    session.id = pomodoroNewId();
    if (m_options.clock) {
        session.timestamp = m_options.clock();
    } else {
        const auto [time, micros] = pomodoroNow();
        session.timestamp = time;
        session.micros = micros;
    }
    session.durationSeconds = m_duration;
    session.type = QString::fromLatin1(pomodoroModeInfo(m_state).name);
    addSession(session).then(this, [this] {
        if (m_state == PomodoroState::work)
            _notify(QStringLiteral("Pomodoro Complete!"), QStringLiteral("Great work — time for a break."));
        else
            _notify(QStringLiteral("Break Over"), QStringLiteral("Back to focus."));
        m_remaining = m_duration;
        notifyListeners();
        _syncFocus();
    });
    // A failed write ends the completion here; the list has logged it.
}

void PomodoroProvider::_notify(const QString &title, const QString &body) {
    m_options.notify(pomodoroNewId(), title, body,
                     [](const QString &error) { qDebug().noquote() << QStringLiteral("Pomodoro notification error: ") + error; });
}

void PomodoroProvider::queueFocus(std::function<QFuture<void>()> step) {
    auto done = async::startedPromise<void>();
    // Each step waits for the one before; a step's future never fails (its failure is handled inside).
    QFuture<void> before = m_focusChain.isValid() ? m_focusChain : async::ready();
    m_focusChain = done->future();
    async::ended(before).then(this, [step, done] {
        QFuture<void> ran = step();
        async::ended(ran).then([done] { done->finish(); });
    });
}

QFuture<void> PomodoroProvider::whenFocusSettled() {
    // A future of its own: the chain's carries the next step's continuation.
    auto settled = async::startedPromise<void>();
    queueFocus([settled] {
        settled->finish();
        return async::ready();
    });
    return settled->future();
}

void PomodoroProvider::_syncFocus() {
    const bool wanted = m_running && m_state == PomodoroState::work && m_block;
    if (wanted && !m_focusEngaged) {
        m_focusEngaged = true;
        const int decision = ++m_decision;
        // A failure or an empty selection clears the flag unless a later decision changed it.
        auto disengage = [this, decision] {
            if (decision == m_decision) m_focusEngaged = false;
        };
        queueFocus([this, disengage] {
            auto done = async::startedPromise<void>();
            QFuture<void> refreshed = m_options.focus.refresh();
            async::ended(refreshed).then(this, [this, refreshed, disengage, done] {
                if (refreshed.isCanceled() || async::errorOf(refreshed) || m_options.focus.selectionEmpty()) {
                    disengage();
                    done->finish();
                    return;
                }
                QFuture<void> started = m_options.focus.start();
                async::ended(started).then(this, [this, started, disengage, done] {
                    if (started.isCanceled() || async::errorOf(started))
                        disengage();
                    else
                        m_blockPlaced = true;
                    done->finish();
                });
            });
            return done->future();
        });
    } else if (!wanted && m_focusEngaged) {
        m_focusEngaged = false;
        ++m_decision;
        queueFocus([this] {
            if (!m_blockPlaced) return async::ready(); // the start it follows did not place one
            auto done = async::startedPromise<void>();
            QFuture<void> stopped = m_options.focus.stop();
            async::ended(stopped).then(this, [this, stopped, done] {
                if (!stopped.isCanceled() && !async::errorOf(stopped)) m_blockPlaced = false;
                done->finish();
            });
            return done->future();
        });
    }
}
