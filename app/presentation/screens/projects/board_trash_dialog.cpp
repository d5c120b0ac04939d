#include "presentation/screens/projects/board_trash_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {
QString boardTrashText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

void trashDeleteFrom(QPointer<QObject> guard, QStringList ids, std::shared_ptr<QPromise<void>> done) {
    if (ids.isEmpty() || !guard) {
        done->finish();
        return;
    }
    const QString next = ids.takeFirst();
    auto go = [guard, ids, done] { trashDeleteFrom(guard, ids, done); };
    table_tools::onSettled(guard.data(), stores<TasksProvider>().delete_(next), go, [go](const QString &) { go(); });
}
} // namespace

BoardTrashDialog::BoardTrashDialog(QWidget *host, const QString &projectId)
    : BoardDialogFrame(host, 460, 560, QStringLiteral("boardTrashDialog")), m_projectId(projectId) {
    const auto &c = AppTheme::colors();
    header()->addWidget(Kit::iconLabel(QStringLiteral("delete_outline"), c.onSurfaceVariant, 20, this));
    header()->addWidget(Kit::label(boardTrashText("projdet_trash"), c.onSurface, 16, QFont::Bold, this), 1);
    m_empty = Kit::textButton(boardTrashText("projdet_empty_trash"), this);
    m_empty->setObjectName(QStringLiteral("boardTrashEmpty"));
    m_empty->setStyleSheet(m_empty->styleSheet() + QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(c.error)));
    connect(m_empty, &QPushButton::clicked, this, [this] { (void)emptyTrash(); });
    header()->addWidget(m_empty);
    finishHeader();
    connect(&stores<TasksProvider>(), &Store::changed, this, &BoardTrashDialog::rebuild);
    rebuild();
}

void BoardTrashDialog::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(body());
    body()->setSpacing(4);
    m_shown.clear();
    const QList<TaskItem> trashed = stores<TasksProvider>().trashedByProject(m_projectId);
    m_empty->setVisible(!trashed.isEmpty());
    if (trashed.isEmpty()) {
        auto *empty = Kit::label(boardTrashText("projdet_trash_empty"), c.onSurfaceVariant, 14, QFont::Normal, this);
        empty->setObjectName(QStringLiteral("boardTrashEmptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(120);
        body()->addWidget(empty);
        return;
    }
    for (const TaskItem &t : trashed) {
        m_shown << t.id;
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("boardTrashRow_") + t.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 0, 2);
        h->addWidget(Kit::styled(new ElidedLabel(t.title, row), c.onSurface, 13), 1);
        auto *restore = Kit::textButton(boardTrashText("projdet_restore"), row);
        restore->setObjectName(QStringLiteral("boardTrashRestore"));
        connect(restore, &QPushButton::clicked, this, [id = t.id] { (void)stores<TasksProvider>().restore(id); });
        h->addWidget(restore);
        auto *deleteForever = Kit::iconButton(QStringLiteral("delete_forever"), QColor(0xEF, 0x44, 0x44), boardTrashText("projdet_delete_forever"), 20, row);
        deleteForever->setObjectName(QStringLiteral("boardTrashDeleteForever"));
        connect(deleteForever, &QPushButton::clicked, this, [id = t.id] { (void)stores<TasksProvider>().delete_(id); });
        h->addWidget(deleteForever);
        body()->addWidget(row);
    }
}

QFuture<void> BoardTrashDialog::emptyTrash() {
    auto done = async::startedPromise<void>();
    trashDeleteFrom(QPointer<QObject>(this), m_shown, done);
    return done->future();
}
