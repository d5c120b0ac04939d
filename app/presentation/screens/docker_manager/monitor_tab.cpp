#include "presentation/screens/docker_manager/monitor_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/docker/docker_engine.h"
#include "presentation/screens/docker_manager/create_container_dialog.h"
#include "presentation/screens/docker_manager/docker_async.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace {
const QColor kMonGreen(0x10B981);
const QColor kMonSlate(0x64748B);
const QColor kMonRed(0xEF4444);
const QColor kMonAmber(0xF59E0B);
const QColor kMonOrange(0xF97316);
const QColor kMonLogBackground(0x0D1117);
const QColor kMonLogText(0xABB2BF);

QString monitorText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QToolButton *cardButton(const QString &icon, const QString &label, const QColor &color, const char *name) {
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(label);
    b->setIcon(MaterialIcons::icon(icon, color, 18));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 5px; font-size: 11px; }"
                                    "QToolButton:hover { background: %3; }")
                         .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.10)),
                              AppTheme::css(AppTheme::withOpacity(color, 0.20))));
    return b;
}

QWidget *centred(QWidget *inner) {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addStretch(1);
    v->addWidget(inner, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return w;
}
} // namespace

_MacDot::_MacDot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(10, 10); }

void _MacDot::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(rect());
}

_MonitorTab::_MonitorTab(const QColor &accent, bool isDark, QWidget *parent) : QWidget(parent), m_accent(accent), m_dark(isDark) {
    setObjectName(QStringLiteral("dockerMonitorTab"));
    docker_async::paintPage(this, isDark);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 12, 16, 12);
    render();
    // The engine check after the first frame, only while the tab is still there.
    QMetaObject::invokeMethod(this, [this] { checkDockerAndLoad(); }, Qt::QueuedConnection);
}

_MonitorTab::~_MonitorTab() { delete m_logProcess.data(); }

qint64 _MonitorTab::logProcessId() const { return m_logProcess ? m_logProcess->processId() : 0; }

void _MonitorTab::checkDockerAndLoad() {
    docker_async::whenDone(this, DockerApi::isAvailable(), [this](bool available) {
        if (available) {
            m_useApi = true;
            loadContainers();
            return;
        }
        docker_async::whenDone(
            this, DockerBin::runOnce(DockerCommands::info()),
            [this](const DockerRunResult &r) {
                if (r.exitCode == 0) {
                    m_useApi = false;
                    loadContainers();
                    return;
                }
                m_error = dockerEngineHint(QStringLiteral("dk_sandbox_api_then_retry"));
                render();
            },
            [this](const QString &message, bool startFailure) {
                // A program that cannot start is a missing installation; our time-out says itself.
                m_error = startFailure ? monitorText("dk_docker_not_installed") : message;
                render();
            });
    }, [](const QString &, bool) {});
}

void _MonitorTab::loadContainers() {
    m_loading = true;
    m_error.reset();
    render();
    if (m_useApi) {
        docker_async::whenDone(
            this, DockerApi::containers(),
            [this](const QList<DockerContainer> &list) {
                m_containers = list;
                m_loading = false;
                render();
            },
            [this](const QString &message, bool) {
                m_loading = false;
                m_error = message;
                render();
            });
        return;
    }
    docker_async::whenDone(
        this, DockerBin::runOnce(DockerCommands::listContainers()),
        [this](const DockerRunResult &r) {
            m_loading = false;
            if (r.exitCode != 0) {
                m_containers.clear();
                m_error = monitorText("dk_docker_error") + QStringLiteral(": ") + r.stdErr;
            } else {
                m_containers = DockerAnswers::containersFromProgram(r.stdOut);
            }
            render();
        },
        [this](const QString &message, bool startFailure) {
            m_loading = false;
            if (startFailure) {
                m_containers.clear();
                m_error = dockerEngineHint(QString());
            } else {
                m_error = message;
            }
            render();
        });
}

void _MonitorTab::snack(const QString &text, const QColor &color) { FloatingMessage::show(this, text, 3000, color); }

void _MonitorTab::containerAction(const QString &id, const QString &action, const QString &name) {
    ConfirmSpec spec;
    spec.title = action + QLatin1Char(' ') + monitorText("dk_container_q");
    spec.text = monitorText("dk_container") + QStringLiteral(": ") + name;
    spec.cancelText = monitorText("dk_cancel");
    spec.confirmText = action;
    spec.destructive = false;
    spec.confirmColor = m_accent;
    askConfirm(this, spec).then(this, [this, id, action](bool yes) {
        if (!yes) return;
        auto unavailable = [this](const QString &message, bool) {
            snack(monitorText("dk_docker_unavailable") + QStringLiteral(": ") + message, kMonOrange);
            loadContainers();
        };
        if (m_useApi) {
            docker_async::whenDone(
                this, DockerApi::containerAction(id, action),
                [this](bool ok) {
                    if (!ok) snack(monitorText("dk_action_failed_api"), kMonRed);
                    loadContainers();
                },
                unavailable);
            return;
        }
        docker_async::whenDone(
            this, DockerBin::runOnce(DockerCommands::containerAction(action, id)),
            [this](const DockerRunResult &r) {
                if (r.exitCode != 0) snack(monitorText("dk_failed") + QStringLiteral(": ") + r.stdErr, kMonRed);
                loadContainers();
            },
            unavailable);
    });
}

void _MonitorTab::loadLogs(const QString &id) {
    delete m_logProcess.data();
    m_logsFor = id;
    m_logLines.clear();
    m_logsLoading = true;
    m_logEnd.reset();
    auto *process = new DockerProcess(DockerCommands::followLogs(id), this);
    m_logProcess = process;
    QPointer<DockerProcess> guard(process);
    // Each line is appended on a later turn of the event loop, and only for the follower
    // still shown.
    auto later = [this, guard](QString line) {
        QMetaObject::invokeMethod(
            this, [this, guard, line] {
                if (guard && guard == m_logProcess) appendLogLine(line);
            },
            Qt::QueuedConnection);
    };
    connect(process, &DockerProcess::outputLine, this, later);
    connect(process, &DockerProcess::errorLine, this, [later](const QString &line) { later(QStringLiteral("[stderr] ") + line); });
    connect(process, &DockerProcess::started, this, [this] {
        m_logsLoading = false;
        render();
    });
    connect(process, &DockerProcess::failedToStart, this, [this](const QString &message) {
        m_logsLoading = false;
        m_logLines = {QStringLiteral("Error: ") + message};
        render();
    });
    connect(process, &DockerProcess::ended, this, [this, guard](int, const QString &lastError) {
        // Queued behind the last lines.
        QMetaObject::invokeMethod(
            this, [this, guard, lastError] {
                if (!guard || guard != m_logProcess) return;
                m_logEnd = lastError;
                render();
            },
            Qt::QueuedConnection);
    });
    render();
    process->start();
}

void _MonitorTab::closeLogs() {
    delete m_logProcess.data();
    m_logsFor.reset();
    m_logLines.clear();
    m_logEnd.reset();
    m_logsLoading = false;
    render();
}

void _MonitorTab::appendLogLine(const QString &line) {
    m_logLines << line;
    if (!m_logView) return;
    const QColor color = line.contains(QLatin1String("[stderr]")) ? kMonRed : kMonLogText;
    m_logView->appendHtml(QStringLiteral("<span style=\"color:%1; white-space:pre;\">%2</span>")
                              .arg(AppTheme::css(color), line.toHtmlEscaped()));
    m_logView->verticalScrollBar()->setValue(m_logView->verticalScrollBar()->maximum());
}

void _MonitorTab::setFilter(const QString &filter) {
    m_filter = filter;
    render();
}

void _MonitorTab::showCreateContainerDialog() {
    QPointer<_MonitorTab> self(this);
    auto *dialog = new _CreateContainerDialog(this, m_accent, std::nullopt, [self] {
        if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->loadContainers(); }, Qt::QueuedConnection);
    });
    dialog->open();
}

QList<DockerContainer> _MonitorTab::shownContainers() const { return DockerAnswers::shownContainers(m_containers, m_filter); }

void _MonitorTab::render() {
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr); // out of the tree now; deleted once its own signals are done
        m_body->deleteLater();
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dockerMonitorBody"));
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    if (m_error) {
        v->addWidget(errorView(), 1);
    } else {
        v->addWidget(toolbar());
        const auto &c = AppTheme::colors();
        if (m_loading) {
            v->addWidget(centred(new BusySpinner(28, m_accent)), 1);
        } else if (m_containers.isEmpty()) {
            auto *empty = new QWidget;
            empty->setObjectName(QStringLiteral("dockerMonitorEmpty"));
            auto *ev = new QVBoxLayout(empty);
            ev->addWidget(Kit::iconLabel(QStringLiteral("sailing"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 56), 0, Qt::AlignHCenter);
            ev->addWidget(Kit::label(monitorText("dk_no_containers"), c.onSurface, 16, QFont::Bold), 0, Qt::AlignHCenter);
            auto *hint = Kit::label(monitorText("dk_no_containers_hint") + QLatin1Char('\n') +
                                        QStringLiteral("or create a Dockerfile from the Generator tab"),
                                    c.onSurfaceVariant, 12);
            hint->setAlignment(Qt::AlignHCenter);
            ev->addWidget(hint, 0, Qt::AlignHCenter);
            v->addWidget(centred(empty), 1);
        } else {
            const QList<DockerContainer> shown = shownContainers();
            if (shown.isEmpty()) {
                auto *none = new QWidget;
                none->setObjectName(QStringLiteral("dockerMonitorNoneShown"));
                auto *nv = new QVBoxLayout(none);
                nv->addWidget(Kit::iconLabel(QStringLiteral("inbox"), c.onSurfaceVariant, 40), 0, Qt::AlignHCenter);
                nv->addWidget(Kit::label(m_filter == QLatin1String("running") ? monitorText("dk_no_running_containers")
                                                                              : monitorText("dk_no_stopped_containers"),
                                         c.onSurfaceVariant, 13),
                              0, Qt::AlignHCenter);
                v->addWidget(centred(none), 1);
            } else {
                auto *row = new QHBoxLayout;
                row->setSpacing(0);
                QList<QWidget *> cards;
                for (const auto &container : shown) cards << containerCard(container);
                QScrollArea *scroll = docker_async::cardList(QStringLiteral("dockerContainerList"), m_dark, cards, 10);
                if (m_logsFor) {
                    scroll->setFixedWidth(320);
                    row->addWidget(scroll);
                    auto *divider = new QFrame;
                    divider->setFixedWidth(1);
                    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.outlineVariant)));
                    row->addWidget(divider);
                    row->addWidget(logPanel(), 1);
                } else {
                    row->addWidget(scroll, 1);
                }
                v->addLayout(row, 1);
            }
        }
    }
    m_body = body;
    m_layout->addWidget(body);
    Q_EMIT changed();
}

QWidget *_MonitorTab::errorView() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("dockerMonitorError"));
    auto *v = new QVBoxLayout(w);
    v->setSpacing(12);
    v->addStretch(1);
    v->addWidget(Kit::iconLabel(QStringLiteral("sailing"), m_accent, 64), 0, Qt::AlignHCenter);
    v->addWidget(Kit::label(monitorText("dk_docker_not_available"), c.onSurface, 18, QFont::Bold), 0, Qt::AlignHCenter);
    auto *text = Kit::label(*m_error, c.onSurfaceVariant, 13);
    text->setObjectName(QStringLiteral("dockerMonitorErrorText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMaximumWidth(560);
    v->addWidget(text, 0, Qt::AlignHCenter);
    auto *retry = Kit::filledButton(m_accent, QStringLiteral("refresh"), monitorText("dk_retry"));
    retry->setObjectName(QStringLiteral("dockerMonitorRetry"));
    connect(retry, &QPushButton::clicked, this, &_MonitorTab::checkDockerAndLoad);
    v->addWidget(retry, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return w;
}

QWidget *_MonitorTab::toolbar() {
    const auto &c = AppTheme::colors();
    const int total = int(m_containers.size());
    const int running = int(std::count_if(m_containers.begin(), m_containers.end(), [](const DockerContainer &x) { return x.isRunning; }));
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *count = Kit::badge(QString::number(total) + QLatin1Char(' ') + monitorText("dk_containers"), c.onSurface, 12, QFont::DemiBold,
                             {.tint = 0.08, .radius = 12, .padY = 4, .padX = 10});
    count->setObjectName(QStringLiteral("dockerCountPill"));
    auto *run = Kit::badge(QStringLiteral("● ") + QString::number(running) + QLatin1Char(' ') + monitorText("dk_running"), kMonGreen, 12,
                           QFont::DemiBold, {.tint = 0.12, .radius = 12, .padY = 4, .padX = 10});
    run->setObjectName(QStringLiteral("dockerRunningPill"));
    top->addWidget(count);
    top->addWidget(run);
    top->addStretch(1);
    auto *create = Kit::filledButton(m_accent, QStringLiteral("add"), monitorText("dk_container"));
    create->setObjectName(QStringLiteral("dockerCreateContainer"));
    connect(create, &QPushButton::clicked, this, &_MonitorTab::showCreateContainerDialog);
    auto *refresh = Kit::iconButton(QStringLiteral("refresh"), m_accent, monitorText("dk_refresh"));
    refresh->setObjectName(QStringLiteral("dockerRefresh"));
    connect(refresh, &QPushButton::clicked, this, &_MonitorTab::loadContainers);
    top->addWidget(create);
    top->addWidget(refresh);
    v->addLayout(top);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    const struct {
        const char *filter, *key;
        int n;
        QColor color;
    } defs[] = {{"all", "dk_all", total, c.onSurfaceVariant},
                {"running", "dk_running", running, kMonGreen},
                {"stopped", "dk_stopped", total - running, kMonSlate}};
    for (const auto &d : defs) {
        const QString label = (QLatin1String(d.filter) == QLatin1String("running") ? QStringLiteral("● ") : QString()) +
                              monitorText(d.key) + QStringLiteral("  ") + QString::number(d.n);
        auto *chip = new _FilterChip(label, d.color);
        chip->setObjectName(QStringLiteral("dockerChip_") + QLatin1String(d.filter));
        chip->setFadeMs(180);
        chip->setSelected(m_filter == QLatin1String(d.filter));
        const QString f = QString::fromLatin1(d.filter);
        connect(chip, &QAbstractButton::clicked, this, [this, f] { setFilter(f); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    return w;
}

QWidget *_MonitorTab::containerCard(const DockerContainer &ct) {
    const auto &c = AppTheme::colors();
    const QColor status = ct.isRunning ? kMonGreen : kMonSlate;
    const bool selected = m_logsFor && *m_logsFor == ct.id;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dockerCard_") + ct.id);
    QColor border = AppTheme::withOpacity(c.outline, 0.3);
    qreal width = 1;
    if (ct.isRunning) {
        border = AppTheme::withOpacity(kMonGreen, selected ? 0.8 : 0.4);
        width = 1.5;
    } else if (selected) {
        border = m_accent;
        width = 1.5;
    }
    const QColor fill = selected ? AppTheme::withOpacity(m_accent, 0.08) : (m_dark ? QColor(0x161B22) : QColor(Qt::white));
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                            .arg(card->objectName(), AppTheme::css(fill))
                            .arg(width)
                            .arg(AppTheme::css(border)));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *dot = new _MacDot(status);
    top->addWidget(dot, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = Kit::label(ct.name, c.onSurface, 14, QFont::Bold);
    name->setObjectName(QStringLiteral("dockerCardName"));
    names->addWidget(name);
    names->addWidget(Kit::label(ct.image, c.onSurfaceVariant, AppTheme::monospaceFont(9)));
    if (!ct.ports.isEmpty()) names->addWidget(Kit::label(ct.ports, m_accent, AppTheme::monospaceFont(8)));
    top->addLayout(names, 1);
    top->addWidget(Kit::badge(ct.isRunning ? QStringLiteral("● ") + monitorText("dk_running_caps") : QStringLiteral("○ ") + monitorText("dk_stopped_caps"),
                              status, 10, QFont::Bold, {.tint = 0.14, .radius = 10, .padY = 2, .padX = 8}),
                   0, Qt::AlignTop);
    v->addLayout(top);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::withOpacity(c.outline, 0.2))));
    v->addWidget(line);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(Kit::label(ct.status, status, 12), 1);
    auto *shortId = Kit::label(ct.id.left(8), c.onSurfaceVariant, AppTheme::monospaceFont(8));
    shortId->setObjectName(QStringLiteral("dockerCardId"));
    statusRow->addWidget(shortId);
    v->addLayout(statusRow);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const QString id = ct.id, nm = ct.name;
    const QString startStop = ct.isRunning ? QStringLiteral("stop") : QStringLiteral("start");
    QToolButton *first = ct.isRunning ? cardButton(QStringLiteral("stop"), monitorText("dk_stop"), kMonRed, "dockerCardStartStop")
                                      : cardButton(QStringLiteral("play_arrow"), monitorText("dk_start"), kMonGreen, "dockerCardStartStop");
    connect(first, &QToolButton::clicked, this, [this, id, nm, startStop] { containerAction(id, startStop, nm); });
    auto *restart = cardButton(QStringLiteral("refresh"), monitorText("dk_restart"), kMonAmber, "dockerCardRestart");
    connect(restart, &QToolButton::clicked, this, [this, id, nm] { containerAction(id, QStringLiteral("restart"), nm); });
    auto *logs = cardButton(QStringLiteral("description"), monitorText("dk_logs"), m_accent, "dockerCardLogs");
    connect(logs, &QToolButton::clicked, this, [this, id] { loadLogs(id); });
    auto *remove = cardButton(QStringLiteral("delete"), monitorText("dk_remove"), kMonSlate, "dockerCardRemove");
    connect(remove, &QToolButton::clicked, this, [this, id, nm] { containerAction(id, QStringLiteral("rm"), nm); });
    for (auto *b : {first, restart, logs, remove}) buttons->addWidget(b);
    v->addLayout(buttons);
    return card;
}

QWidget *_MonitorTab::logPanel() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("dockerLogPanel"));
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("QWidget#dockerLogPanel { background: %1; }").arg(AppTheme::css(kMonLogBackground)));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QWidget;
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(kMonLogBackground)));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 8, 8, 8);
    h->setSpacing(6);
    for (const QColor &dot : {QColor(0xFF5F56), QColor(0xFFBD2E), QColor(0x27C93F)}) h->addWidget(new _MacDot(dot));
    h->addSpacing(8);
    h->addWidget(Kit::label(QStringLiteral("docker logs -f"), kMonLogText, AppTheme::monospaceFont(9)));
    h->addStretch(1);
    auto *close = Kit::iconButton(QStringLiteral("close"), kMonLogText, monitorText("dk_close"), 16);
    close->setObjectName(QStringLiteral("dockerLogClose"));
    connect(close, &QPushButton::clicked, this, &_MonitorTab::closeLogs);
    h->addWidget(close);
    v->addWidget(bar);
    if (m_logsLoading) {
        v->addWidget(centred(new BusySpinner(20, m_accent)), 1);
        return panel;
    }
    auto *view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("dockerLogView"));
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    QFont mono = AppTheme::monospaceFont(11);
    view->setFont(mono);
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; padding: 8px; border: none; }")
                            .arg(AppTheme::css(kMonLogBackground), AppTheme::css(kMonLogText)));
    m_logView = view;
    const QStringList lines = m_logLines;
    m_logLines.clear();
    for (const QString &line : lines) appendLogLine(line);
    v->addWidget(view, 1);
    if (m_logEnd) {
        auto *end = new QWidget;
        end->setObjectName(QStringLiteral("dockerLogEnd"));
        auto *eh = new QHBoxLayout(end);
        eh->setContentsMargins(12, 6, 12, 8);
        QString text = monitorText("dk_logs_ended");
        if (!m_logEnd->isEmpty()) text += QStringLiteral(": ") + *m_logEnd;
        auto *label = Kit::label(text, kMonAmber, 12);
        label->setObjectName(QStringLiteral("dockerLogEndText"));
        label->setWordWrap(true);
        eh->addWidget(label, 1);
        auto *again = Kit::outlinedButton(m_accent, QStringLiteral("refresh"), monitorText("dk_logs_follow_again"));
        again->setObjectName(QStringLiteral("dockerLogFollowAgain"));
        const QString id = m_logsFor.value_or(QString());
        connect(again, &QPushButton::clicked, this, [this, id] { loadLogs(id); });
        eh->addWidget(again);
        v->addWidget(end);
    }
    return panel;
}
