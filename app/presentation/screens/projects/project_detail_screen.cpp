#include "presentation/screens/projects/project_detail_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "core/utils/async.h"
#include "presentation/screens/projects/board_share_dialogs.h"
#include "presentation/screens/projects/board_trash_dialog.h"
#include "presentation/screens/projects/card_editor_dialog.h"
#include "presentation/screens/projects/kanban_card.h"
#include "presentation/screens/projects/project_info_dialog.h"
#include "presentation/screens/projects/kanban_column_widget.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

// The add-column dialog's swatches, in the order shown; the second is preselected.
const quint32 kBoardColumnPalette[] = {0xFF6B7280, 0xFF3B82F6, 0xFFF59E0B, 0xFF8B5CF6,
                                       0xFF10B981, 0xFFEF4444, 0xFFEC4899, 0xFF06B6D4};

QString boardText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// A 28-pixel colour circle; the chosen one grows a white ring and a glow over 200 ms.
class BoardSwatch : public QWidget {
public:
    BoardSwatch(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color), m_anim(new QVariantAnimation(this)) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        m_anim->setDuration(200);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_on = v.toReal();
            update();
        });
    }
    void setChosen(bool chosen) {
        m_anim->stop();
        m_anim->setStartValue(m_on);
        m_anim->setEndValue(chosen ? 1.0 : 0.0);
        m_anim->start();
        m_chosen = chosen;
    }
    bool chosen() const { return m_chosen; }
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *) override {
        if (onClick) onClick();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        p.setPen(Qt::NoPen);
        if (m_on > 0) {
            p.setBrush(AppTheme::withOpacity(m_color, 0.35 * m_on));
            p.drawEllipse(c, 14 + 5 * m_on, 14 + 5 * m_on);
        }
        p.setBrush(m_color);
        p.drawEllipse(c, 14, 14);
        if (m_on > 0) {
            p.setPen(QPen(AppTheme::withOpacity(Qt::white, m_on), 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 12.5, 12.5);
        }
    }

private:
    QColor m_color;
    QVariantAnimation *m_anim;
    qreal m_on = 0;
    bool m_chosen = false;
};

QLineEdit *boardField(const QString &text, const QString &placeholder, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *f = new QLineEdit(text, parent);
    f->setPlaceholderText(placeholder);
    f->setMinimumHeight(40);
    f->setStyleSheet(QStringLiteral("QLineEdit { background:%1; border:1px solid %2; border-radius:10px; padding:0 10px; color:%3; }"
                                    "QLineEdit:focus { border-color:%4; }")
                         .arg(AppTheme::css(c.inputFill), AppTheme::css(c.inputBorder), AppTheme::css(c.onSurface),
                              AppTheme::css(c.inputBorderFocused)));
    return f;
}

} // namespace

KanbanPager::KanbanPager(QWidget *parent) : QWidget(parent), m_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("kanbanPager"));
    setFocusPolicy(Qt::StrongFocus);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_stack);
}

void KanbanPager::addPage(QWidget *page) {
    m_stack->addWidget(page);
    page->installEventFilter(this);
}

int KanbanPager::count() const { return m_stack->count(); }
int KanbanPager::current() const { return m_stack->currentIndex(); }
void KanbanPager::setCurrent(int index) {
    if (count() == 0) return;
    m_stack->setCurrentIndex(std::clamp(index, 0, count() - 1));
}

void KanbanPager::mousePressEvent(QMouseEvent *event) { m_pressX = int(event->position().x()); }

void KanbanPager::mouseReleaseEvent(QMouseEvent *event) {
    if (m_pressX < 0) return;
    const int dx = int(event->position().x()) - m_pressX;
    m_pressX = -1;
    if (std::abs(dx) > 60) setCurrent(current() + (dx < 0 ? 1 : -1));
}

void KanbanPager::wheelEvent(QWheelEvent *event) {
    const int dx = event->pixelDelta().x() != 0 ? event->pixelDelta().x() : event->angleDelta().x();
    if (dx == 0) return event->ignore();
    m_wheel += dx;
    if (std::abs(m_wheel) > 80) {
        setCurrent(current() + (m_wheel < 0 ? 1 : -1));
        m_wheel = 0;
    }
    if (event->phase() == Qt::ScrollEnd) m_wheel = 0;
    event->accept();
}

void KanbanPager::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Left) return setCurrent(current() - 1);
    if (event->key() == Qt::Key_Right) return setCurrent(current() + 1);
    QWidget::keyPressEvent(event);
}

bool KanbanPager::eventFilter(QObject *watched, QEvent *event) {
    // Presses on a page's empty parts start the swipe too; cards take their own presses.
    if (event->type() == QEvent::Wheel) {
        auto *w = static_cast<QWheelEvent *>(event);
        if (w->angleDelta().x() != 0 || w->pixelDelta().x() != 0) {
            wheelEvent(w);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ProjectDetailScreen::ProjectDetailScreen(const Project &project, QWidget *parent)
    : QWidget(parent), m_project(project), m_projects(stores<ProjectProvider>()), m_tasks(stores<TasksProvider>()) {
    setObjectName(QStringLiteral("projectDetailScreen"));
    build();
    connect(&m_projects, &Store::changed, this, &ProjectDetailScreen::scheduleRedraw);
    connect(&m_tasks, &Store::changed, this, &ProjectDetailScreen::scheduleRedraw);
    redraw();
}

void ProjectDetailScreen::build() {
    const auto &c = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("projectDetailBar"));
    bar->setFixedHeight(60);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 12, 0);
    h->setSpacing(4);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20, bar);
    back->setObjectName(QStringLiteral("projectDetailBack"));
    connect(back, &QPushButton::clicked, this, &ProjectDetailScreen::backRequested);
    h->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = Kit::styled(new ElidedLabel(QString(), bar), c.onSurface, 17, QFont::Bold);
    m_title->setObjectName(QStringLiteral("projectDetailTitle"));
    m_subtitle = Kit::styled(new ElidedLabel(QString(), bar), c.onSurfaceVariant, 12);
    m_subtitle->setObjectName(QStringLiteral("projectDetailDescription"));
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    h->addLayout(titles, 1);
    auto *info = Kit::iconButton(QStringLiteral("info_outline"), c.onSurfaceVariant, boardText("projdet_project_info"), 20, bar);
    info->setObjectName(QStringLiteral("projectDetailInfo"));
    connect(info, &QPushButton::clicked, this, &ProjectDetailScreen::_showProjectInfo);
    h->addWidget(info);
    auto *share = Kit::iconButton(QStringLiteral("share"), c.onSurfaceVariant, QStringLiteral("Share Board"), 20, bar);
    share->setObjectName(QStringLiteral("projectDetailShare"));
    connect(share, &QPushButton::clicked, this, &ProjectDetailScreen::_shareBoard);
    h->addWidget(share);
    auto *addColumn = Kit::iconButton(QStringLiteral("add"), c.onSurfaceVariant, boardText("projdet_add_column"), 22, bar);
    addColumn->setObjectName(QStringLiteral("projectDetailAddColumn"));
    connect(addColumn, &QPushButton::clicked, this, &ProjectDetailScreen::_showAddColumnDialog);
    h->addWidget(addColumn);
    m_trashButton = new QToolButton(bar);
    connect(m_trashButton, &QToolButton::clicked, this, &ProjectDetailScreen::_showTrash);
    m_trashButton->setObjectName(QStringLiteral("projectDetailTrash"));
    m_trashButton->setAutoRaise(true);
    m_trashButton->setToolTip(boardText("projdet_trash"));
    m_trashButton->setIcon(MaterialIcons::icon(QStringLiteral("delete"), c.onSurfaceVariant, 20));
    m_trashButton->setIconSize({20, 20});
    m_trashButton->setFixedSize(36, 36);
    m_trashBadge = new QLabel(m_trashButton);
    m_trashBadge->setObjectName(QStringLiteral("projectDetailTrashBadge"));
    m_trashBadge->setAlignment(Qt::AlignCenter);
    m_trashBadge->setStyleSheet(
        QStringLiteral("background:#EF4444; color:white; font-weight:bold; font-size:9px; border-radius:7px; padding:0 3px;"));
    m_trashBadge->setMinimumSize(14, 14);
    m_trashBadge->move(20, 1);
    h->addWidget(m_trashButton);
    m_progress = new QLabel(bar);
    m_progress->setObjectName(QStringLiteral("projectDetailProgress"));
    h->addSpacing(4);
    h->addWidget(m_progress, 0, Qt::AlignVCenter);
    v->addWidget(bar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("projectDetailBody"));
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_body, 1);
}

void ProjectDetailScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_startAsked) return;
    m_startAsked = true;
    QTimer::singleShot(0, this, &ProjectDetailScreen::start); // after the first frame
}

void ProjectDetailScreen::start() {
    QPointer<ProjectDetailScreen> self(this);
    const QString projectId = m_project.id;
    m_projects.migrateOldProjects().then(this, [this, projectId] {
        const auto first = m_projects.firstColumnOf(projectId);
        if (!first) {
            m_started = true;
            return redraw();
        }
        QStringList ids;
        for (const KanbanColumn &col : m_projects.columnsOf(projectId)) ids << col.id;
        m_tasks.migrateOrphanCards(projectId, first->id)
            .then(this, [this, projectId, ids, firstId = first->id] {
                // Restored cards whose column was deleted meanwhile join the first column too.
                return m_tasks.rehomeStrandedCards(projectId, ids, firstId);
            })
            .unwrap()
            .then(this, [this] {
                m_started = true;
                redraw();
            });
    });
}

void ProjectDetailScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((width() < kWideFrom) != m_paged || m_paged) scheduleRedraw();
}

void ProjectDetailScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRedraw();
}

void ProjectDetailScreen::scheduleRedraw() {
    if (m_redrawQueued) return;
    m_redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawQueued = false;
        // A running drag's card must outlive it: the board is rebuilt once the drag has ended.
        if (KanbanCard::anyDragging()) return QTimer::singleShot(30, this, &ProjectDetailScreen::scheduleRedraw);
        redraw();
    });
}

void ProjectDetailScreen::redraw() {
    if (const auto fresh = m_projects.projectById(m_project.id)) m_project = *fresh;
    redrawTitle();
    redrawBody();
}

QString ProjectDetailScreen::progressText() const {
    const QList<TaskItem> live = m_tasks.byProject(m_project.id);
    const auto done = std::count_if(live.begin(), live.end(), [](const TaskItem &t) { return t.isCompleted; });
    return QStringLiteral("%1/%2 done").arg(done).arg(live.size());
}

QString ProjectDetailScreen::trashBadgeText() const {
    const auto n = m_tasks.trashedByProject(m_project.id).size();
    return n > 0 ? QString::number(n) : QString();
}

void ProjectDetailScreen::redrawTitle() {
    static_cast<ElidedLabel *>(m_title)->setFullText(m_project.name);
    const QString firstLine = m_project.description.split(QLatin1Char('\n')).first();
    static_cast<ElidedLabel *>(m_subtitle)->setFullText(firstLine);
    m_subtitle->setVisible(!m_project.description.isEmpty());
    const QString badge = trashBadgeText();
    m_trashBadge->setText(badge);
    m_trashBadge->adjustSize();
    m_trashBadge->setVisible(!badge.isEmpty());
    const QColor pc = m_project.color();
    m_progress->setText(progressText());
    m_progress->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:10px; padding:3px 10px; font-weight:600;")
                                  .arg(AppTheme::css(pc), AppTheme::css(AppTheme::withOpacity(pc, 0.12))));
}

KanbanColumnWidget *ProjectDetailScreen::columnView(const KanbanColumn &column, const QList<KanbanColumn> &columns, int index,
                                                    bool paged) {
    KanbanColumnWidget::Inputs in{column, m_tasks.byColumn(column.id), columns, paged, paged ? index : 0,
                                  paged ? int(columns.size()) : 1, width(), height()};
    auto *view = new KanbanColumnWidget(in);
    m_views << view;
    connect(view, &KanbanColumnWidget::addCardRequested, this, [this, column] { _showAddCardDialog(column); });
    connect(view, &KanbanColumnWidget::openRequested, this,
            [this](const TaskItem &card) { _showCardDialog(m_projects.columnsOf(m_project.id), std::nullopt, card); });
    connect(view, &KanbanColumnWidget::renameRequested, this, [this, column] { _showEditColumnDialog(column); });
    connect(view, &KanbanColumnWidget::deleteRequested, this, [this, column] { _confirmDeleteColumn(column); });
    connect(view, &KanbanColumnWidget::moveRequested, this, &ProjectDetailScreen::moveCard);
    return view;
}

void ProjectDetailScreen::redrawBody() {
    const auto &c = AppTheme::colors();
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    const int hScroll = m_row ? m_row->horizontalScrollBar()->value() : 0;
    if (m_pager) m_page = m_pager->current();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater(); // a drag may still run inside one of its cards
        }
        delete item;
    }
    m_views.clear();
    const QList<KanbanColumn> columns = m_projects.columnsOf(m_project.id);
    m_paged = width() < kWideFrom;
    if (columns.isEmpty()) {
        auto *empty = new QWidget(m_body);
        empty->setObjectName(QStringLiteral("projectDetailEmpty"));
        auto *v = new QVBoxLayout(empty);
        v->addStretch(1);
        v->addWidget(Kit::iconLabel(QStringLiteral("view_kanban"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 56), 0,
                     Qt::AlignHCenter);
        v->addSpacing(10);
        v->addWidget(Kit::label(boardText("projdet_no_columns"), c.onSurfaceVariant, 15, QFont::DemiBold), 0, Qt::AlignHCenter);
        v->addSpacing(14);
        auto *create = Kit::filledButton(c.primary, QStringLiteral("add"), boardText("projdet_create_column"), empty);
        create->setObjectName(QStringLiteral("projectDetailCreateColumn"));
        connect(create, &QPushButton::clicked, this, &ProjectDetailScreen::_showAddColumnDialog);
        v->addWidget(create, 0, Qt::AlignHCenter);
        v->addStretch(2);
        layout->addWidget(empty);
        return;
    }
    if (!m_paged) {
        auto *scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("projectDetailRow"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 16, 16, 16);
        h->setSpacing(12);
        for (int i = 0; i < columns.size(); ++i) h->addWidget(columnView(columns[i], columns, i, false), 0, Qt::AlignTop);
        h->addStretch(1);
        scroll->setWidget(row);
        layout->addWidget(scroll);
        m_row = scroll;
        QTimer::singleShot(0, scroll, [scroll, hScroll] { scroll->horizontalScrollBar()->setValue(hScroll); });
        return;
    }
    auto *pager = new KanbanPager(m_body);
    for (int i = 0; i < columns.size(); ++i) {
        auto *page = new QWidget;
        auto *pv = new QVBoxLayout(page);
        pv->setContentsMargins(12, 12, 12, 12);
        pv->addWidget(columnView(columns[i], columns, i, true), 0, Qt::AlignTop | Qt::AlignHCenter);
        pv->addStretch(1);
        pager->addPage(page);
    }
    pager->setCurrent(m_page);
    layout->addWidget(pager);
    m_pager = pager;
}

QList<KanbanColumnWidget *> ProjectDetailScreen::columnViews() const {
    QList<KanbanColumnWidget *> out;
    for (const auto &v : m_views)
        if (v) out << v;
    return out;
}

void ProjectDetailScreen::moveCard(const QString &cardId, const QString &columnId, int position) {
    std::optional<QString> from;
    for (const TaskItem &t : m_tasks.tasks())
        if (t.id == cardId) from = t.columnId;
    const bool log = !m_paged;
    const QString projectId = m_project.id;
    const QList<KanbanColumn> columns = m_projects.columnsOf(projectId);
    m_tasks.moveCardToPosition(cardId, columnId, position).then(this, [this, log, from, cardId, columnId, projectId, columns] {
        if (!log || from == columnId) return;
        std::optional<TaskItem> card;
        for (const TaskItem &t : m_tasks.tasks())
            if (t.id == cardId) card = t;
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const KanbanColumn &c) { return c.id == columnId; });
        if (!card || column == columns.end()) return;
        m_tasks.logActivity(projectId, boardText("projdet_act_moved") + QStringLiteral(" \"") + card->title +
                                           QStringLiteral("\" \u2192 ") + column->name);
    });
}

void ProjectDetailScreen::_showAddColumnDialog() {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 380, QStringLiteral("projectAddColumnDialog"));
    dialog->setEnterConfirms(false); // only the buttons confirm
    dialog->setTitle(QStringLiteral("view_column"), boardText("projdet_add_column"));
    auto *name = boardField(QString(), boardText("projdet_column_name_example"), dialog->panel());
    name->setObjectName(QStringLiteral("projectColumnName"));
    dialog->content()->addWidget(Kit::label(boardText("projdet_column_name"), c.onSurfaceVariant, 12, QFont::DemiBold));
    dialog->content()->addWidget(name);
    dialog->content()->addSpacing(8);
    dialog->content()->addWidget(Kit::label(boardText("projdet_color"), c.onSurfaceVariant, 12, QFont::DemiBold));
    auto *swatchRow = new QWidget(dialog->panel());
    auto *sw = new QHBoxLayout(swatchRow);
    sw->setContentsMargins(0, 0, 0, 0);
    sw->setSpacing(0);
    auto chosen = std::make_shared<int>(1);
    QList<BoardSwatch *> swatches;
    for (int i = 0; i < 8; ++i) {
        auto *s = new BoardSwatch(QColor::fromRgba(kBoardColumnPalette[i]), swatchRow);
        s->setObjectName(QStringLiteral("projectColumnSwatch%1").arg(i));
        swatches << s;
        sw->addWidget(s);
    }
    sw->addStretch(1);
    for (int i = 0; i < 8; ++i)
        swatches[i]->onClick = [swatches, chosen, i] {
            *chosen = i;
            for (int j = 0; j < swatches.size(); ++j) swatches[j]->setChosen(j == i);
        };
    swatches[1]->setChosen(true);
    dialog->content()->addWidget(swatchRow);
    auto *cancel = Kit::textButton(boardText("projdet_cancel"), dialog->panel());
    auto *add = Kit::filledButton(c.primary, QString(), boardText("projdet_add"), dialog->panel());
    add->setObjectName(QStringLiteral("projectColumnAdd"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(add);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    const QString projectId = m_project.id;
    connect(add, &QPushButton::clicked, dialog, [this, dialog, name, chosen, projectId] {
        const QString text = name->text().trimmed();
        if (text.isEmpty()) return;
        (void)m_projects.createColumn(projectId, text, qint64(kBoardColumnPalette[*chosen]));
        dialog->close();
    });
    dialog->open();
    name->setFocus();
}

void ProjectDetailScreen::_showEditColumnDialog(const KanbanColumn &column) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 380, QStringLiteral("projectRenameColumnDialog"));
    dialog->setTitle(QStringLiteral("edit"), boardText("projdet_rename_column"));
    dialog->content()->addWidget(Kit::label(boardText("projdet_column_name"), c.onSurfaceVariant, 12, QFont::DemiBold));
    auto *name = boardField(column.name, QString(), dialog->panel());
    name->setObjectName(QStringLiteral("projectColumnName"));
    dialog->content()->addWidget(name);
    auto *cancel = Kit::textButton(boardText("projdet_cancel"), dialog->panel());
    auto *save = Kit::filledButton(c.primary, QString(), boardText("projdet_save"), dialog->panel());
    save->setObjectName(QStringLiteral("projectColumnSave"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(save);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(save, &QPushButton::clicked, dialog, [this, dialog, name, id = column.id] {
        const QString text = name->text().trimmed();
        if (text.isEmpty()) return;
        (void)m_projects.renameColumn(id, text);
        dialog->close();
    });
    dialog->open();
    name->setFocus();
    name->selectAll();
}

void ProjectDetailScreen::_confirmDeleteColumn(const KanbanColumn &column) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 380, QStringLiteral("projectDeleteColumnDialog"));
    dialog->setTitle(QStringLiteral("delete"), boardText("projdet_delete_column_title") + QStringLiteral(" \"") + column.name +
                                                   QStringLiteral("\"?"));
    dialog->content()->addWidget(Kit::paragraph(boardText("projdet_delete_column_warning"), c.onSurfaceVariant, 13));
    auto *cancel = Kit::textButton(boardText("projdet_cancel"), dialog->panel());
    auto *del = Kit::filledButton(c.error, QString(), boardText("projdet_delete"), dialog->panel());
    del->setObjectName(QStringLiteral("projectColumnDelete"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(del);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QPointer<CardDialog> guard(dialog);
    connect(del, &QPushButton::clicked, this, [this, guard, id = column.id] {
        QStringList ids;
        for (const TaskItem &t : m_tasks.byColumn(id)) ids << t.id;
        if (guard) guard->hide();
        deleteCardsThenColumn(ids, id);
        if (guard) guard->close();
    });
    dialog->open();
}

void ProjectDetailScreen::deleteCardsThenColumn(QStringList ids, QString columnId) {
    if (ids.isEmpty()) {
        (void)m_projects.deleteColumn(columnId);
        return;
    }
    const QString next = ids.takeFirst();
    // Each delete is awaited; the column goes only while the board is still open.
    m_tasks.delete_(next).then(this, [this, ids, columnId] { deleteCardsThenColumn(ids, columnId); });
}

CardEditorDialog *ProjectDetailScreen::_showCardDialog(const QList<KanbanColumn> &columns, const std::optional<QString> &columnId,
                                                       const std::optional<TaskItem> &existingCard) {
    if (m_editor) m_editor->close();
    auto *editor = new CardEditorDialog(this, {m_project.id, columns, columnId, existingCard});
    m_editor = editor;
    editor->open();
    return editor;
}

CardEditorDialog *ProjectDetailScreen::_showAddCardDialog(const KanbanColumn &column) {
    return _showCardDialog(m_projects.columnsOf(m_project.id), column.id);
}

void ProjectDetailScreen::_showTrash() { (new BoardTrashDialog(this, m_project.id))->open(); }

void ProjectDetailScreen::_showProjectInfo() { (new ProjectInfoDialog(this, m_project.id))->open(); }

void ProjectDetailScreen::_shareBoard() { BoardShareFlow::start(this, m_project.id); }

bool ProjectDetailScreen::hasUnsavedChanges() const { return m_editor && m_editor->hasTypedWork(); }

QString ProjectDetailScreen::unsavedSummary() const { return m_editor ? m_editor->summary() : QString(); }

QFuture<bool> ProjectDetailScreen::saveUnsavedChanges() {
    if (!m_editor) return async::ready(true);
    return m_editor->save();
}

void ProjectDetailScreen::discardUnsavedChanges() {
    if (m_editor) m_editor->close();
}

CardEditorDialog *ProjectDetailScreen::cardEditor() const { return m_editor.data(); }
