#include "domain/services/load_tester/load_test_engine.h"

#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <sys/resource.h>

#include "core/utils/json.h"

namespace loadtest {

namespace {
const QByteArray &sentMethod(const QString &method) {
    static const QByteArray post("POST"), put("PUT"), patch("PATCH"), del("DELETE"), head("HEAD"), get("GET");
    if (method == QLatin1String("POST")) return post;
    if (method == QLatin1String("PUT")) return put;
    if (method == QLatin1String("PATCH")) return patch;
    if (method == QLatin1String("DELETE")) return del;
    if (method == QLatin1String("HEAD")) return head;
    return get;
}

QByteArray encodeBody(const QString &body, const QString &contentType) {
    for (const QString &param : contentType.split(QLatin1Char(';')).mid(1)) {
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq < 0 || param.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0) continue;
        QString name = param.mid(eq + 1).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) name = name.mid(1, name.size() - 2);
        QStringEncoder encoder(name.toLatin1().constData());
        if (encoder.isValid()) return encoder.encode(body);
    }
    return body.toUtf8();
}
} // namespace

void LiveRun::markStart() {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const qint64 us = now.time_since_epoch().count();
    _startedAt = QDateTime::fromMSecsSinceEpoch(us / 1000);
    _startedMicros = int(us % 1000);
    m_sinceStart.start();
}

void LiveRun::_recordTimeline(int latencyMs) {
    if (!_startedAt || _timeline.size() >= kTimelineLimit) return;
    _timeline.append({m_sinceStart.elapsed(), latencyMs});
}

QList<EndpointReport> endpointsOf(const QList<ProjectPtr> &projects) {
    QList<EndpointReport> out;
    for (const auto &p : projects)
        for (const auto &g : p->groups)
            for (const auto &s : g->steps) {
                if (s->ok + s->networkFail + s->assertFail <= 0) continue;
                const QString app = p->name.text().isEmpty() ? QStringLiteral("App") : p->name.text();
                const QString name = s->name.text().isEmpty() ? QStringLiteral("Request") : s->name.text();
                out.append(EndpointReport(app, g->name.text(), name, s->method, s->latencies, s->ok, s->networkFail, s->assertFail,
                                          s->statusCodes));
            }
    return out;
}

StepRequest buildRequest(const Step &step, const VarMap &vars) {
    StepRequest out;
    const QString urlText = sub(step.url.text().trimmed(), vars);
    const QUrl url(urlText);
    if (!url.isValid() || url.scheme().isEmpty()) {
        out.unusableUrl = true;
        return out;
    }
    HeaderList headers = parseHeaders(step.headers.text(), vars);
    const QString body = sub(step.body.text(), vars);
    const bool blank = body.trimmed().isEmpty();
    QString contentType;
    bool typed = false;
    for (const auto &[name, value] : headers)
        if (name.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
            typed = true;
            contentType = value;
        }
    if (!blank && !typed) headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    out.request.method = sentMethod(step.method);
    out.request.url = url.toEncoded();
    for (const auto &[name, value] : headers) {
        if (!headerIsSendable(name, value)) out.refused = true;
        out.request.headers.append({name.toUtf8(), value.toUtf8()});
    }
    const QByteArray &m = out.request.method;
    if ((m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE") && !blank) out.request.body = encodeBody(body, contentType);
    return out;
}

EntryRun::EntryRun(std::shared_ptr<LiveRun> live, RunEntry entry, RunSettings settings)
    : m_live(std::move(live)), m_entry(std::move(entry)), m_settings(std::move(settings)) {}

EntryRun::~EntryRun() = default;

void EntryRun::start() {
    const bool duration = m_settings.durationMode();
    // A stored iteration count below 1 runs as 1.
    m_settings.iterations = std::max(1, m_settings.iterations);
    m_deadline = QDateTime::currentDateTimeUtc().addSecs(std::clamp(m_settings.duration, 1, 86400));
    const int n = duration ? std::clamp(m_settings.concurrency, 1, 100000) : std::clamp(m_settings.concurrency, 1, m_settings.iterations);
    HttpClient::Options options = HttpClient::runDefaults();
    options.maxConnections = n;
    m_client = new HttpClient(options, this);
    m_users.resize(size_t(n));
    m_active = n;
    for (int i = 0; i < n; ++i) {
        User &u = m_users[size_t(i)];
        u.index = i;
        const int offset = rampUpOffsetMs(m_settings.rampUp, i, n);
        if (offset > 0)
            QTimer::singleShot(offset, this, [this, &u] { beginPass(u); });
        else
            beginPass(u);
    }
}

void EntryRun::beginPass(User &u) {
    if (!m_live->_running) return endUser();
    if (m_settings.durationMode()) {
        if (QDateTime::currentDateTimeUtc() > m_deadline) return endUser();
    } else {
        if (m_passesBegun >= m_settings.iterations) return endUser();
        ++m_passesBegun;
    }
    u.vars = m_entry.vars;
    u.group = 0;
    u.step = 0;
    u.sentThisPass = false;
    nextStep(u);
}

void EntryRun::nextStep(User &u) {
    for (;;) {
        while (u.group < m_entry.groups.size() && u.step >= m_entry.groups[u.group]->steps.size()) {
            ++u.group;
            u.step = 0;
        }
        if (u.group >= m_entry.groups.size()) {
            // A pass that sent nothing gives the event loop a turn, so Stop and the screen respond.
            if (u.sentThisPass)
                beginPass(u);
            else
                QTimer::singleShot(0, this, [this, &u] { beginPass(u); });
            return;
        }
        if (!m_live->_running) return endUser();
        const StepPtr step = m_entry.groups[u.group]->steps[u.step];
        ++u.step;
        StepRequest built = buildRequest(*step, u.vars);
        if (built.unusableUrl) {
            ++step->networkFail;
            addStatus(step->statusCodes, 0);
            continue;
        }
        u.sentThisPass = true;
        if (built.refused) {
            answered(u, step, HttpResult{.error = QStringLiteral("a header holds a line break")}, 0);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        m_client->send(built.request, [this, &u, step, clock](HttpResult r) { answered(u, step, r, clock.elapsed()); });
        return;
    }
}

void EntryRun::answered(User &u, const StepPtr &step, const HttpResult &result, qint64 latencyMs) {
    const int latency = int(latencyMs);
    step->latencies.append(latency);
    if (result.received) {
        addStatus(step->statusCodes, result.status);
        const QString contains = step->contains.text().trimmed();
        const bool extracting = !step->extract.text().trimmed().isEmpty();
        QString text;
        if (!contains.isEmpty() || extracting) text = bodyText(result.body, result.contentType);
        const bool passed = statusOk(result.status, step->expectStatus.text()) && (contains.isEmpty() || text.contains(contains));
        if (passed)
            ++step->ok;
        else
            ++step->assertFail;
        m_live->_recordTimeline(latency);
        if (extracting) extractInto(u.vars, step->extract.text(), text);
    } else {
        ++step->networkFail;
        addStatus(step->statusCodes, 0);
        m_live->_recordTimeline(latency);
    }
    ++m_live->_done;
    if (m_live->_done % 5 == 0) m_live->progressed();
    // On a later turn when the answer came at once (a refused header): no recursion per pass.
    if (latencyMs == 0 && !result.received)
        QTimer::singleShot(0, this, [this, &u] { nextStep(u); });
    else
        nextStep(u);
}

void EntryRun::endUser() {
    if (--m_active > 0) return;
    // Closed on a later turn: the last user may end inside the client's own callback.
    QTimer::singleShot(0, this, [this] {
        if (m_client) m_client->close();
        emit finished();
        deleteLater();
    });
}

Run::Run(std::shared_ptr<LiveRun> live, QList<RunEntry> entries, RunSettings settings, QString label, Projects projects)
    : m_live(std::move(live)), m_entries(std::move(entries)), m_settings(std::move(settings)), m_label(std::move(label)),
      m_projects(std::move(projects)) {}

void Run::start() {
    raiseOpenFileLimit();
    m_live->_windingDown = true;
    m_clock.start();
    nextEntry();
}

void Run::nextEntry() {
    if (m_next >= m_entries.size() || !m_live->_running) {
        const qint64 durationMs = m_clock.elapsed();
        const QDateTime started = m_live->_startedAt.value_or(QDateTime::currentDateTime());
        auto report = std::make_shared<const RunReport>(m_label, started.toLocalTime(), m_live->_startedAt ? m_live->_startedMicros : 0,
                                                        durationMs, m_settings.durationMode() ? m_settings.duration : m_settings.iterations,
                                                        m_settings.concurrency, m_settings.rampUp, m_settings.mode,
                                                        endpointsOf(m_projects()), m_live->_timeline);
        m_live->_windingDown = false;
        emit finished(report);
        deleteLater();
        return;
    }
    auto *entry = new EntryRun(m_live, m_entries[m_next++], m_settings);
    connect(entry, &EntryRun::finished, this, &Run::nextEntry);
    entry->start();
}

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace loadtest
