#include "domain/services/local_terminal/job_watch.h"

#include <QSet>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "platform/preferences.h"
#include "platform/pseudo_terminal.h"

namespace lterm {

namespace {

const QSet<QString> kNotJobs = {QStringLiteral("zsh"),   QStringLiteral("bash"), QStringLiteral("sh"),
                                QStringLiteral("fish"),  QStringLiteral("dash"), QStringLiteral("ksh"),
                                QStringLiteral("login"), QStringLiteral("ps"),   QStringLiteral("lsof")};

// The pane a job entry belongs to: the pane's serial guards against a replaced pane that kept
// the id.
using JobKey = QPair<quint64, QString>;

} // namespace

QFuture<std::optional<QString>> detectPtyCwd(qint64 pid) { return async::ready(ProcessTableReader::currentFolder(pid)); }

JobWatch::JobWatch(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {
    m_sources.processTable = [] { return QtConcurrent::run([] { return ProcessTableReader::read(); }); };
    m_sources.currentFolder = detectPtyCwd;
    m_sources.now = [] { return QDateTime::currentDateTime(); };
    connect(&m_timer, &QTimer::timeout, this, [this] { pollProcs(); });
}

void JobWatch::setSources(Sources sources) {
    if (sources.processTable) m_sources.processTable = std::move(sources.processTable);
    if (sources.currentFolder) m_sources.currentFolder = std::move(sources.currentFolder);
    if (sources.now) m_sources.now = std::move(sources.now);
}

void JobWatch::start() {
    m_notifyDone = Preferences::instance().getBool(kNotifyDoneKey, true);
    m_timer.start(m_periodMs);
}

void JobWatch::stop() { m_timer.stop(); }

bool JobWatch::mounted() const { return !m_hooks.mounted || m_hooks.mounted(); }

Tab *JobWatch::tabBySerial(quint64 serial) const {
    if (!m_hooks.tabs) return nullptr;
    for (Tab *t : m_hooks.tabs())
        if (t->serial() == serial) return t;
    return nullptr;
}

QFuture<void> JobWatch::pollProcs() {
    if (m_polling || !mounted() || !m_hooks.tabs || m_hooks.tabs().isEmpty()) return async::ready();
    m_polling = true;
    m_pollDone = async::startedPromise<void>();
    QFuture<void> done = m_pollDone->future();
    auto endPoll = [this] {
        m_polling = false;
        if (auto p = std::exchange(m_pollDone, nullptr)) p->finish();
    };
    QFuture<std::optional<ProcessTable>> table;
    try {
        table = m_sources.processTable();
    } catch (...) {
        endPoll();
        return done;
    }
    async::ended(table).then(this, [this, table, endPoll] {
        std::optional<ProcessTable> read;
        try {
            QFuture<std::optional<ProcessTable>> f = table;
            if (!f.isCanceled() && f.resultCount() > 0) read = f.result();
        } catch (...) {
        }
        if (!read || !mounted()) return endPoll();
        ++m_pollTick;
        try {
            finishPoll(*read);
        } catch (...) {
            endPoll();
        }
    });
    return done;
}

void JobWatch::finishPoll(const ProcessTable &table) {
    const QDateTime now = m_sources.now();
    const QList<Tab *> tabs = m_hooks.tabs();
    QList<Ended> ended;
    QSet<JobKey> live;
    for (Tab *tab : tabs) {
        for (Pty *pane : tab->panes()) {
            if (!pane->pty() || pane->isDisposed()) continue;
            const JobKey key{tab->serial(), pane->id()};
            live.insert(key);
            const std::optional<QString> job = foregroundJob(pane->pty()->processId(), table);
            auto prev = m_jobs.find(key);
            if (prev != m_jobs.end() && prev->paneSerial != pane->serial()) {
                m_jobs.erase(prev);
                prev = m_jobs.end();
            }
            if (!job) {
                if (prev != m_jobs.end()) {
                    ended.append({tab->serial(), pane->id(), *prev});
                    m_jobs.erase(prev);
                }
            } else if (prev == m_jobs.end() || prev->name != *job) {
                m_jobs.insert(key, PaneJob{*job, now, pane->serial()});
            }
        }
    }
    for (auto it = m_jobs.begin(); it != m_jobs.end();) it = live.contains(it.key()) ? std::next(it) : m_jobs.erase(it);

    // Titles from jobs; the selected tab without a job may take its active pane's folder.
    bool changed = false;
    Tab *selected = m_hooks.selectedTab ? m_hooks.selectedTab() : nullptr;
    qint64 folderPid = 0;
    for (Tab *tab : tabs) {
        if (tab->customName) continue;
        QString candidate;
        for (Pty *pane : tab->panes()) {
            const auto it = m_jobs.constFind({tab->serial(), pane->id()});
            if (it != m_jobs.cend()) {
                candidate = it->name;
                break;
            }
        }
        if (candidate.isEmpty() && tab == selected && m_pollTick % kFolderEvery == 0) {
            if (Pty *active = activePty(); active && active->pty()) folderPid = active->pty()->processId();
        }
        if (!candidate.isEmpty() && candidate != tab->name) {
            tab->name = candidate;
            changed = true;
        }
    }

    const quint64 selectedSerial = selected ? selected->serial() : 0;
    auto rest = [this, ended, changed, selectedSerial](const std::optional<QString> &folder) {
        bool any = changed;
        if (folder && !folder->isEmpty()) {
            if (Tab *tab = tabBySerial(selectedSerial); tab && !tab->customName) {
                QString name = *folder == QStringLiteral("/") ? *folder : folder->section(QLatin1Char('/'), -1);
                if (name.isEmpty()) name = *folder;
                if (name != tab->name) {
                    tab->name = name;
                    any = true;
                }
            }
        }
        const QDateTime now = m_sources.now();
        for (const Ended &e : ended) {
            const qint64 ms = e.job.started.msecsTo(now);
            if (ms < m_longJobMs) continue;
            Tab *tab = tabBySerial(e.tabSerial);
            if (!tab) continue;
            tab->jobDone = true;
            notifyJobDone(*tab, e.paneId, e.job.name, ms);
            any = true;
        }
        if (any && mounted() && m_hooks.rebuild) m_hooks.rebuild();
        m_polling = false;
        if (auto p = std::exchange(m_pollDone, nullptr)) p->finish();
    };
    if (!folderPid) return rest(std::nullopt);
    const QFuture<std::optional<QString>> folder = m_sources.currentFolder(folderPid);
    async::ended(folder).then(this, [folder, rest] {
        std::optional<QString> value;
        try {
            QFuture<std::optional<QString>> f = folder;
            if (!f.isCanceled() && f.resultCount() > 0) value = f.result();
        } catch (...) {
        }
        try {
            rest(value);
        } catch (...) {
        }
    });
}

std::optional<QString> JobWatch::foregroundJob(qint64 shellPid, const ProcessTable &table) {
    QList<qint64> queue = table.children.value(shellPid);
    for (int taken = 0; !queue.isEmpty() && taken < kMaxWalk; ++taken) {
        const qint64 pid = queue.takeFirst();
        const QString name = table.names.value(pid);
        const QString base = name.section(QLatin1Char('/'), -1);
        if (!base.isEmpty() && !kNotJobs.contains(QString(base).remove(QLatin1Char('-')))) return base;
        queue += table.children.value(pid);
    }
    return std::nullopt;
}

Pty *JobWatch::firstLeafPty(const Tab &tab) {
    const Node *n = tab.root.get();
    while (n && !n->asLeaf()) n = n->asSplit()->first.get();
    return n ? tab.pane(n->asLeaf()->id) : nullptr;
}

Pty *JobWatch::activePty() const {
    Tab *tab = m_hooks.selectedTab ? m_hooks.selectedTab() : nullptr;
    if (!tab) return nullptr;
    Pty *latest = nullptr;
    for (Pty *pane : tab->panes()) {
        if (!pane->focusNode()) continue;
        if (pane->focusNode()->hasFocus()) return pane;
        if (pane->focusNode()->focusStamp() > 0 && (!latest || pane->focusNode()->focusStamp() > latest->focusNode()->focusStamp()))
            latest = pane;
    }
    return latest ? latest : firstLeafPty(*tab);
}

std::optional<PaneJob> JobWatch::jobOf(const Tab &tab, const QString &paneId) const {
    const auto it = m_jobs.constFind({tab.serial(), paneId});
    if (it == m_jobs.cend()) return std::nullopt;
    return *it;
}

QString JobWatch::fmtDur(qint64 durationMs) {
    const qint64 s = qMax<qint64>(0, durationMs / 1000), m = s / 60, h = s / 3600;
    if (h >= 1) return QStringLiteral("%1j %2m").arg(h).arg(m % 60);
    if (m >= 1) return QStringLiteral("%1m %2s").arg(m).arg(s % 60);
    return QStringLiteral("%1s").arg(s);
}

void JobWatch::notifyJobDone(Tab &tab, const QString &paneId, const QString &job, qint64 durationMs) {
    const Pty *pane = tab.pane(paneId);
    const QString label = pane ? pane->label() : QString();
    const QString dot = QStringLiteral(" · ");
    const QString line = job + dot + tab.name + (label.isEmpty() ? QString() : dot + label) + dot + fmtDur(durationMs);
    const QString title = AppStrings::of(QStringLiteral("lterm_job_done"));
    if (m_notifyDone && m_hooks.notify) {
        try {
            const qint64 micros = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
            m_hooks.notify(QStringLiteral("lterm_") + QString::number(micros), title, line);
        } catch (...) {
        }
    }
    toast(QStringLiteral("✅ ") + title + QStringLiteral(" — ") + line);
}

void JobWatch::toast(const QString &text) {
    if (mounted() && m_hooks.toast) m_hooks.toast(text);
}

void JobWatch::toggleNotifyDone() {
    m_notifyDone = !m_notifyDone;
    if (m_hooks.rebuild) m_hooks.rebuild();
    Preferences::instance().setBool(kNotifyDoneKey, m_notifyDone);
}

} // namespace lterm
