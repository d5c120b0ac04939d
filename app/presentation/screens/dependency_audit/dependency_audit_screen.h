#pragma once
// The dependency audit (tool "dep_audit"): pick a local project folder (from the recent
// folders the code editor workspace shares in "local_dev_recents", or browsed), pick one of
// its ecosystems, scan, then filter the rows and copy an upgrade command.
//
// A scan reads the files at once, then fills latest versions (the screen redraws as they
// come, coalesced) and vulnerabilities. The other controls stay usable meanwhile; every step
// of a scan checks after its wait that its folder and ecosystem are still the chosen ones,
// and drops itself (its result never shown under another project) when they are not.
// Nothing is kept but "local_dev_recents"; there is no typed work to lose.
#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/services/dependency_audit/dependency_audit_service.h"
#include "presentation/screens/dependency_audit/dependency_audit_view.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

class DependencyAuditScreen : public QWidget {
    Q_OBJECT
public:
    explicit DependencyAuditScreen(QWidget *parent = nullptr);
    ~DependencyAuditScreen() override;

    // State, for tests and the host.
    const QStringList &projects() const { return m_projects; }
    const QString &project() const { return m_project; }
    std::optional<PkgEcosystem> ecosystem() const { return m_ecosystem; }
    const AuditResult *result() const { return m_result ? &*m_result : nullptr; }
    bool scanning() const { return m_scanning; }
    const QString &errorText() const { return m_error; }
    void pickProject(const QString &folder);
    void pickEcosystem(PkgEcosystem ecosystem);
    void browse();
    void scan();
    // Stops the running scan: no further request, the rows keep what was filled.
    void cancelScan();
    void copyUpgrade();
    void setFilter(DepAuditFilter filter);
    void setHideDev(bool on);
    void setTicked(const QString &name, bool on);
    void toggleExpanded(const QString &name);

protected:
    void changeEvent(QEvent *event) override;

private:
    void loadProjects();
    void toast(const QString &message);
    // The scan with this token is still the current one and its folder and ecosystem are chosen;
    // when not, it is dropped.
    bool scanStillChosen(int token, const QString &folder, PkgEcosystem ecosystem);
    void endScan(int token, const QString &error);
    void scheduleRefresh();
    void refresh();
    void buildHeader(QVBoxLayout *root);
    void fillProjectPicker();
    void fillHeaderChips();
    void fillProgress();
    void fillSummary();
    void fillFilters();
    void fillBody();
    QWidget *row(const DependencyPtr &dep);
    QWidget *vulnTile(const Vulnerability &v);

    DependencyAuditService m_service;
    QStringList m_projects;
    QString m_project;
    QList<PkgEcosystem> m_ecosystems;
    std::optional<PkgEcosystem> m_ecosystem;
    std::optional<AuditResult> m_result;
    bool m_scanning = false;
    int m_scanToken = 0;
    QFuture<void> m_running; // the lookup step of the running scan
    QString m_stage;
    int m_done = 0;
    int m_total = 0;
    QString m_error;
    DepAuditFilter m_filter = DepAuditFilter::all;
    bool m_hideDev = false;
    QSet<QString> m_expanded;
    QSet<QString> m_selected;
    bool m_shownDark = false;

    QComboBox *m_picker = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_scan = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_progress = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_caption = nullptr;
    QVBoxLayout *m_summary = nullptr;
    QLabel *m_errorLine = nullptr;
    QHBoxLayout *m_filters = nullptr;
    QVBoxLayout *m_body = nullptr;
    QTimer *m_refreshTimer = nullptr;
};
