#include "presentation/screens/dbi/dbi_dashboard_tile_view.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/dbi/dbi_sql_builder.h"
#include "presentation/screens/dbi/dbi_screen.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

// What outlives the tile view: the lease, so an acquire that lands after the view went can
// still give its session back.
struct _DbiTileHold {
    SessionPool *pool = nullptr;
    std::optional<SessionLease> lease;
    bool alive = true;
};

namespace {

constexpr int kTileErrorLines = 4;

// The error text, centred, at most four lines; the last one cut with an ellipsis.
class _TileErrorText : public QLabel {
public:
    explicit _TileErrorText(QString text, QWidget *parent) : QLabel(parent), m_full(std::move(text)) {
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setToolTip(m_full);
        setMinimumWidth(1);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    QSize sizeHint() const override {
        return {QLabel::sizeHint().width(), fontMetrics().lineSpacing() * qMin(kTileErrorLines, m_lines)};
    }
    QSize minimumSizeHint() const override { return {1, fontMetrics().lineSpacing()}; }

private:
    void fit() {
        const int width = qMax(40, this->width());
        const QFontMetrics fm(font());
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        int lastStart = 0;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (lines.size() == kTileErrorLines - 1) {
                lastStart = line.textStart();
                lines << QString(); // the rest, elided below
                break;
            }
            lines << m_full.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (lines.size() == kTileErrorLines) {
            QString rest = m_full.mid(lastStart).simplified();
            lines.last() = fm.elidedText(rest, Qt::ElideRight, width);
        }
        m_lines = int(lines.size());
        const QString shown = lines.join(QLatin1Char('\n'));
        if (shown != text()) {
            setText(shown);
            updateGeometry();
        }
    }

    QString m_full;
    int m_lines = 1;
};

} // namespace

_DashboardTileView::_DashboardTileView(DbiWorksheet worksheet, std::optional<ConnectionProfile> profile, FiltersOf globalFilters,
                                       int refreshCounter, SessionPool &pool, QWidget *parent)
    : QWidget(parent), m_worksheet(std::move(worksheet)), m_profile(std::move(profile)), m_filters(std::move(globalFilters)),
      m_refreshCounter(refreshCounter), m_hold(std::make_shared<_DbiTileHold>()) {
    setObjectName(QStringLiteral("dbiTileView"));
    m_hold->pool = &pool;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    (void)_run();
}

DbiChartView *_DashboardTileView::chartView() const { return m_chart.data(); }

_DashboardTileView::~_DashboardTileView() {
    m_hold->alive = false;
    if (m_hold->lease) m_hold->pool->release(*std::exchange(m_hold->lease, std::nullopt));
}

void _DashboardTileView::setParameters(DbiWorksheet worksheet, std::optional<ConnectionProfile> profile, int refreshCounter) {
    m_worksheet = std::move(worksheet);
    m_profile = std::move(profile);
    const bool again = refreshCounter != m_refreshCounter;
    m_refreshCounter = refreshCounter;
    if (again) (void)_run();
}

std::shared_ptr<BaseSession> _DashboardTileView::session() const {
    return m_hold->lease ? m_hold->lease->session() : std::shared_ptr<BaseSession>();
}

std::optional<QString> _DashboardTileView::heldProfileId() const {
    if (!m_hold->lease) return std::nullopt;
    return m_hold->lease->profileId();
}

DbiShelf _DashboardTileView::_buildInjectedShelf() const { return dbiTileShelf(m_worksheet, m_filters ? m_filters() : QList<DbiGlobalFilter>{}); }

QFuture<std::shared_ptr<BaseSession>> _DashboardTileView::_acquireSession(const ConnectionProfile &profile) {
    const std::shared_ptr<_DbiTileHold> hold = m_hold;
    SessionPool &pool = *hold->pool;
    if (hold->lease) {
        // The held session serves every later run, unless it was closed or belongs to
        // another profile: then it goes back and the pool's current one is taken.
        if (hold->lease->profileId() == profile.id && pool.isCurrent(*hold->lease)) return async::ready(hold->lease->session());
        pool.release(*std::exchange(hold->lease, std::nullopt));
    }
    auto out = async::startedPromise<std::shared_ptr<BaseSession>>();
    table_tools::onSettled(
        &pool, pool.acquire(profile),
        [hold, out](const SessionLease &lease) {
            if (!hold->alive) {
                hold->pool->release(lease);
                out->setException(std::make_exception_ptr(AppException(QStringLiteral("cancelled"))));
                out->finish();
                return;
            }
            if (hold->lease) hold->pool->release(*hold->lease); // two runs raced: keep one lease
            hold->lease = lease;
            out->addResult(lease.session());
            out->finish();
        },
        [out](const QString &message) {
            out->setException(std::make_exception_ptr(AppException(message)));
            out->finish();
        });
    return out->future();
}

QFuture<void> _DashboardTileView::_run() {
    ++m_runsStarted;
    const quint64 number = ++m_runNumber;
    const DbiShelf shelf = _buildInjectedShelf();
    if (shelf.isEmpty()) {
        m_result.reset();
        m_shelf = shelf;
        m_error.reset();
        m_loading = false;
        redraw();
        Q_EMIT settled();
        return async::ready();
    }
    m_loading = true;
    m_error.reset();
    m_shelf = shelf;
    redraw();

    if (m_worksheet.inMemory || m_worksheet.snapshotRows) {
        try {
            land(number, DbiInMemoryAggregator::aggregate(shelf, m_worksheet.snapshotRows.value_or(QList<DbiRow>{})), std::nullopt);
        } catch (const std::exception &e) {
            land(number, std::nullopt, displayMessage(e));
        }
        return async::ready();
    }
    if (!m_profile) {
        land(number, std::nullopt, QStringLiteral("Koneksi tidak ditemukan untuk worksheet ini"));
        return async::ready();
    }

    auto done = async::startedPromise<void>();
    const QString profileId = m_profile->id;
    const DbiWorksheet worksheet = m_worksheet;
    table_tools::onSettled(
        this, _acquireSession(*m_profile),
        [this, done, number, shelf, worksheet, profileId](const std::shared_ptr<BaseSession> &session) {
            const std::optional<QString> sql =
                DbiSqlBuilder(DbiSqlDialect(session->dialect())).build(worksheet.database, shelf, worksheet.table);
            if (!sql) {
                if (number == m_runNumber) {
                    m_result.reset();
                    m_loading = false;
                    redraw();
                    Q_EMIT settled();
                }
                done->finish();
                return;
            }
            table_tools::onSettled(
                this, session->queryData(*sql),
                [this, done, number, shelf](const Rows &rows) {
                    land(number, DbiScreen::_resultFromRows(shelf, rows), std::nullopt);
                    done->finish();
                },
                [this, done, number, session, profileId](const QString &message) {
                    // Whether the connection itself has ended decides what "Coba lagi" reaches.
                    const QPointer<_DashboardTileView> self(this);
                    const std::shared_ptr<_DbiTileHold> hold = m_hold;
                    table_tools::onSettled(
                        hold->pool, session->queryData(DbiSqlBuilder::livenessProbe()),
                        [self, done, number, message](const Rows &) {
                            if (self) self->land(number, std::nullopt, message);
                            done->finish();
                        },
                        [self, hold, done, number, message, session, profileId](const QString &) {
                            if (hold->lease && hold->lease->session() == session)
                                hold->pool->release(*std::exchange(hold->lease, std::nullopt));
                            if (hold->pool->holds(session.get())) (void)hold->pool->evict(profileId);
                            if (self) self->land(number, std::nullopt, message);
                            done->finish();
                        });
                });
        },
        [this, done, number](const QString &message) {
            land(number, std::nullopt, message);
            done->finish();
        });
    return done->future();
}

void _DashboardTileView::land(quint64 number, std::optional<DbiResultSet> result, std::optional<QString> error) {
    if (number != m_runNumber) return;
    if (result) m_result = std::move(result);
    m_error = std::move(error);
    m_loading = false;
    redraw();
    Q_EMIT settled();
}

// Over the chart's top-right corner, 8 pixels from its edges (the chart is inset by 8).
void _DashboardTileView::placeReloading() {
    if (m_reloading) m_reloading->move(qMax(0, width() - 16 - 16), 16);
}

void _DashboardTileView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeReloading();
}

void _DashboardTileView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_builtDark != AppTheme::isDark()) redraw();
}

void _DashboardTileView::redraw() {
    const auto &c = AppTheme::colors();
    m_builtDark = AppTheme::isDark();
    Kit::clearLayout(m_layout);
    m_chart = nullptr;
    delete m_reloading.data();
    auto centred = [&](const QString &name) {
        auto *box = new QWidget(this);
        box->setObjectName(name);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(8, 8, 8, 8);
        col->setSpacing(4);
        m_layout->addWidget(box, 1);
        return col;
    };
    if (m_error) {
        QVBoxLayout *col = centred(QStringLiteral("dbiTileError"));
        col->addStretch(1);
        col->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 22), 0, Qt::AlignHCenter);
        auto *text = new _TileErrorText(*m_error, col->parentWidget());
        Kit::applyStyle(text, c.error, 11);
        text->setObjectName(QStringLiteral("dbiTileErrorText"));
        col->addWidget(text);
        auto *retry = Kit::textButton(QStringLiteral("Coba lagi"));
        retry->setObjectName(QStringLiteral("dbiTileRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { (void)_run(); });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else if (m_loading && !m_result) {
        QVBoxLayout *col = centred(QStringLiteral("dbiTileLoading"));
        col->addStretch(1);
        col->addWidget(new BusySpinner(24, c.primary), 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else if (m_result && m_shelf) {
        auto *holder = new QWidget(this);
        auto *inset = new QVBoxLayout(holder);
        inset->setContentsMargins(8, 8, 8, 8);
        m_chart = new DbiChartView(*m_result, *m_shelf, m_worksheet.chartType, true, holder);
        m_chart->setObjectName(QStringLiteral("dbiTileChart"));
        inset->addWidget(m_chart, 1);
        m_layout->addWidget(holder, 1);
        if (m_loading) {
            auto *spin = new BusySpinner(16, c.primary, this);
            spin->setObjectName(QStringLiteral("dbiTileReloading"));
            spin->setFixedSize(16, 16);
            m_reloading = spin;
            placeReloading();
            spin->raise();
        }
    } else {
        QVBoxLayout *col = centred(QStringLiteral("dbiTileNoData"));
        col->addStretch(1);
        col->addWidget(Kit::label(QStringLiteral("Tidak ada data"), c.onSurfaceVariant, 12), 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
}
