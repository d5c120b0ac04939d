#pragma once
// The load tester (tool id "load_test"): the apps in a 210 px rail (a chip bar below 760 px),
// the selected app's page with its variables, the scenario editor, the run settings, the run
// box, the live progress while a run goes and the report of the last run.
//
// It owns a LoadTesterScreenState and redraws from it on changed(), region by region: the rail
// and chips when an app's name, count or selection changed, the group list when its records
// changed (cards keyed by record, never rebuilt on a tick), the run box and the live panel at
// every change (the 400 ms tick and every fifth request).
//
// A run in progress refuses Back (the screen's own and the page stack's Back key) with a short
// notice. Closing the tab disposes the screen; the run then goes on to its end on the state.
// After Stop the screen is idle at once, but Run stays disabled until the stopped run has
// wound down, so two runs never share counters.
//
// Unsaved work: the apps differ from what was loaded or last saved; saving runs _save.
#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "domain/services/load_tester/load_test_model.h"
#include "presentation/widgets/unsaved_changes.h"

class LoadTesterDialogs;
class LoadTesterGroupList;
class LoadTesterNumRow;
class LoadTesterScreenState;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class LoadTesterRailModel;

struct LoadTesterScreenOptions {
    std::shared_ptr<LoadTesterScreenState> state; // a new one when empty
    std::unique_ptr<LoadTesterDialogs> dialogs;   // the card dialogs when empty
    std::function<QDateTime()> clock;             // the live panel's now; the system clock when empty
    std::function<void()> onBack;                 // empty: backRequested()
    bool load = true;                             // start _load and _loadSettings
};

class LoadTesterScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kWideFrom = 760;
    explicit LoadTesterScreen(QWidget *parent = nullptr) : LoadTesterScreen(LoadTesterScreenOptions{}, parent) {}
    explicit LoadTesterScreen(LoadTesterScreenOptions options, QWidget *parent = nullptr);
    ~LoadTesterScreen() override;

    const std::shared_ptr<LoadTesterScreenState> &state() const { return m_state; }
    bool wide() const { return m_wide; }
    // False (with the notice) while a run goes.
    bool goBack();
    QString runButtonText() const;
    LoadTesterGroupList *groupList() const { return m_groups; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void redraw();
    void placeLayout();
    void refreshRail();
    void refreshHeader();
    void refreshSettings();
    void refreshRunBox();
    void refreshLive();
    void refreshTail();
    QString snapshot() const;

    std::shared_ptr<LoadTesterScreenState> m_state;
    std::unique_ptr<LoadTesterDialogs> m_dialogs;
    std::function<QDateTime()> m_clock;
    std::function<void()> m_onBack;
    QString m_saved;
    bool m_baseline = false;
    bool m_wide = true;

    QWidget *m_loading = nullptr, *m_appBar = nullptr, *m_body = nullptr;
    QBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_rail = nullptr, *m_railDivider = nullptr, *m_chipBar = nullptr;
    QLabel *m_railCount = nullptr;
    QListView *m_railList = nullptr;
    LoadTesterRailModel *m_railModel = nullptr;
    QBoxLayout *m_chips = nullptr;
    QString m_railKey;

    QLineEdit *m_name = nullptr;
    QPushButton *m_deleteApp = nullptr;
    QWidget *m_varsBody = nullptr;
    QPlainTextEdit *m_vars = nullptr;
    QLabel *m_varsChevron = nullptr;
    const void *m_boundProject = nullptr;
    LoadTesterGroupList *m_groups = nullptr;
    QPushButton *m_addFeature = nullptr;
    QPushButton *m_modeCount = nullptr, *m_modeDuration = nullptr;
    LoadTesterNumRow *m_iterRow = nullptr, *m_durRow = nullptr, *m_concRow = nullptr, *m_rampRow = nullptr;
    QWidget *m_warning = nullptr;
    QLabel *m_warningText = nullptr;
    QComboBox *m_scope = nullptr;
    QPushButton *m_run = nullptr, *m_stop = nullptr;
    QWidget *m_runSpinner = nullptr;
    QWidget *m_live = nullptr;
    QLabel *m_liveLabel = nullptr, *m_liveProgressText = nullptr;
    QProgressBar *m_liveBar = nullptr;
    QList<QLabel *> m_liveStats;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QVBoxLayout *m_reportHost = nullptr;
    const void *m_shownReport = nullptr;
};

// One number setting: label column, a slider over the bounds in hundredths and a digits-only
// field confirmed by Enter or focus-out. Object names: "<name>Slider", "<name>Field".
class LoadTesterNumRow : public QWidget {
    Q_OBJECT
public:
    LoadTesterNumRow(const QString &name, const QString &label, loadtest::TextBuffer &buffer, int min, int max,
                     std::function<void(int)> changed, QWidget *parent = nullptr);
    // Shows the setting: the field its text, the slider the value clamped to the bounds.
    void show(int value, bool running);
    QLineEdit *field() const { return m_field; }
    class QSlider *slider() const { return m_slider; }
    void confirm();

private:
    void apply(int n);
    int m_min, m_max, m_value = 0;
    std::function<void(int)> m_changed;
    loadtest::TextBuffer &m_buffer;
    class QSlider *m_slider;
    QLineEdit *m_field;
};
