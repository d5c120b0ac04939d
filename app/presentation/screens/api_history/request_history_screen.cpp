#include "presentation/screens/api_history/request_history_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/services/api_workspace/request_history_storage.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QLabel *historyBadge(const QString &text, QRgb color, QWidget *parent) {
    return Kit::badge(text, QColor::fromRgba(color), 11, QFont::Bold, {.tint = 0.15, .radius = 4, .padY = 2, .padX = 6}, parent);
}

// A row of the list that opens the detail sheet when tapped.
class HistoryTile : public QWidget {
public:
    HistoryTile(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("historyTile"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }
    void paintEvent(QPaintEvent *) override {
        if (!underMouse()) return;
        QPainter p(this);
        p.fillRect(rect(), withOpacity(AppTheme::colors().onSurface, 0.04));
    }

private:
    std::function<void()> m_onTap;
};

// Text cut with an ellipsis after its second line.
class TwoLineLabel : public QLabel {
public:
    TwoLineLabel(QString text, QWidget *parent) : QLabel(parent), m_full(std::move(text)) {
        setToolTip(m_full);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {200, 2 * fontMetrics().lineSpacing()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        const int w = std::max(1, width());
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QString shown;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(w);
            if (++lines == 2) {
                const QString rest = m_full.mid(line.textStart());
                shown += fontMetrics().elidedText(rest, Qt::ElideRight, w);
                break;
            }
            shown += m_full.mid(line.textStart(), line.textLength()) + QLatin1Char('\n');
        }
        layout.endLayout();
        if (lines < 2) shown = m_full;
        if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
        setText(shown);
    }

private:
    QString m_full;
};

// The sheet's handle: dragging changes the height up to 95 %; let go low, it closes the sheet.
class DismissingHandle : public SheetHandle {
public:
    explicit DismissingHandle(OverlayPanel *sheet) : SheetHandle(sheet, 0.2, 0.95), m_panel(sheet) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        SheetHandle::mouseReleaseEvent(event);
        if (m_panel->heightFraction() < 0.5) m_panel->close();
    }

private:
    OverlayPanel *m_panel;
};

QWidget *historySectionTitle(const QString &text, QWidget *parent) {
    return Kit::caption(text.toUpper(), AppTheme::colors().onSurfaceVariant, 11, QFont::Bold, 1.2, parent);
}

QWidget *historyCodeBlock(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("historyCodeBlock"));
    box->setStyleSheet(
        QStringLiteral("#historyCodeBlock { background: %1; border-radius: 8px; }").arg(css(c.surfaceContainerHigh)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("historyCodeText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = AppTheme::monospaceFont();
    mono.setPixelSize(11);
    label->setFont(mono);
    Kit::setTextColor(label, c.onSurface);
    col->addWidget(label);
    return box;
}

} // namespace

RequestHistoryScreen::RequestHistoryScreen(ReplayFn onReplay, QWidget *parent)
    : QWidget(parent), m_onReplay(std::move(onReplay)) {
    setObjectName(QStringLiteral("requestHistoryScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#requestHistoryScreen { background: %1; }").arg(css(c.surface)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *br = new QHBoxLayout(bar);
    br->setContentsMargins(8, 8, 8, 8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20, bar);
    back->setObjectName(QStringLiteral("historyBack"));
    connect(back, &QPushButton::clicked, this, &RequestHistoryScreen::backRequested);
    m_deleteAll = Kit::iconButton(QStringLiteral("delete_sweep"), c.error, tr_("reqhist_delete_all"), 20, bar);
    m_deleteAll->setObjectName(QStringLiteral("historyDeleteAll"));
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { (void)clearAll(); });
    auto *title = Kit::label(QStringLiteral("Request History"), c.onSurface, 17, QFont::DemiBold, bar);
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setAlignment(Qt::AlignCenter);
    br->addWidget(back);
    br->addWidget(title, 1);
    br->addWidget(m_deleteAll);
    // The title stays centred whether or not the button shows.
    m_deleteAll->setSizePolicy([p = m_deleteAll->sizePolicy()]() mutable {
        p.setRetainSizeWhenHidden(true);
        return p;
    }());
    column->addWidget(bar);
    column->addWidget(Kit::divider(this));

    m_stack = new QStackedWidget(this);
    auto *busy = new QWidget(m_stack);
    auto *bl = new QVBoxLayout(busy);
    bl->addStretch(1);
    bl->addWidget(new BusySpinner(28, c.primary, busy), 0, Qt::AlignCenter);
    bl->addStretch(1);
    m_stack->addWidget(busy);

    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("historyEmpty"));
    auto *el = new QVBoxLayout(empty);
    el->setSpacing(8);
    el->addStretch(1);
    el->addWidget(Kit::iconLabel(QStringLiteral("history"), withOpacity(c.onSurfaceVariant, 0.45), 48, empty), 0,
                  Qt::AlignCenter);
    el->addWidget(Kit::label(tr_("reqhist_no_history_yet"), c.onSurfaceVariant, 15, QFont::Medium, empty), 0, Qt::AlignCenter);
    el->addWidget(
        Kit::label(tr_("reqhist_send_first_request_hint"), withOpacity(c.onSurfaceVariant, 0.7), 12, QFont::Normal, empty), 0,
        Qt::AlignCenter);
    el->addStretch(1);
    m_stack->addWidget(empty);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("historyList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("historyListBody"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);

    rebuild();
    (void)load();
}

QFuture<void> RequestHistoryScreen::load() {
    auto done = async::startedPromise<void>();
    RequestHistoryStorage::load().then(this, [this, done](const QList<RequestHistoryEntry> &entries) {
        m_entries = entries;
        m_loading = false;
        rebuild();
        Q_EMIT loaded();
        done->finish();
    });
    return done->future();
}

QString RequestHistoryScreen::timeAgo(const QDateTime &stamp, const QDateTime &now) {
    const qint64 seconds = stamp.msecsTo(now) / 1000;
    if (seconds < 60) return QString::number(seconds) + QStringLiteral("s ago");
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = seconds / 3600;
    if (hours > 23) return QString::number(seconds / 86400) + QStringLiteral("d ago");
    return QString::number(hours) + QStringLiteral("h ago");
}

QRgb RequestHistoryScreen::methodColor(const QString &method) {
    if (method == QLatin1String("GET")) return 0xFF10B981;
    if (method == QLatin1String("POST")) return 0xFFF59E0B;
    if (method == QLatin1String("PUT")) return 0xFF3B82F6;
    if (method == QLatin1String("PATCH")) return 0xFF8B5CF6;
    if (method == QLatin1String("DELETE")) return 0xFFEF4444;
    return 0xFF9E9E9E;
}

QRgb RequestHistoryScreen::statusColor(int statusCode) {
    if (statusCode >= 200 && statusCode < 300) return 0xFF10B981;
    if (statusCode >= 300 && statusCode < 400) return 0xFFF59E0B;
    if (statusCode >= 400) return 0xFFEF4444;
    return 0xFF9E9E9E;
}

QString RequestHistoryScreen::responseText(const QString &responseBody) {
    const auto decoded = json::parse(responseBody);
    return decoded ? json::dump(*decoded, 2) : responseBody;
}

void RequestHistoryScreen::rebuild() {
    m_deleteAll->setVisible(!m_loading && !m_entries.isEmpty());
    if (m_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    Kit::clearLayout(m_listLayout);
    if (m_entries.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (i > 0) m_listLayout->addWidget(Kit::divider(m_list));
        m_listLayout->addWidget(buildTile(m_entries[i], now));
    }
    m_listLayout->addStretch(1);
    m_stack->setCurrentIndex(2);
}

QWidget *RequestHistoryScreen::buildTile(const RequestHistoryEntry &entry, const QDateTime &now) {
    const auto &c = AppTheme::colors();
    auto *tile = new HistoryTile([this, entry] { showDetail(entry); }, m_list);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto *method = historyBadge(entry.method, methodColor(entry.method), tile);
    method->setObjectName(QStringLiteral("historyMethod"));
    row->addWidget(method, 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *url = Kit::styled(new ElidedLabel(entry.url, tile), c.onSurface, 13, QFont::Medium);
    url->setObjectName(QStringLiteral("historyUrl"));
    col->addWidget(url);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    auto *status = historyBadge(QString::number(entry.statusCode), statusColor(entry.statusCode), tile);
    status->setObjectName(QStringLiteral("historyStatus"));
    meta->addWidget(status);
    meta->addWidget(
        Kit::label(QString::number(entry.responseTimeMs) + QStringLiteral(" ms"), c.onSurfaceVariant, 12, QFont::Normal, tile));
    if (entry.responseTruncated) {
        auto *mark = Kit::label(tr_("reqhist_truncated"), c.error, 11, QFont::Medium, tile);
        mark->setObjectName(QStringLiteral("historyTruncatedMark"));
        meta->addWidget(mark);
    }
    meta->addStretch(1);
    auto *age = Kit::label(timeAgo(entry.timestamp.time, now), c.onSurfaceVariant, 11, QFont::Normal, tile);
    age->setObjectName(QStringLiteral("historyAge"));
    meta->addWidget(age);
    col->addLayout(meta);
    row->addLayout(col, 1);
    return tile;
}

OverlayPanel *RequestHistoryScreen::showDetail(const RequestHistoryEntry &entry) {
    if (!window()) return nullptr;
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(4000, 4000), 0.75, 20);
    sheet->setObjectName(QStringLiteral("historyDetailSheet"));
    auto *body = sheet->body();
    auto *col = sheet->bodyLayout();
    col->addWidget(new DismissingHandle(sheet), 0, Qt::AlignHCenter);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(20, 4, 20, 0);
    content->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(historyBadge(entry.method, methodColor(entry.method), body), 0, Qt::AlignTop);
    auto *url = new TwoLineLabel(entry.url, body);
    url->setObjectName(QStringLiteral("historyDetailUrl"));
    Kit::applyStyle(url, c.onSurface, 14, QFont::Medium);
    head->addWidget(url, 1);
    content->addLayout(head);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    meta->addWidget(historyBadge(QString::number(entry.statusCode), statusColor(entry.statusCode), body));
    meta->addWidget(
        Kit::label(QString::number(entry.responseTimeMs) + QStringLiteral(" ms"), c.onSurfaceVariant, 12, QFont::Normal, body));
    meta->addStretch(1);
    auto *replay = Kit::filledButton(c.primary, QStringLiteral("replay"), QStringLiteral("Replay"), body);
    replay->setObjectName(QStringLiteral("historyReplay"));
    meta->addWidget(replay);
    content->addLayout(meta);
    col->addLayout(content);
    col->addSpacing(8);
    col->addWidget(Kit::divider(body));

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("historyDetailSections"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *sections = new QWidget;
    sections->setObjectName(QStringLiteral("historyDetailBody"));
    auto *sl = new QVBoxLayout(sections);
    sl->setContentsMargins(20, 12, 20, 20);
    sl->setSpacing(0);
    auto addSection = [&](const QString &title, const QString &text) {
        if (sl->count() > 0) sl->addSpacing(12);
        sl->addWidget(historySectionTitle(title, sections));
        sl->addSpacing(6);
        sl->addWidget(historyCodeBlock(text, sections));
    };
    if (!entry.headers.isEmpty()) addSection(QStringLiteral("Headers"), entry.headers);
    if (!entry.body.isEmpty()) addSection(QStringLiteral("Body"), entry.body);
    addSection(QStringLiteral("Response"), responseText(entry.responseBody));
    if (entry.responseTruncated) {
        const QLocale locale;
        auto *note = Kit::label(tr_("reqhist_truncated_note")
                                    .arg(locale.formattedDataSize(entry.responseBody.toUtf8().size()),
                                         locale.formattedDataSize(entry.responseSize)),
                                c.error, 12, QFont::Normal, sections);
        note->setObjectName(QStringLiteral("historyTruncatedNote"));
        sl->addSpacing(6);
        sl->addWidget(note);
    }
    sl->addStretch(1);
    scroll->setWidget(sections);
    col->addWidget(scroll, 1);

    connect(replay, &QPushButton::clicked, sheet, [this, sheet, entry] {
        sheet->close();
        if (m_onReplay) m_onReplay(entry);
    });
    sheet->open();
    return sheet;
}

QFuture<void> RequestHistoryScreen::clearAll() {
    auto done = async::startedPromise<void>();
    ConfirmSpec spec;
    spec.title = tr_("reqhist_delete_all_history_q");
    spec.text = trCount_(m_entries.size(), "reqhist_entries_will_be_deleted");
    spec.cancelText = tr_("reqhist_cancel");
    spec.confirmText = tr_("reqhist_delete");
    spec.destructive = true;
    askConfirm(this, spec).then(this, [this, done](bool yes) {
        if (!yes) return done->finish();
        RequestHistoryStorage::clear().then(this, [this, done] { load().then(this, [done] { done->finish(); }); });
    });
    return done->future();
}
