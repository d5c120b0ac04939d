#pragma once
// The container monitor, the Docker manager's second tab: the engine check (Engine API first,
// else `docker info`), the container list through the way that check chose, filter chips,
// the four actions with their confirmation, and one log follower (`docker logs -f`) in a
// side panel. All its state lives while the tab is shown; leaving the tab deletes it, and
// deleting it kills the log follower.
//
// Every asynchronous step continues on the tab as its context, so a result that arrives
// after the tab went is dropped.
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "domain/services/docker/docker_answers.h"

class DockerProcess;
class QVBoxLayout;
class QPlainTextEdit;

// A 10-pixel filled circle, the log panel's window dots.
class _MacDot : public QWidget {
public:
    explicit _MacDot(const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

class _MonitorTab : public QWidget {
    Q_OBJECT
public:
    _MonitorTab(const QColor &accent, bool isDark, QWidget *parent = nullptr);
    ~_MonitorTab() override;

    // The operations of the tab (the buttons call them).
    void checkDockerAndLoad();
    void loadContainers();
    void containerAction(const QString &id, const QString &action, const QString &name);
    void loadLogs(const QString &id);
    void closeLogs();
    void showCreateContainerDialog();
    void setFilter(const QString &filter);

    // The state.
    const QList<DockerContainer> &containers() const { return m_containers; }
    // The containers that pass the filter, running first, then by name in character order.
    QList<DockerContainer> shownContainers() const;
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    bool useApi() const { return m_useApi; }
    const QString &filter() const { return m_filter; }
    std::optional<QString> logsFor() const { return m_logsFor; }
    const QStringList &logLines() const { return m_logLines; }
    bool logsLoading() const { return m_logsLoading; }
    // The follower's process id (0 when none runs); whether it ended by itself.
    qint64 logProcessId() const;
    std::optional<QString> logEnd() const { return m_logEnd; }

Q_SIGNALS:
    void changed(); // after every redraw (tests wait on it)

private:
    void render();
    QWidget *errorView();
    QWidget *toolbar();
    QWidget *containerCard(const DockerContainer &c);
    QWidget *logPanel();
    void appendLogLine(const QString &line);
    void snack(const QString &text, const QColor &color);

    QColor m_accent;
    bool m_dark;
    QList<DockerContainer> m_containers;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_useApi = false;
    QString m_filter = QStringLiteral("all");
    std::optional<QString> m_logsFor;
    QStringList m_logLines;
    bool m_logsLoading = false;
    std::optional<QString> m_logEnd; // the follower ended by itself: the program's last error text
    QPointer<DockerProcess> m_logProcess;

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QPlainTextEdit> m_logView;
};
