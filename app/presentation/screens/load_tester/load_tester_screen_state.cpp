#include "presentation/screens/load_tester/load_tester_screen_state.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"

using namespace loadtest;

namespace {
StoredListOptions projectStoreOptions() {
    return {.key = QString::fromLatin1(LoadTesterScreenState::kProjectsKey), .storeName = QStringLiteral("LoadTester"), .protect = true};
}

QString saveFailureText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SecureStoreException &) {
        return AppStrings::of(QStringLiteral("loadtest_apps_not_protected"));
    } catch (...) {
        return displayMessage(error);
    }
}
} // namespace

LoadTesterScreenState::LoadTesterScreenState()
    : _iterCtrl(QString::number(_iterations)), _concCtrl(QString::number(_concurrency)), _durCtrl(QString::number(_duration)),
      _rampCtrl(QString::number(_rampUp)), m_store(projectStoreOptions(), [](const ProjectPtr &p) { return p->toJson(); },
                                                    [](const Json &j) { return Project::fromJson(j); }) {}

LoadTesterScreenState::~LoadTesterScreenState() = default;

std::shared_ptr<LoadTesterScreenState> LoadTesterScreenState::create() {
    return std::shared_ptr<LoadTesterScreenState>(new LoadTesterScreenState());
}

void LoadTesterScreenState::screenGone() {
    m_shown = false;
    _ticker.reset();
}

void LoadTesterScreenState::requestRedraw() { update(); }

void LoadTesterScreenState::progressed() {
    if (!m_shown || m_frameQueued) return;
    m_frameQueued = true;
    QTimer::singleShot(kFrameMs, this, [this] {
        m_frameQueued = false;
        update();
    });
}

void LoadTesterScreenState::_showError(const QString &message) {
    _error = message;
    update();
}

QFuture<void> LoadTesterScreenState::_load() {
    auto self = shared_from_this();
    return m_store.load().then(this, [self](const StoredListLoad<ProjectPtr> &r) {
        if (r.state == StoredListState::Loaded && !r.items.isEmpty())
            self->_projects = r.items;
        else
            self->_projects = {_defaultProject()};
        self->_selected = 0;
        self->update();
    });
}

QFuture<void> LoadTesterScreenState::_loadSettings() {
    const auto text = Preferences::instance().getString(QString::fromLatin1(kSettingsKey));
    if (text) {
        const Json j = Json::parse(text->toStdString(), nullptr, false);
        // Values applied before a failure stay; no range is enforced here.
        try {
            if (!j.is_object()) throw AppException(QStringLiteral("not an object"));
            const auto number = [&](const char *key, int &field) {
                const auto it = j.find(key);
                if (it == j.end() || it->is_null()) return;
                if (!it->is_number()) throw AppException(QStringLiteral("not a number"));
                const double v = it->get<double>();
                field = int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
            };
            number("iterations", _iterations);
            number("concurrency", _concurrency);
            number("duration", _duration);
            number("rampUp", _rampUp);
            const auto mode = j.find("mode");
            if (mode != j.end() && !mode->is_null())
                _mode = mode->is_string() ? QString::fromStdString(mode->get<std::string>()) : QString::fromStdString(mode->dump());
        } catch (const std::exception &) {
        }
        _iterCtrl.setText(QString::number(_iterations));
        _concCtrl.setText(QString::number(_concurrency));
        _durCtrl.setText(QString::number(_duration));
        _rampCtrl.setText(QString::number(_rampUp));
        update();
    }
    return async::ready();
}

QFuture<void> LoadTesterScreenState::_save() {
    auto self = shared_from_this();
    const int count = int(_projects.size());
    const QFuture<void> written = m_store.save(_projects);
    return async::ended(written).then(this, [self, written, count] {
        if (const auto error = async::errorOf(written)) {
            self->_showError(AppStrings::of(QStringLiteral("loadtest_save_failed")) + QStringLiteral(": ") + saveFailureText(error));
            return;
        }
        // The word stays singular for any number.
        if (self->m_shown) emit self->saved(AppStrings::of(QStringLiteral("loadtest_saved")) + QStringLiteral(" (%1 app)").arg(count));
    });
}

QFuture<void> LoadTesterScreenState::_saveSettings() {
    Json j = Json::object();
    j["iterations"] = _iterations;
    j["concurrency"] = _concurrency;
    j["duration"] = _duration;
    j["rampUp"] = _rampUp;
    j["mode"] = _mode;
    Preferences::instance().setString(QString::fromLatin1(kSettingsKey), QString::fromStdString(j.dump()));
    return async::ready();
}

void LoadTesterScreenState::_addProject() {
    _projects << std::make_shared<Project>(QStringLiteral("App %1").arg(_projects.size() + 1));
    _selected = int(_projects.size()) - 1;
    update();
}

void LoadTesterScreenState::_addGroup() {
    const ProjectPtr p = selectedProject();
    if (!p) return;
    p->groups << std::make_shared<Group>(QStringLiteral("Group %1").arg(p->groups.size() + 1));
    update();
}

void LoadTesterScreenState::_addStep(const GroupPtr &group) {
    if (!group) return;
    group->expanded = true;
    auto step = std::make_shared<Step>(QStringLiteral("Step %1").arg(group->steps.size() + 1));
    step->expanded = true;
    group->steps << step;
    update();
}

void LoadTesterScreenState::_deleteProject(int position) {
    if (_projects.size() <= 1 || position < 0 || position >= _projects.size()) return;
    _projects.removeAt(position);
    if (_selected >= _projects.size()) _selected = int(_projects.size()) - 1;
    update();
}

QString LoadTesterScreenState::_safeScope() const {
    const ProjectPtr p = selectedProject();
    return safeScope(_scope, p ? int(p->groups.size()) : 0);
}

void LoadTesterScreenState::_runScoped() {
    const QString scope = _safeScope();
    if (scope == QLatin1String("all")) return _runAllApps();
    if (scope.startsWith(QLatin1String("feature:"))) return _runFeature(selectedProject()->groups[scope.mid(8).toInt()]);
    _runApp();
}

void LoadTesterScreenState::_runApp() {
    const ProjectPtr p = selectedProject();
    if (!p) return;
    _startRun({RunEntry{p->groups, parseVars(p->vars.text())}}, AppStrings::of(QStringLiteral("loadtest_app_prefix")) + QStringLiteral(": ") + p->name.text());
}

void LoadTesterScreenState::_runFeature(const GroupPtr &group) {
    const ProjectPtr p = selectedProject();
    if (!p || !group) return;
    _startRun({RunEntry{{group}, parseVars(p->vars.text())}},
              AppStrings::of(QStringLiteral("loadtest_feature_prefix")) + QStringLiteral(": ") + group->name.text());
}

void LoadTesterScreenState::_runAllApps() {
    QList<RunEntry> entries;
    for (const auto &p : _projects) entries << RunEntry{p->groups, parseVars(p->vars.text())};
    _startRun(entries, AppStrings::of(QStringLiteral("loadtest_all_apps")) + QStringLiteral(" (%1)").arg(_projects.size()));
}

bool LoadTesterScreenState::_startRun(const QList<RunEntry> &entries, const QString &label) {
    if (_running || _windingDown) return false;
    qint64 steps = 0;
    for (const auto &e : entries)
        for (const auto &g : e.groups) steps += g->steps.size();
    if (steps == 0) {
        _showError(AppStrings::of(QStringLiteral("loadtest_no_step_to_run")));
        return false;
    }
    for (const auto &p : _projects)
        for (const auto &g : p->groups)
            for (const auto &s : g->steps) s->resetResults();
    _timeline.clear();
    markStart();

    const RunSettings settings{_iterations, _concurrency, _duration, _rampUp, _mode};
    _running = true;
    _error.reset();
    _done = 0;
    _report.reset();
    _runLabel = label;
    _total = settings.durationMode() ? 1 : int(std::clamp<qint64>(qint64(_iterations) * steps, 1, qint64(1) << 30));
    update();
    (void)_saveSettings();

    if (m_shown) {
        _ticker = std::make_unique<QTimer>();
        _ticker->setInterval(400);
        connect(_ticker.get(), &QTimer::timeout, this, [this] {
            if (_running) update();
        });
        _ticker->start();
    }
    auto self = shared_from_this();
    // The run keeps the state, and through it every record it reads, until it ends.
    auto *run = new Run(std::shared_ptr<LiveRun>(self, static_cast<LiveRun *>(this)), entries, settings, label,
                        [self] { return self->_projects; });
    connect(run, &Run::finished, this, [self](std::shared_ptr<const RunReport> report) {
        self->_ticker.reset();
        self->_running = false;
        self->_report = std::move(report);
        self->update();
        emit self->runFinished();
    });
    run->start();
    return true;
}

void LoadTesterScreenState::stop() {
    _running = false;
    update();
}
