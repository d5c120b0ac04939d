#pragma once
// The load test run engine: the virtual users of a run entry and the run over its entries,
// on the UI event loop. A virtual user is a small state machine (no thread, no coroutine): it
// waits its ramp-up offset, then makes passes over the entry's steps, one request in flight at a
// time, until the run stops, the count of passes begun reaches the iterations (count mode) or
// the deadline has passed (duration mode, looked at between passes only).
//
// Counting, per step: a URL that does not parse or has no scheme is a network failure with
// status 0 and nothing else (no latency, no timeline point, no _done). A failed send (refused,
// reset, TLS, unsupported scheme, a header holding a line break, the 30 s limit) is a network
// failure with status 0 and its latency. A response failing the status or contains check is an
// assertion failure with its real status. Every request that was attempted adds 1 to _done.
//
// Lifetime: the engine holds the LiveRun and the records it reads in shared pointers, so the
// screen (and its state's owner) may go away mid-run; the run goes on to its normal end.
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/load_tester/load_test_http_client.h"
#include "domain/services/load_tester/load_test_model.h"
#include "domain/services/load_tester/load_test_rules.h"
#include "domain/services/load_tester/run_report.h"

namespace loadtest {

struct RunSettings {
    int iterations = 50;
    int concurrency = 5;
    int duration = 30; // seconds
    int rampUp = 0;    // seconds
    QString mode = QStringLiteral("count");
    bool durationMode() const { return mode == QLatin1String("duration"); }
};

// The groups of one app a run sends, with that app's variables parsed once at the start.
struct RunEntry {
    QList<GroupPtr> groups;
    VarMap vars;
};

// The fields of a run in progress that the engine writes and the screen reads.
class LiveRun {
public:
    virtual ~LiveRun() = default;
    static constexpr int kTimelineLimit = 60000;

    bool _running = false;
    int _done = 0;
    int _total = 1;
    QList<TimePoint> _timeline;
    std::optional<QDateTime> _startedAt;
    int _startedMicros = 0; // within _startedAt's millisecond
    // A run (possibly stopped) still has requests in flight: no new run may start.
    bool _windingDown = false;

    // Sets _startedAt (with its microseconds) to now.
    void markStart();
    void _recordTimeline(int latencyMs);
    // A redraw of what shows the run; the screen state redraws when shown.
    virtual void requestRedraw() {}
    // Every fifth completed request: a redraw, which the screen state folds into one a frame.
    virtual void progressed() { requestRedraw(); }

private:
    QElapsedTimer m_sinceStart;
};

// The endpoints of a report: every step of every app, in order, that counted a request.
QList<EndpointReport> endpointsOf(const QList<ProjectPtr> &projects);

// The request a step's current texts make in one pass: the URL trimmed with placeholders
// replaced, the method by the table (any other text is GET), headers with a JSON Content-Type
// added for a non-blank body (whatever the method), the body only for the methods that send one,
// encoded by the Content-Type's charset.
struct StepRequest {
    bool unusableUrl = false; // counted without a latency
    bool refused = false;     // a header holding a line break: a network failure, nothing sent
    HttpRequest request;
};
StepRequest buildRequest(const Step &step, const VarMap &vars);

// Runs the virtual users of one entry; finished() once every user has ended and the entry's
// client is closed. Deletes itself after finished().
class EntryRun : public QObject {
    Q_OBJECT
public:
    EntryRun(std::shared_ptr<LiveRun> live, RunEntry entry, RunSettings settings);
    ~EntryRun() override;
    void start();

signals:
    void finished();

private:
    struct User {
        int index = 0;
        VarMap vars;
        int group = 0;
        int step = 0;
        bool sentThisPass = false;
    };
    void beginPass(User &u);
    void nextStep(User &u);
    void answered(User &u, const StepPtr &step, const HttpResult &result, qint64 latencyMs);
    void endUser();

    std::shared_ptr<LiveRun> m_live;
    RunEntry m_entry;
    RunSettings m_settings;
    HttpClient *m_client = nullptr;
    std::vector<User> m_users;
    int m_active = 0;
    qint64 m_passesBegun = 0;
    QDateTime m_deadline;
};

// A whole run: the entries one after another, then the report. Deletes itself after done.
class Run : public QObject {
    Q_OBJECT
public:
    using Projects = std::function<QList<ProjectPtr>()>;
    Run(std::shared_ptr<LiveRun> live, QList<RunEntry> entries, RunSettings settings, QString label, Projects projects);
    void start();

signals:
    void finished(std::shared_ptr<const loadtest::RunReport> report);

private:
    void nextEntry();

    std::shared_ptr<LiveRun> m_live;
    QList<RunEntry> m_entries;
    RunSettings m_settings;
    QString m_label;
    Projects m_projects;
    QElapsedTimer m_clock;
    int m_next = 0;
};

// The process may open as many files as its hard limit allows: each virtual user holds a socket.
void raiseOpenFileLimit();

} // namespace loadtest
