#include "presentation/screens/projects/project_info_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {
QString projectInfoText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QLabel *projectInfoSection(const QString &text, QWidget *parent) {
    auto *l = Kit::label(text.toUpper(), AppTheme::colors().onSurfaceVariant, 11, QFont::Bold, parent);
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    l->setFont(f);
    return l;
}

QWidget *projectInfoChip(const QString &icon, int number, const QString &label, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("projectInfoStat"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#projectInfoStat { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08)), AppTheme::css(AppTheme::withOpacity(c.primary, 0.25))));
    auto *h = new QHBoxLayout(chip);
    h->setContentsMargins(10, 6, 12, 6);
    h->setSpacing(6);
    h->addWidget(Kit::iconLabel(icon, c.primary, 16, chip));
    auto *text = new QLabel(chip);
    text->setObjectName(QStringLiteral("projectInfoStatText"));
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<b>%1</b> %2").arg(number).arg(label.toHtmlEscaped()));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(AppTheme::css(c.onSurface)));
    h->addWidget(text);
    return chip;
}
} // namespace

ProjectInfoDialog::ProjectInfoDialog(QWidget *host, const QString &projectId)
    : BoardDialogFrame(host, 500, 640, QStringLiteral("projectInfoDialog")), m_projectId(projectId) {
    const auto &c = AppTheme::colors();
    setEnterConfirms(false);
    header()->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 20, this));
    m_name = Kit::label(QString(), c.onSurface, 16, QFont::Bold, this);
    m_name->setObjectName(QStringLiteral("projectInfoName"));
    header()->addWidget(m_name, 1);
    finishHeader();

    QVBoxLayout *b = body();
    b->addWidget(projectInfoSection(projectInfoText("projdet_description"), this));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("projectInfoDescription"));
    m_description->setPlaceholderText(projectInfoText("projdet_description_hint"));
    m_description->setTabChangesFocus(true);
    m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background:%1; border:1px solid %2; border-radius:10px; padding:4px 6px; color:%3; }")
                                     .arg(AppTheme::css(c.inputFill), AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
    if (const auto p = stores<ProjectProvider>().projectById(projectId)) m_description->setPlainText(p->description);
    auto fit = [f = m_description] {
        const int lines = std::clamp(int(f->document()->size().height()), 1, 3);
        f->setFixedHeight(f->fontMetrics().lineSpacing() * lines + int(2 * f->document()->documentMargin()) + 14);
    };
    connect(m_description->document(), &QTextDocument::contentsChanged, this, fit);
    fit();
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        auto &projects = stores<ProjectProvider>();
        auto p = projects.projectById(m_projectId);
        if (!p) return;
        p->description = m_description->toPlainText();
        (void)projects.update(*p);
    });
    b->addWidget(m_description);
    b->addSpacing(6);
    b->addWidget(projectInfoSection(projectInfoText("projdet_stats"), this));
    m_statsHost = new QWidget(this);
    m_stats = new FlowLayout(m_statsHost, 8);
    m_stats->setContentsMargins(0, 0, 0, 0);
    b->addWidget(m_statsHost);
    b->addSpacing(6);
    b->addWidget(projectInfoSection(projectInfoText("projdet_activity"), this));
    m_activity = new QVBoxLayout;
    m_activity->setSpacing(6);
    b->addLayout(m_activity);
    b->addSpacing(16);

    connect(&stores<ProjectProvider>(), &Store::changed, this, &ProjectInfoDialog::rebuild);
    connect(&stores<TasksProvider>(), &Store::changed, this, &ProjectInfoDialog::rebuild);
    rebuild();
}

void ProjectInfoDialog::rebuild() {
    const auto &c = AppTheme::colors();
    auto &projects = stores<ProjectProvider>();
    auto &tasks = stores<TasksProvider>();
    if (const auto p = projects.projectById(m_projectId)) m_name->setText(p->name);
    Kit::clearLayout(m_stats);
    const QList<TaskItem> live = tasks.byProject(m_projectId);
    int done = 0, files = 0;
    for (const TaskItem &t : live) {
        done += t.isCompleted ? 1 : 0;
        files += int(t.attachments.size());
    }
    m_stats->addWidget(projectInfoChip(QStringLiteral("style"), int(live.size()), projectInfoText("projdet_cards"), m_statsHost));
    m_stats->addWidget(projectInfoChip(QStringLiteral("check_circle_outline"), done, QStringLiteral("done"), m_statsHost));
    m_stats->addWidget(projectInfoChip(QStringLiteral("view_column"), int(projects.columnsOf(m_projectId).size()), projectInfoText("projdet_columns"), m_statsHost));
    m_stats->addWidget(projectInfoChip(QStringLiteral("attach_file"), files, projectInfoText("projdet_attachments"), m_statsHost));
    const int trashed = int(tasks.trashedByProject(m_projectId).size());
    if (trashed >= 1) m_stats->addWidget(projectInfoChip(QStringLiteral("delete_outline"), trashed, projectInfoText("projdet_trash"), m_statsHost));

    Kit::clearLayout(m_activity);
    const auto entries = tasks.activityOf(m_projectId);
    if (entries.isEmpty()) {
        auto *none = Kit::label(projectInfoText("projdet_no_activity"), c.onSurfaceVariant, 13, QFont::Normal, this);
        none->setObjectName(QStringLiteral("projectInfoNoActivity"));
        m_activity->addWidget(none);
        return;
    }
    for (const auto &[time, text] : entries) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("projectInfoActivity"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto *dot = new QLabel(row);
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(AppTheme::css(c.primary)));
        h->addWidget(dot, 0, Qt::AlignTop | Qt::AlignHCenter);
        auto *t = Kit::label(text, c.onSurface, 13, QFont::Normal, row);
        t->setObjectName(QStringLiteral("projectInfoActivityText"));
        t->setWordWrap(true);
        h->addWidget(t, 1);
        auto *when = Kit::label(_relTime(time.time), c.onSurfaceVariant, 11, QFont::Normal, row);
        when->setObjectName(QStringLiteral("projectInfoActivityTime"));
        h->addWidget(when, 0, Qt::AlignTop);
        m_activity->addWidget(row);
    }
}

QStringList ProjectInfoDialog::statTexts() const {
    QStringList out;
    for (QLabel *l : m_statsHost->findChildren<QLabel *>(QStringLiteral("projectInfoStatText")))
        if (!Kit::isDiscarded(l, m_statsHost)) out << QString(l->text()).remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
    return out;
}

QStringList ProjectInfoDialog::activityTexts() const {
    QStringList out;
    for (QLabel *l : findChildren<QLabel *>(QStringLiteral("projectInfoActivityText")))
        if (!Kit::isDiscarded(l, this)) out << l->text();
    return out;
}

QString ProjectInfoDialog::_relTime(const QDateTime &time, const QDateTime &now) {
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60) return QStringLiteral("now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QLatin1Char('h');
    const qint64 days = hours / 24;
    if (days < 7) return QString::number(days) + QLatin1Char('d');
    const QDate d = time.date();
    return QStringLiteral("%1/%2").arg(d.day()).arg(d.month());
}
