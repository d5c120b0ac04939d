#pragma once
// The load tester's screen state without a widget: the apps, the run settings, the run in
// progress and the last report. The screen owns one through a shared pointer and draws it on
// changed(); tests and the benchmark drive it without a window.
//
// Storage: "load_tester_projects_v1" holds the apps as one compact JSON array, protected by
// SecureStore (steps carry passwords and Authorization headers); a plain stored text still loads
// and is written protected by the next save, and without protection _save fails and writes
// nothing. An unreadable stored value loads as the sample app and is first kept under
// key + "_unreadable_backup", so no save loses it. "load_tester_settings_v1" holds the five run
// settings as plain JSON: they are no secret.
//
// Runs: _runScoped runs the safe scope; a run holds the state (shared ownership) until it ends,
// so the screen may go away during it: screenGone() stops the ticker and the redraws, and the
// run goes on to its normal end. _startRun refuses to start while an earlier (stopped) run still
// has requests in flight, so two runs never share counters.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "domain/services/load_tester/load_test_engine.h"
#include "domain/services/load_tester/load_test_model.h"
#include "domain/services/load_tester/run_report.h"
#include "domain/services/security/stored_list.h"

class LoadTesterScreenState : public QObject,
                              public loadtest::LiveRun,
                              public std::enable_shared_from_this<LoadTesterScreenState> {
    Q_OBJECT
public:
    static constexpr const char *kProjectsKey = "load_tester_projects_v1";
    static constexpr const char *kSettingsKey = "load_tester_settings_v1";

    static std::shared_ptr<LoadTesterScreenState> create();
    ~LoadTesterScreenState() override;

    QList<loadtest::ProjectPtr> _projects;
    int _selected = 0;
    int _iterations = 50;
    int _concurrency = 5;
    int _duration = 30;
    int _rampUp = 0;
    QString _mode = QStringLiteral("count");
    QString _scope = QStringLiteral("app");
    std::optional<QString> _error;
    QString _runLabel;
    std::unique_ptr<QTimer> _ticker;
    std::shared_ptr<const loadtest::RunReport> _report;
    loadtest::TextBuffer _iterCtrl, _concCtrl, _durCtrl, _rampCtrl;

    // The screen is gone: no redraws, no ticker; a run in progress goes on to its end.
    void screenGone();
    bool shown() const { return m_shown; }

    QFuture<void> _load();
    QFuture<void> _loadSettings();
    QFuture<void> _save();
    QFuture<void> _saveSettings();
    void _showError(const QString &message);

    static loadtest::ProjectPtr _defaultProject() { return loadtest::defaultProject(); }
    loadtest::ProjectPtr selectedProject() const { return _projects.value(_selected); }
    void _addProject();
    void _addGroup();
    void _addStep(const loadtest::GroupPtr &group);
    void _deleteProject(int position);

    QString _safeScope() const;
    void _runScoped();
    void _runApp();
    void _runFeature(const loadtest::GroupPtr &group);
    void _runAllApps();
    // False when it did not start: no steps (the error box says so) or a run still winding down.
    bool _startRun(const QList<loadtest::RunEntry> &entries, const QString &label);
    // Stop: the virtual users end before their next step.
    void stop();

    void requestRedraw() override;
    // A fast run completes thousands of requests a second: those of one frame redraw once.
    void progressed() override;
    static constexpr int kFrameMs = 16;

signals:
    void changed();
    // The saved text for the snack bar ("Saved (3 app)").
    void saved(const QString &text);
    void runFinished();

private:
    LoadTesterScreenState();
    void update() {
        if (m_shown) emit changed();
    }

    StoredList<loadtest::ProjectPtr> m_store;
    bool m_shown = true;
    bool m_frameQueued = false;
};
