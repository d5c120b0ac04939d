#include "presentation/screens/sftp_manager/sftp_manager_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/sftp_manager/filezilla_import_dialog.h"
#include "presentation/screens/sftp_manager/panel_wrapper.h"
#include "presentation/screens/sftp_manager/sftp_manager_widgets.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

namespace {

constexpr int kSideBySideWidth = 600;

QString managerText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

} // namespace

SftpManagerScreen::SftpManagerScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sftpManagerScreen"));
    m_dark = AppTheme::isDark();
    auto *watch = new QTimer(this);
    watch->setInterval(1000);
    connect(watch, &QTimer::timeout, this, &SftpManagerScreen::watchConnections);
    watch->start();
    // A folder of thousands of files changes the list thousands of times: redraw once per burst.
    m_transfers = new SftpTransfers(
        [this] {
            if (m_redrawPending) return;
            m_redrawPending = true;
            QTimer::singleShot(40, this, [this] {
                m_redrawPending = false;
                refresh();
    m_transfers->setAskReplace([this](const QString &name) { return askReplace(this, name); });
            });
        },
        this);
    auto *root = new QVBoxLayout(this);
    m_root = root;
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildAppBar();
    root->addWidget(m_appBar);
    root->addWidget(Kit::divider(this));

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("sftpBody"));
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    auto actionsFor = [this](int slot) {
        PanelWrapper::Actions a;
        a.onConnected = [this, slot](std::shared_ptr<SftpPanelData> data) { onConnected(slot, std::move(data)); };
        a.onLocal = [this, slot] { onLocal(slot); };
        a.onClose = [this, slot] { onClose(slot); };
        a.onChanged = [this] { refresh(); };
        return a;
    };
    m_firstWrapper = new PanelWrapper(actionsFor(0), m_transfers, m_body);
    m_secondWrapper = new PanelWrapper(actionsFor(1), m_transfers, m_body);
    m_firstWrapper->setObjectName(QStringLiteral("sftpSlotFirst"));
    m_secondWrapper->setObjectName(QStringLiteral("sftpSlotSecond"));
    TutorialKeys::sftpLocalPanel().attach(m_firstWrapper);
    TutorialKeys::sftpRemotePanel().attach(m_secondWrapper);
    m_divider = new QWidget(m_body);
    m_divider->setObjectName(QStringLiteral("sftpSlotDivider"));
    m_divider->setAutoFillBackground(true);
    m_bodyLayout->addWidget(m_firstWrapper, 1);
    m_bodyLayout->addWidget(m_divider);
    m_bodyLayout->addWidget(m_secondWrapper, 1);
    root->addWidget(m_body, 1);
    m_body->installEventFilter(this);
    m_queueBar = new QWidget(this);
    m_queueBar->setObjectName(QStringLiteral("sftpQueueBar"));
    m_queueBar->setFixedHeight(160);
    new QVBoxLayout(m_queueBar);
    TutorialKeys::sftpQueue().attach(m_queueBar);
    root->addWidget(m_queueBar);
    applyLayout();
    refresh();
    CoachMarkOverlay::startWhenReady(this, TutorialId::sftp, 500, [] { return tutorialSteps(TutorialId::sftp); });
}

TransferList &SftpManagerScreen::transfers() { return m_transfers->items(); }

SftpManagerScreen::~SftpManagerScreen() {
    for (PanelState *state : {&m_first, &m_second}) {
        if (!state->data) continue;
        if (StoreRegistry::current()) stores<ActiveSessionProvider>().removeSftpSession(state->data->profile.id, state->data->ssh);
        state->data->dispose();
    }
}

void SftpManagerScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("sftpAppBar"));
    auto *l = new QHBoxLayout(m_appBar);
    l->setContentsMargins(8, 6, 12, 6);
    l->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20, m_appBar);
    connect(back, &QPushButton::clicked, this, [this] {
        if (RouteStack *stack = RouteStack::nearest(this); stack && stack->canPop()) stack->pop();
    });
    l->addWidget(back);
    l->addWidget(Kit::iconTile(QStringLiteral("folder"), QColor(0x0EA5E9), 16, 28, 8, m_appBar));
    l->addWidget(Kit::label(QStringLiteral("SFTP Manager"), c.onSurface, 16, QFont::Bold, m_appBar));
    m_badge = Kit::badge(QString(), QColor(0x10B981), 11, QFont::DemiBold, {}, m_appBar);
    m_badge->setObjectName(QStringLiteral("sftpActiveBadge"));
    l->addWidget(m_badge);
    l->addStretch();
    auto *import = Kit::iconButton(QStringLiteral("upload_file"), c.onSurfaceVariant, managerText("sftp_import_filezilla"), 20, m_appBar);
    import->setObjectName(QStringLiteral("sftpImportFileZilla"));
    connect(import, &QPushButton::clicked, this, [this] { new FileZillaImportDialog(this); });
    l->addWidget(import);
    m_hintWide = new QWidget(m_appBar);
    auto *hw = new QHBoxLayout(m_hintWide);
    hw->setContentsMargins(0, 0, 0, 0);
    hw->setSpacing(4);
    hw->addWidget(Kit::iconLabel(QStringLiteral("swap_horiz"), c.onSurfaceVariant, 16, m_hintWide));
    hw->addWidget(Kit::label(managerText("sftp_drag_hint"), c.onSurfaceVariant, 11, QFont::Normal, m_hintWide));
    m_hintWide->setObjectName(QStringLiteral("sftpDragHint"));
    l->addWidget(m_hintWide);
    m_hintNarrow = Kit::iconLabel(QStringLiteral("swap_vert"), c.onSurfaceVariant, 16, m_appBar);
    m_hintNarrow->setObjectName(QStringLiteral("sftpDragHintNarrow"));
    l->addWidget(m_hintNarrow);
}

QFuture<ReplaceAnswer> SftpManagerScreen::askReplace(QWidget *parent, const QString &name) {
    auto promise = async::startedPromise<ReplaceAnswer>();
    auto *box = new QMessageBox(QMessageBox::Question, managerText("sftp_replace_title"), managerText("sftp_replace_text").arg(utf8::shownName(name)),
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("sftpReplaceDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    const struct {
        const char *text, *objectName;
        ReplaceAnswer answer;
        QMessageBox::ButtonRole role;
    } choices[] = {
        {"sftp_replace_replace", "replaceButton", ReplaceAnswer::replace, QMessageBox::AcceptRole},
        {"sftp_replace_skip", "skipButton", ReplaceAnswer::skip, QMessageBox::RejectRole},
        {"sftp_replace_all", "replaceAllButton", ReplaceAnswer::replaceAll, QMessageBox::YesRole},
        {"sftp_replace_cancel", "cancelButton", ReplaceAnswer::cancel, QMessageBox::DestructiveRole},
    };
    auto answers = std::make_shared<QHash<QAbstractButton *, ReplaceAnswer>>();
    for (const auto &c : choices) {
        QPushButton *b = box->addButton(managerText(c.text), c.role);
        b->setObjectName(QString::fromLatin1(c.objectName));
        answers->insert(b, c.answer);
        if (c.answer == ReplaceAnswer::skip) box->setEscapeButton(b);
    }
    auto answered = std::make_shared<bool>(false);
    auto finish = [promise, answered](ReplaceAnswer a) {
        if (std::exchange(*answered, true)) return;
        promise->addResult(a);
        promise->finish();
    };
    QObject::connect(box, &QMessageBox::buttonClicked, box, [finish, answers](QAbstractButton *b) { finish(answers->value(b, ReplaceAnswer::skip)); });
    QObject::connect(box, &QObject::destroyed, [finish] { finish(ReplaceAnswer::skip); }); // closed: the file stays
    box->open();
    return promise->future();
}

int SftpManagerScreen::activeSlots() const {
    // A server panel whose connection was lost is not active.
    auto active = [](const PanelState &s) { return s.mode != PanelMode::none && !(s.data && s.data->isLost()); };
    return (active(m_first) ? 1 : 0) + (active(m_second) ? 1 : 0);
}

void SftpManagerScreen::watchConnections() {
    // The client tells nobody when it loses its connection: a look each second notices.
    const bool lost = (m_first.data && m_first.data->isLost()) || (m_second.data && m_second.data->isLost());
    if (lost != m_anyLost) {
        m_anyLost = lost;
        refresh();
    }
}

void SftpManagerScreen::refresh() {
    const bool side = m_sideBySide;
    m_firstWrapper->setState(managerText(side ? "sftp_side_left" : "sftp_side_top"), m_first, m_second);
    m_secondWrapper->setState(managerText(side ? "sftp_side_right" : "sftp_side_bottom"), m_second, m_first);
    const int active = activeSlots();
    m_badge->setVisible(active > 0);
    m_badge->setText(QString::number(active) + QLatin1Char(' ') + managerText("sftp_active"));
    QWidget *w = window();
    const bool wide = (w ? w->width() : width()) >= kSideBySideWidth;
    m_hintWide->setVisible(wide);
    m_hintNarrow->setVisible(!wide);
    rebuildQueueBar();
}

void SftpManagerScreen::rebuildQueueBar() {
    const TransferList &items = m_transfers->items();
    m_queueBar->setVisible(!items.isEmpty());
    auto *outer = static_cast<QVBoxLayout *>(m_queueBar->layout());
    if (!m_chipRow) {
        outer->setContentsMargins(12, 8, 12, 8);
        outer->setSpacing(6);
        m_queueHead = new QWidget(m_queueBar);
        new QHBoxLayout(m_queueHead);
        m_queueHead->layout()->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(m_queueHead);
        auto *scroll = new QScrollArea(m_queueBar);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
        m_chipRow = new QWidget(scroll);
        m_chipRow->setObjectName(QStringLiteral("queueChips"));
        auto *rl = new QHBoxLayout(m_chipRow);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(8);
        scroll->setWidget(m_chipRow);
        outer->addWidget(scroll, 1);
    }
    // The header: counts and commands, cheap to build again.
    auto *head = static_cast<QHBoxLayout *>(m_queueHead->layout());
    Kit::clearLayout(head);
    const auto &c = AppTheme::colors();
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(QStringLiteral("swap_vert"), c.onSurfaceVariant, 16, m_queueHead));
    head->addWidget(Kit::label(managerText("sftp_queue"), c.onSurface, 13, QFont::DemiBold, m_queueHead));
    int running = 0, done = 0, failed = 0;
    bool anyRetry = false;
    for (const auto &item : items) {
        running += item->status == TransferStatus::inProgress;
        done += item->status == TransferStatus::done;
        failed += item->status == TransferStatus::error;
        anyRetry = anyRetry || item->retryable();
    }
    auto badge = [&](int n, const QString &text, TransferStatus status, const char *name) {
        if (n <= 0) return;
        auto *b = queueBadge(QString::number(n) + text, QueueChip::statusColor(status), m_queueHead);
        b->setObjectName(QString::fromLatin1(name));
        head->addWidget(b);
    };
    badge(running, QLatin1Char(' ') + managerText("sftp_running"), TransferStatus::inProgress, "queueRunning");
    badge(done, QLatin1Char(' ') + managerText("sftp_done_label"), TransferStatus::done, "queueDone");
    badge(failed, QStringLiteral(" error"), TransferStatus::error, "queueFailed");
    head->addStretch();
    if (anyRetry) {
        auto *all = Kit::textButton(managerText("sftp_retry_all"), m_queueHead);
        all->setObjectName(QStringLiteral("queueRetryAll"));
        Kit::setButtonIcon(all, QStringLiteral("refresh"), QueueChip::statusColor(TransferStatus::error), 16);
        connect(all, &QPushButton::clicked, this, [this] { (void)m_transfers->retryAll(); });
        head->addWidget(all);
    }
    auto *clear = Kit::textButton(managerText("sftp_clear_done"), m_queueHead);
    clear->setObjectName(QStringLiteral("queueClear"));
    connect(clear, &QPushButton::clicked, this, [this] { m_transfers->clearEnded(); });
    head->addWidget(clear);

    // The chips: only entries that are new or changed get a new chip, so a folder of thousands
    // of files does not rebuild thousands of chips on each change.
    auto *rl = static_cast<QHBoxLayout *>(m_chipRow->layout());
    while (QLayoutItem *it = rl->takeAt(0)) delete it; // the chips stay
    QHash<const TransferItem *, ShownChip> kept;
    for (const auto &item : items) {
        ShownChip shown = m_chips.take(item.get());
        if (!shown.chip || shown.status != item->status || shown.error != item->error) {
            delete shown.chip;
            std::weak_ptr<TransferItem> weak = item;
            shown.chip = new QueueChip(*item, [this, weak] {
                if (auto i = weak.lock()) (void)m_transfers->retry(i);
            }, m_chipRow);
            shown.status = item->status;
            shown.error = item->error;
        }
        rl->addWidget(shown.chip, 0, Qt::AlignTop);
        kept.insert(item.get(), shown);
    }
    for (const ShownChip &gone : std::as_const(m_chips)) delete gone.chip;
    m_chips = kept;
    rl->addStretch();
}

void SftpManagerScreen::applyLayout() {
    m_sideBySide = m_body->width() >= kSideBySideWidth;
    m_bodyLayout->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (m_sideBySide) m_divider->setFixedSize(1, QWIDGETSIZE_MAX);
    else m_divider->setFixedSize(QWIDGETSIZE_MAX, 1);
    m_divider->setMinimumSize(m_sideBySide ? QSize(1, 0) : QSize(0, 1));
    QPalette p = m_divider->palette();
    p.setColor(QPalette::Window, AppTheme::colors().outlineVariant);
    m_divider->setPalette(p);
}

void SftpManagerScreen::onConnected(int slot, std::shared_ptr<SftpPanelData> data) {
    if (!data) return;
    if (data->ssh && StoreRegistry::current()) stores<ActiveSessionProvider>().addSftpSession(data->profile, data->ssh);
    m_transfers->watchConnection(data);
    slotState(slot) = {PanelMode::remote, std::move(data)};
    // The picker that called lies on the stack: replace it once its call has returned.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void SftpManagerScreen::onLocal(int slot) {
    slotState(slot) = {PanelMode::local, nullptr};
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void SftpManagerScreen::onClose(int slot) {
    PanelState &state = slotState(slot);
    if (state.mode == PanelMode::remote && state.data) {
        if (StoreRegistry::current()) stores<ActiveSessionProvider>().removeSftpSession(state.data->profile.id, state.data->ssh);
        state.data->dispose();
    }
    state = {PanelMode::none, nullptr};
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void SftpManagerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    QWidget *w = window();
    const bool wide = (w ? w->width() : width()) >= kSideBySideWidth;
    m_hintWide->setVisible(wide);
    m_hintNarrow->setVisible(!wide);
}

bool SftpManagerScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_body && event->type() == QEvent::Resize) {
        const bool before = m_sideBySide;
        applyLayout();
        if (before != m_sideBySide) refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void SftpManagerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark)) return;
    applyLayout();
}

WF_TOOL_SCREEN(sftp, [](const ToolScreenContext &) -> QWidget * { return new SftpManagerScreen; });
