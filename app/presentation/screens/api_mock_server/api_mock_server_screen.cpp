#include "presentation/screens/api_mock_server/api_mock_server_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kMockGreen(0x10, 0xB9, 0x81);

QFont mockMono(int px, int weight = QFont::Normal) {
    QFont f = AppTheme::monospaceFont(10);
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QLabel *mockStatus(int status, const QColor &color) {
    Kit::BadgeLook look;
    look.tint = 0.12;
    auto *l = Kit::badge(QString::number(status), color, 12, QFont::Bold, look);
    l->setFont(mockMono(12, QFont::Bold));
    return l;
}

QScrollArea *mockScroll(QWidget *content) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

ApiMockServerScreen::ApiMockServerScreen(const QList<ApiRequest> &requests, const QList<SavedResponse> &savedResponses,
                                         const QString &collectionName, QWidget *parent)
    : QWidget(parent), m_server(QSharedPointer<ApiMockServer>::create()), m_routes(_buildRoutes(requests, savedResponses)),
      m_collectionName(collectionName), m_logRedraw(new QTimer(this)) {
    setObjectName(QStringLiteral("apiMockServerScreen"));
    // Many answers a second would otherwise rebuild the log's rows for each one.
    m_logRedraw->setSingleShot(true);
    m_logRedraw->setInterval(120);
    connect(m_logRedraw, &QTimer::timeout, this, &ApiMockServerScreen::redrawLog);
    buildUi();
    connect(m_server.data(), &ApiMockServer::runningChanged, this, &ApiMockServerScreen::updateControls);
    connect(m_server.data(), &ApiMockServer::logChanged, this, [this] {
        if (!m_logRedraw->isActive()) m_logRedraw->start();
    });
    updateControls();
    redrawLog();
}

ApiMockServerScreen::~ApiMockServerScreen() {
    m_server->disconnect(this);
    m_server->stop();
    m_server->dispose();
}

QList<MockRoute> ApiMockServerScreen::_buildRoutes(const QList<ApiRequest> &requests, const QList<SavedResponse> &savedResponses) {
    QList<MockRoute> routes;
    routes.reserve(requests.size());
    for (const ApiRequest &request : requests) {
        MockRoute r;
        r.method = request.method.toUpper();
        r.path = ApiMockServer::derivePath(request.url);
        r.name = request.name;
        const auto example = std::find_if(savedResponses.begin(), savedResponses.end(),
                                          [&](const SavedResponse &s) { return s.requestId && *s.requestId == request.id; });
        r.hasExample = example != savedResponses.end();
        r.status = r.hasExample ? example->statusCode : 200;
        r.body = r.hasExample ? example->responseBody : QString();
        routes.append(r);
    }
    // QString's order is by UTF-16 code unit, the order that decides between overlapping patterns.
    std::stable_sort(routes.begin(), routes.end(), [](const MockRoute &a, const MockRoute &b) {
        if (a.path != b.path) return a.path < b.path;
        return a.method < b.method;
    });
    return routes;
}

QString ApiMockServerScreen::_two(int n) { return QString::number(n).rightJustified(2, u'0'); }

QString ApiMockServerScreen::_baseUrl() const {
    const auto port = m_server->port();
    return QStringLiteral("http://localhost:") + (m_server->running() && port ? QString::number(*port) : m_port->text());
}

void ApiMockServerScreen::_start() {
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        setError(tr_("mock_port_invalid"));
        return;
    }
    setError(std::nullopt);
    try {
        m_server->start(port, m_routes);
        updateControls();
    } catch (const AppException &e) {
        setError(e.message());
        _snack(e.message(), true);
    } catch (const std::exception &e) {
        setError(displayMessage(e));
        _snack(displayMessage(e), true);
    }
}

void ApiMockServerScreen::_stop() {
    m_server->stop();
    updateControls();
}

void ApiMockServerScreen::_snack(const QString &text, bool isError) {
    if (!isVisible()) return;
    FloatingMessage::show(this, text, 4000, isError ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt);
}

void ApiMockServerScreen::setError(const std::optional<QString> &text) {
    m_error = text;
    m_errorText->setText(text.value_or(QString()));
    m_errorRow->setVisible(text.has_value());
}

// ---- the page ----

void ApiMockServerScreen::buildUi() {
    const auto &c = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    barRow->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("mock_back"), 20, bar);
    back->setObjectName(QStringLiteral("mockBack"));
    connect(back, &QPushButton::clicked, this, &ApiMockServerScreen::backRequested);
    barRow->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(tr_("mock_title"), c.onSurface, 17, QFont::Bold));
    auto *name = Kit::styled(new ElidedLabel(m_collectionName), c.onSurfaceVariant, 11);
    name->setObjectName(QStringLiteral("mockCollectionName"));
    titles->addWidget(name);
    barRow->addLayout(titles, 1);
    root->addWidget(bar);
    root->addWidget(Kit::divider(this));

    root->addWidget(controlBar());
    root->addWidget(Kit::divider(this));

    auto *panels = new QWidget(this);
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight, panels);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(0);
    m_routesPanel = routesPanel();
    m_logPanel = logPanel();
    m_vLine = Kit::divider(panels, QColor(), Qt::Vertical);
    m_hLine = Kit::divider(panels);
    m_panels->addWidget(m_routesPanel, 3);
    m_panels->addWidget(m_vLine);
    m_panels->addWidget(m_hLine);
    m_panels->addWidget(m_logPanel, 2);
    root->addWidget(panels, 1);
    placePanels();
}

QWidget *ApiMockServerScreen::controlBar() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("mockControlBar"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_dot = new QLabel(box);
    m_dot->setFixedSize(10, 10);
    row->addWidget(m_dot);
    m_state = Kit::label(QString(), c.onSurfaceVariant, 13, QFont::DemiBold, box);
    m_state->setObjectName(QStringLiteral("mockState"));
    row->addWidget(m_state);
    row->addSpacing(6);
    row->addWidget(Kit::label(tr_("mock_port"), c.onSurfaceVariant, 12, QFont::Normal, box));
    m_port = new QLineEdit(QStringLiteral("8081"), box);
    m_port->setObjectName(QStringLiteral("mockPort"));
    m_port->setMaxLength(5);
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_port));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_port->setFixedWidth(90);
    m_port->setFont(mockMono(13));
    connect(m_port, &QLineEdit::returnPressed, this, [this] {
        if (!m_server->running()) _start();
    });
    connect(m_port, &QLineEdit::textChanged, this, [this] {
        if (m_url) m_url->setText(_baseUrl());
    });
    row->addWidget(m_port);
    m_startButton = Kit::filledButton(kMockGreen, QStringLiteral("play_arrow"), tr_("mock_start"), box);
    m_startButton->setObjectName(QStringLiteral("mockStart"));
    connect(m_startButton, &QPushButton::clicked, this, &ApiMockServerScreen::_start);
    row->addWidget(m_startButton);
    m_stopButton = Kit::filledButton(c.error, QStringLiteral("stop"), tr_("mock_stop"), box);
    m_stopButton->setObjectName(QStringLiteral("mockStop"));
    connect(m_stopButton, &QPushButton::clicked, this, &ApiMockServerScreen::_stop);
    row->addWidget(m_stopButton);
    row->addStretch(1);
    auto *count = Kit::label(trCount_(m_routes.size(), "mock_routes_count"), c.onSurfaceVariant, 12, QFont::Normal, box);
    count->setObjectName(QStringLiteral("mockRouteCount"));
    row->addWidget(count);
    col->addLayout(row);

    m_urlRow = new QWidget(box);
    auto *urlRow = new QHBoxLayout(m_urlRow);
    urlRow->setContentsMargins(0, 0, 0, 0);
    urlRow->setSpacing(8);
    urlRow->addWidget(Kit::iconLabel(QStringLiteral("link"), c.primary, 16, m_urlRow));
    m_url = new QLabel(m_urlRow);
    m_url->setObjectName(QStringLiteral("mockBaseUrl"));
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_url->setFont(mockMono(13));
    Kit::setTextColor(m_url, c.onSurface);
    urlRow->addWidget(m_url);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("mock_copy_base_url"), 16, m_urlRow);
    copy->setObjectName(QStringLiteral("mockCopyUrl"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(_baseUrl());
        _snack(tr_("mock_base_url_copied"));
    });
    urlRow->addWidget(copy);
    urlRow->addStretch(1);
    col->addWidget(m_urlRow);

    m_errorRow = new QWidget(box);
    auto *errorRow = new QHBoxLayout(m_errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(8);
    errorRow->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 16, m_errorRow), 0, Qt::AlignTop);
    m_errorText = Kit::paragraph(QString(), c.error, 12, QFont::Normal, m_errorRow);
    m_errorText->setObjectName(QStringLiteral("mockError"));
    errorRow->addWidget(m_errorText, 1);
    m_errorRow->hide();
    col->addWidget(m_errorRow);
    return box;
}

void ApiMockServerScreen::updateControls() {
    const auto &c = AppTheme::colors();
    const bool on = m_server->running();
    const QColor dot = on ? kMockGreen : c.outline;
    m_dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(AppTheme::css(dot)));
    m_state->setText(on ? tr_("mock_running") : tr_("mock_stopped"));
    Kit::setTextColor(m_state, on ? kMockGreen : c.onSurfaceVariant);
    m_port->setEnabled(!on);
    m_startButton->setVisible(!on);
    m_stopButton->setVisible(on);
    m_urlRow->setVisible(on);
    m_url->setText(_baseUrl());
}

QLabel *ApiMockServerScreen::sectionHeader(const QString &title) {
    return Kit::caption(title, AppTheme::colors().onSurfaceVariant, 11, QFont::Black, 1.2);
}

QWidget *ApiMockServerScreen::methodBadge(const QString &method, const QColor &color) {
    Kit::BadgeLook look;
    look.tint = 0.14;
    look.radius = 5;
    auto *b = Kit::badge(method, color, 10, QFont::Black, look);
    b->setFont(mockMono(10, QFont::Black));
    b->setAlignment(Qt::AlignCenter);
    b->setFixedWidth(52);
    return b;
}

QWidget *ApiMockServerScreen::routesPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("mockRoutesPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (m_routes.isEmpty()) {
        auto *empty = Kit::label(tr_("mock_no_requests"), c.onSurfaceVariant, 13, QFont::Normal, panel);
        empty->setObjectName(QStringLiteral("mockNoRoutes"));
        empty->setAlignment(Qt::AlignCenter);
        col->addWidget(empty, 1);
        return panel;
    }
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 12, 16, 8);
    head->addWidget(sectionHeader(tr_("mock_routes_header")));
    col->addLayout(head);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        if (i > 0) rows->addWidget(Kit::divider(list));
        rows->addWidget(routeRow(m_routes[i]));
    }
    rows->addStretch(1);
    col->addWidget(mockScroll(list), 1);
    return panel;
}

QWidget *ApiMockServerScreen::routeRow(const MockRoute &route) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("mockRouteRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(12);
    h->addWidget(methodBadge(route.method, QColor::fromRgba(ApiRequest::methodColor(route.method))), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *path = new ElidedLabel(route.path);
    path->setFont(mockMono(13, QFont::Bold));
    Kit::setTextColor(path, c.onSurface);
    texts->addWidget(path);
    if (!route.name.isEmpty()) texts->addWidget(Kit::styled(new ElidedLabel(route.name), c.onSurfaceVariant, 11));
    h->addLayout(texts, 1);
    auto *marker = route.hasExample ? Kit::iconLabel(QStringLiteral("bookmark"), c.primary, 16)
                                    : Kit::iconLabel(QStringLiteral("bookmark_border"), AppTheme::withOpacity(c.outline, 0.6), 16);
    marker->setObjectName(QStringLiteral("mockExampleMarker"));
    marker->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    marker->setToolTip(route.hasExample ? tr_("mock_has_example") : tr_("mock_no_example"));
    h->addWidget(marker);
    const bool ok = route.status >= 200 && route.status <= 299;
    h->addWidget(mockStatus(route.status, ok ? kMockGreen : c.error));
    row->setProperty("mockText", QStringList{route.method, route.path, QString::number(route.status), marker->toolTip()}.join(u' '));
    return row;
}

QWidget *ApiMockServerScreen::logPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("mockLogPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 8, 8, 4);
    head->addWidget(sectionHeader(tr_("mock_request_log")));
    head->addStretch(1);
    auto *clear = Kit::iconButton(QStringLiteral("delete_sweep"), c.onSurfaceVariant, tr_("mock_clear_log"), 18, panel);
    clear->setObjectName(QStringLiteral("mockClearLog"));
    connect(clear, &QPushButton::clicked, this, [this] { m_server->clearLog(); });
    head->addWidget(clear);
    col->addLayout(head);
    m_logStack = new QStackedWidget(panel);
    auto *waiting = Kit::label(tr_("mock_waiting"), c.onSurfaceVariant, 13, QFont::Normal);
    waiting->setObjectName(QStringLiteral("mockWaiting"));
    waiting->setAlignment(Qt::AlignCenter);
    m_logStack->addWidget(waiting);
    auto *list = new QWidget;
    m_logRows = new QVBoxLayout(list);
    m_logRows->setContentsMargins(0, 0, 0, 0);
    m_logRows->setSpacing(0);
    m_logStack->addWidget(mockScroll(list));
    col->addWidget(m_logStack, 1);
    return panel;
}

QWidget *ApiMockServerScreen::logRow(const MockLogEntry &entry) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("mockLogRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 5, 16, 5);
    h->setSpacing(10);
    const QTime t = entry.time.time();
    const QString time = _two(t.hour()) + u':' + _two(t.minute()) + u':' + _two(t.second());
    auto *timeLabel = Kit::label(time, c.onSurfaceVariant, mockMono(11));
    h->addWidget(timeLabel);
    h->addWidget(methodBadge(entry.method, QColor::fromRgba(ApiRequest::methodColor(entry.method))));
    auto *path = new ElidedLabel(entry.path);
    path->setFont(mockMono(12));
    Kit::setTextColor(path, c.onSurface);
    h->addWidget(path, 1);
    if (!entry.matched) {
        auto *mark = Kit::iconLabel(QStringLiteral("help_outline"), c.outline, 14);
        mark->setObjectName(QStringLiteral("mockUnmatched"));
        h->addWidget(mark);
    }
    const QColor sc = entry.status >= 200 && entry.status <= 399 ? kMockGreen : entry.matched ? c.error : c.outline;
    auto *status = Kit::label(QString::number(entry.status), sc, mockMono(12, QFont::Bold));
    h->addWidget(status);
    row->setProperty("mockText", QStringList{time, entry.method, entry.path, entry.matched ? QString() : QStringLiteral("?"),
                                             QString::number(entry.status)}
                                     .join(u' ')
                                     .simplified());
    return row;
}

void ApiMockServerScreen::redrawLog() {
    const QList<MockLogEntry> &log = m_server->log();
    Kit::clearLayout(m_logRows, Kit::ClearMode::Now);
    for (const MockLogEntry &e : log) m_logRows->addWidget(logRow(e));
    m_logRows->addStretch(1);
    m_logStack->setCurrentIndex(log.isEmpty() ? 0 : 1);
}

bool ApiMockServerScreen::sideBySide() const { return m_panels->direction() == QBoxLayout::LeftToRight; }

void ApiMockServerScreen::placePanels() {
    const bool wide = width() >= kSideBySideWidth;
    m_panels->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panels->setStretchFactor(m_routesPanel, wide ? 3 : 1);
    m_panels->setStretchFactor(m_logPanel, wide ? 2 : 1);
    m_vLine->setVisible(wide);
    m_hLine->setVisible(!wide);
}

void ApiMockServerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePanels();
}

QStringList ApiMockServerScreen::routeTexts() const {
    QStringList out;
    for (const QWidget *w : m_routesPanel->findChildren<QWidget *>(QStringLiteral("mockRouteRow"))) out << w->property("mockText").toString();
    return out;
}

QStringList ApiMockServerScreen::logTexts() const {
    QStringList out;
    for (int i = 0; i < m_logRows->count(); ++i)
        if (QWidget *w = m_logRows->itemAt(i)->widget()) out << w->property("mockText").toString();
    return out;
}
