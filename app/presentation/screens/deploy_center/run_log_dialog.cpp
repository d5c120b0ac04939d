#include "presentation/screens/deploy_center/run_log_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/deploy/deploy_console_text.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QColor kRunLogBackground(0x0D, 0x11, 0x17);
const QColor kRunLogText(0xC9, 0xD1, 0xD9);

QWidget *runLogChip(const QString &icon, const QString &text, const QString &name) {
    const auto &c = AppTheme::colors();
    auto *chip = new QFrame;
    chip->setObjectName(name);
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }")
                            .arg(name, AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
    auto *h = new QHBoxLayout(chip);
    h->setContentsMargins(8, 3, 8, 3);
    h->setSpacing(4);
    h->addWidget(Kit::iconLabel(icon, c.secondaryText, 13));
    QLabel *l = Kit::label(text, c.onSurface, Kit::pt(8.5));
    l->setObjectName(QStringLiteral("chipText"));
    h->addWidget(l);
    return chip;
}

} // namespace

QString _statusLabel(const QString &status) {
    if (status == u"success") return tr_("dc_status_success");
    if (status == u"failed") return tr_("dc_status_failed");
    if (status == u"rolledback") return tr_("dc_status_rolledback");
    if (status == u"running") return tr_("dc_status_running");
    return status;
}

QColor _statusDotColor(const QString &status) {
    const auto &c = AppTheme::colors();
    if (status == u"success") return QColor(0x4C, 0xAF, 0x50);
    if (status == u"failed") return c.error;
    if (status == u"rolledback") return QColor(0xFF, 0x98, 0x00);
    return c.secondaryText;
}

QLabel *_statusDot(const QString &status, QWidget *parent) {
    QPixmap dot(7 * 2, 7 * 2);
    dot.setDevicePixelRatio(2);
    dot.fill(Qt::transparent);
    {
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_statusDotColor(status));
        p.drawEllipse(QRectF(0, 0, 7, 7));
    }
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("statusDot"));
    l->setProperty("status", status);
    l->setPixmap(dot);
    l->setFixedSize(7, 7);
    return l;
}

_RunLogDialog::_RunLogDialog(QWidget *host, DeployConfig config, DeployRun run)
    : OverlayPanel(host, Placement::centred, QSize(760, 4000), 0.8, 20), m_config(std::move(config)), m_run(std::move(run)) {
    setObjectName(QStringLiteral("runLogDialog"));
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(_statusDot(m_run.status));
    auto *title = new ElidedLabel(tr_("dc_run_log") + QStringLiteral(" — ") + m_config.alias);
    title->setObjectName(QStringLiteral("runLogTitle"));
    Kit::applyStyle(title, c.onSurface, Kit::pt(12.5), QFont::Bold);
    header->addWidget(title, 1);
    QPushButton *close = Kit::iconButton(QStringLiteral("close"), c.secondaryText, tr_("dc_close"), 20);
    close->setObjectName(QStringLiteral("runLogClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    header->addWidget(close);
    col->addLayout(header);

    auto *chipsHost = new QWidget;
    auto *chips = new FlowLayout(chipsHost, 6);
    chips->setContentsMargins(0, 0, 0, 0);
    auto addChip = [&](const QString &icon, const QString &text) {
        m_chips << text;
        chips->addWidget(runLogChip(icon, text, QStringLiteral("runLogChip")));
    };
    addChip(QStringLiteral("flag"), _statusLabel(m_run.status));
    addChip(QStringLiteral("schedule"), DeployConsoleText::fmtTime(m_run.startedAt));
    if (m_run.durationMs > 0)
        addChip(QStringLiteral("timer"), tr_("dc_log_duration") + QStringLiteral(": ") + DeployConsoleText::fmtDuration(m_run.durationMs));
    const QString commit = m_run.newSha && !m_run.newSha->isEmpty() ? *m_run.newSha : m_run.previousSha;
    if (!commit.isEmpty()) addChip(QStringLiteral("commit"), commit.left(12));
    col->addWidget(chipsHost);

    if (!m_run.summary.isEmpty()) {
        QLabel *summary = Kit::label(m_run.summary, c.onSurface, Kit::pt(10));
        summary->setObjectName(QStringLiteral("runLogSummary"));
        summary->setWordWrap(true);
        // Two lines at most: the label is held to two line heights and cut there.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2 + 2);
        summary->setToolTip(m_run.summary);
        col->addWidget(summary);
    }

    const bool blank = m_run.log.trimmed().isEmpty();
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("runLogPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#runLogPanel { background: %1; border-radius: 10px; }").arg(AppTheme::css(kRunLogBackground)));
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(12, 10, 12, 10);
    if (blank) {
        QLabel *empty = Kit::label(tr_("dc_log_empty"), QColor(255, 255, 255, 140), Kit::pt(9.5));
        empty->setObjectName(QStringLiteral("runLogEmpty"));
        pv->addWidget(empty);
        pv->addStretch(1);
    } else {
        auto *text = new QPlainTextEdit;
        text->setObjectName(QStringLiteral("runLogText"));
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setFrameShape(QFrame::NoFrame);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setFont(AppTheme::monospaceFont(9));
        text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; }")
                                .arg(AppTheme::css(kRunLogBackground), AppTheme::css(kRunLogText)));
        text->setPlainText(m_run.log);
        QTextCursor all(text->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spacing;
        spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(spacing);
        pv->addWidget(text, 1);
    }
    panel->setMinimumHeight(160);
    col->addWidget(panel, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_copy = Kit::textButton(tr_("dc_copy_all"));
    Kit::setButtonIcon(m_copy, QStringLiteral("content_copy"), c.primary);
    m_copy->setObjectName(QStringLiteral("runLogCopy"));
    m_copy->setEnabled(!blank);
    connect(m_copy, &QPushButton::clicked, this, &_RunLogDialog::copyAll);
    actions->addWidget(m_copy);
    QPushButton *done = Kit::filledButton(c.secondaryContainer, QString(), tr_("dc_close"));
    done->setObjectName(QStringLiteral("runLogDone"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    actions->addWidget(done);
    col->addLayout(actions);
}

QStringList _RunLogDialog::chipTexts() const { return m_chips; }

void _RunLogDialog::copyAll() {
    QApplication::clipboard()->setText(m_run.log);
    if (isVisible()) table_tools::showMessage(this, tr_("dc_log_copied"));
}

_RunLogDialog *_showRunLog(QWidget *anchor, const DeployConfig &config, const DeployRun &run) {
    auto *dialog = new _RunLogDialog(anchor->window(), config, run);
    dialog->open();
    return dialog;
}
