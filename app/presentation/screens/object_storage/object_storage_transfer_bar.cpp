#include "presentation/screens/object_storage/object_storage_transfer_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using Status = ObjectStorageTransfer::Status;

ObjectStorageTransferBar::ObjectStorageTransferBar(ObjectStorageTransfers *transfers, QWidget *parent)
    : QWidget(parent), m_transfers(transfers) {
    setObjectName(QStringLiteral("osTransferBar"));
    m_shownDark = AppTheme::isDark();
    build();
    connect(m_transfers, &ObjectStorageTransfers::changed, this, [this] { refresh(); });
    refresh();
}

void ObjectStorageTransferBar::build() {
    const auto &cs = AppTheme::colors();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#osTransferBar { background: %1; }").arg(AppTheme::css(cs.surfaceContainerLow)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Kit::divider(this));
    m_head = new QWidget(this);
    m_head->setObjectName(QStringLiteral("osTransferHead"));
    m_head->setCursor(Qt::PointingHandCursor);
    m_head->installEventFilter(this);
    auto *h = new QHBoxLayout(m_head);
    h->setContentsMargins(14, 6, 8, 6);
    m_icon = Kit::iconLabel(QStringLiteral("sync"), cs.primary, 18, m_head);
    h->addWidget(m_icon);
    m_text = Kit::label(QString(), cs.onSurface, Kit::pt(10), QFont::DemiBold, m_head);
    m_text->setObjectName(QStringLiteral("osTransferHeader"));
    h->addWidget(m_text, 1);
    m_clear = Kit::textButton(tr_("os_clear"), m_head);
    m_clear->setObjectName(QStringLiteral("osTransferClear"));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_transfers->clearFinished(); });
    h->addWidget(m_clear);
    m_chevron = Kit::iconButton(QStringLiteral("expand_less"), cs.onSurfaceVariant, QString(), 18, m_head);
    m_chevron->setObjectName(QStringLiteral("osTransferChevron"));
    connect(m_chevron, &QPushButton::clicked, this, [this] { m_transfers->setExpanded(!m_transfers->expanded()); });
    h->addWidget(m_chevron);
    v->addWidget(m_head);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("osTransferList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(inner);
    m_rowsLayout->setContentsMargins(8, 0, 8, 6);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch();
    m_scroll->setWidget(inner);
    v->addWidget(m_scroll);
}

ObjectStorageTransferBar::Row ObjectStorageTransferBar::makeRow(const ObjectStorageTransferPtr &t) {
    const auto &cs = AppTheme::colors();
    Row row;
    row.transfer = t;
    row.widget = new QWidget(m_scroll->widget());
    row.widget->setObjectName(QStringLiteral("osTransferRow"));
    row.widget->setFixedHeight(kRowHeight);
    auto *h = new QHBoxLayout(row.widget);
    h->setContentsMargins(6, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(t->isUpload ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                                t->isUpload ? cs.primary : cs.secondary, 16, row.widget));
    auto *name = Kit::styled(new ElidedLabel(t->name, row.widget), cs.onSurface, Kit::pt(9));
    name->setMinimumWidth(60);
    h->addWidget(name, 2);
    row.bar = new QProgressBar(row.widget);
    row.bar->setObjectName(QStringLiteral("osTransferProgress"));
    row.bar->setTextVisible(false);
    row.bar->setFixedHeight(4);
    h->addWidget(row.bar, 3);
    row.status = Kit::styled(new ElidedLabel(QString(), row.widget), cs.onSurfaceVariant, Kit::pt(9));
    row.status->setObjectName(QStringLiteral("osTransferStatus"));
    row.status->setMinimumWidth(40);
    h->addWidget(row.status, 3);
    row.amount = Kit::label(QString(), cs.onSurfaceVariant, AppTheme::monospaceFont(8), row.widget);
    row.amount->setObjectName(QStringLiteral("osTransferAmount"));
    row.amount->setMinimumWidth(120);
    row.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(row.amount);
    row.stop = Kit::iconButton(QStringLiteral("stop_circle"), cs.error, QString(), 16, row.widget);
    row.stop->setObjectName(QStringLiteral("osTransferStop"));
    const std::weak_ptr<ObjectStorageTransfer> weak = t;
    connect(row.stop, &QPushButton::clicked, this, [this, weak] {
        if (const auto held = weak.lock()) m_transfers->requestCancel(held);
    });
    h->addWidget(row.stop);
    return row;
}

void ObjectStorageTransferBar::updateRow(Row &row) {
    const auto &cs = AppTheme::colors();
    const ObjectStorageTransfer &t = *row.transfer;
    const bool running = t.status == Status::run;
    row.bar->setVisible(running);
    row.status->setVisible(!running);
    if (running) {
        if (t.total < 1) {
            row.bar->setRange(0, 0); // indeterminate
        } else {
            row.bar->setRange(0, 1000);
            row.bar->setValue(int(t.progress() * 1000));
        }
    } else {
        const QString text = t.status == Status::ok       ? tr_("os_transfer_ok")
                             : t.status == Status::cancel ? tr_("os_transfer_cancelled")
                                                          : QString(t.error).replace(QLatin1Char('\n'), QLatin1Char(' '));
        row.status->setFullText(text);
        if (t.status == Status::err) row.status->setToolTip(t.error); // with the hint on its own line
        Kit::setTextColor(row.status, t.status == Status::ok ? cs.onSurfaceVariant : cs.error);
    }
    row.amount->setText(t.amount());
    row.stop->setVisible(running);
}

void ObjectStorageTransferBar::refresh() {
    const auto &cs = AppTheme::colors();
    const auto &all = m_transfers->transfers();
    setVisible(!all.isEmpty());
    const int running = m_transfers->running(), failed = m_transfers->failed();
    Kit::setIcon(m_icon,
                 running > 0  ? QStringLiteral("sync")
                 : failed > 0 ? QStringLiteral("error")
                              : QStringLiteral("check_circle"),
                 failed > 0 ? cs.error : cs.primary, 18);
    m_text->setText(m_transfers->headerText());
    m_clear->setVisible(running == 0);
    Kit::setButtonIcon(m_chevron, m_transfers->expanded() ? QStringLiteral("expand_more") : QStringLiteral("expand_less"),
                       cs.onSurfaceVariant, 18);
    m_scroll->setVisible(m_transfers->expanded());

    // New transfers arrive at the front: only their rows are made; any other change rebuilds.
    const qsizetype added = all.size() - m_rows.size();
    bool tail = added >= 0;
    for (qsizetype i = 0; tail && i < m_rows.size(); ++i) tail = m_rows[i].transfer == all[added + i];
    if (!tail) {
        for (const Row &r : m_rows) delete r.widget;
        m_rows.clear();
    }
    const qsizetype fresh = all.size() - m_rows.size();
    for (qsizetype i = fresh - 1; i >= 0; --i) {
        m_rows.prepend(makeRow(all[i]));
        m_rowsLayout->insertWidget(0, m_rows.first().widget);
        updateRow(m_rows.first());
    }
    // A progress chunk or an outcome changes the running rows and the one that just ended.
    for (Row &r : m_rows)
        if (r.transfer->status == Status::run || r.status->fullText().isEmpty()) updateRow(r);
    // As high as the rows, at most kListMaxHeight; the rest scrolls.
    m_scroll->setFixedHeight(qMin(kListMaxHeight, int(m_rows.size()) * kRowHeight + 6));
}

bool ObjectStorageTransferBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_head && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_transfers->setExpanded(!m_transfers->expanded());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ObjectStorageTransferBar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        for (const Row &r : m_rows) delete r.widget;
        m_rows.clear();
        delete layout();
        qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        build();
        refresh();
    }
}
