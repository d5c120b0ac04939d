#pragma once
// The focus tool: blocks the chosen distracting sites through the hosts file. It drives the
// application's FocusController (the pomodoro and the top bar's pop-up drive the same one,
// so a session started elsewhere shows here at once) and the privileged helper that spares
// the administrator prompt.
//
// - Opening: a progress indicator until the first refresh (controller, the hosts file's
//   active domains, the helper's readiness) has finished; then the cards. A refresh sets no
//   busy flag and shows no message; it never fails.
// - One start, stop, helper install or removal at a time: while one runs the refresh, status
//   and helper buttons are disabled. Their failures are shown as the services word them.
// - The selection is the controller's and saved by it; the category and custom controls stay
//   enabled during a session (the change counts at the next start). The duration chips are
//   disabled while a session runs.
// - The custom-domain field holds typed work (UnsavedChanges).
// - Closing the screen leaves a running session and its timer to the controller; nothing
//   that was still waiting shows a message afterwards.
#include <QFuture>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>

#include "presentation/widgets/unsaved_changes.h"

class FocusController;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class FlowLayout;

class FocusModeScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // `controller` defaults to FocusController::instance().
    explicit FocusModeScreen(FocusController *controller = nullptr, QWidget *parent = nullptr);
    ~FocusModeScreen() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    int minutes() const { return m_minutes; }
    // The selected domains that belong to no category, in the selection's order.
    QStringList customDomains() const;

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void redraw();
    QWidget *_statusCard();
    QWidget *_helperCard();
    QWidget *_timerCard();
    QWidget *_category(int index);
    void rebuildCustomChips();
    QFuture<void> _refreshState();
    void _init();
    void _startBlocking();
    void _stopBlocking();
    void _installHelper();
    void _removeHelper();
    void _addCustom();
    void _snack(const QString &text, bool error = false);
    // Runs one busy operation: sets the flag, waits for `op` then a refresh, shows `success`
    // or the failure, clears the flag.
    void runBusy(std::function<QFuture<void>()> op, std::function<QString()> success,
                 std::function<QString(std::exception_ptr)> failure);

    FocusController &m_controller;
    bool m_loading = true;
    bool m_busy = false;
    bool m_helperReady = false;
    QStringList m_activeDomains;
    int m_minutes = 0;
    bool m_shownDark = false;

    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QLineEdit *m_domainInput = nullptr;
    QWidget *m_customChips = nullptr;
    FlowLayout *m_customFlow = nullptr;
};
