#include "presentation/screens/projects/projects_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/screens/projects/board_share_dialogs.h"
#include "presentation/widgets/route_stack.h"

namespace {

QString projectsText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// One colour circle of the add sheet.
class ProjectColorCircle : public QWidget {
public:
    ProjectColorCircle(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }
    bool chosen = false;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *) override {
        if (onClick) onClick();
    }
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF mid = QRectF(rect()).center();
        p.setPen(Qt::NoPen);
        if (chosen) {
            p.setBrush(AppTheme::withOpacity(m_color, 0.35));
            p.drawEllipse(mid, 19, 19);
        }
        p.setBrush(m_color);
        p.drawEllipse(mid, 14, 14);
        if (chosen) {
            p.setPen(QPen(c.onSurface, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mid, 16, 16);
            MaterialIcons::paint(p, QRectF(mid.x() - 8, mid.y() - 8, 16, 16), QStringLiteral("check"), Qt::white);
        }
    }

private:
    QColor m_color;
};

QLineEdit *projectsField(const QString &placeholder, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *f = new QLineEdit(parent);
    f->setPlaceholderText(placeholder);
    f->setMinimumHeight(44);
    f->setStyleSheet(QStringLiteral("QLineEdit { background:%1; border:1px solid %2; border-radius:12px; padding:0 12px; color:%3; }"
                                    "QLineEdit:focus { border-color:%4; }")
                         .arg(AppTheme::css(c.inputFill), AppTheme::css(c.inputBorder), AppTheme::css(c.onSurface),
                              AppTheme::css(c.inputBorderFocused)));
    return f;
}

} // namespace

ProjectCard::ProjectCard(const Project &project, int total, int pending, QWidget *parent)
    : QWidget(parent), m_project(project), m_total(total), m_pending(pending), m_face(new QWidget(this)),
      m_slide(new QVariantAnimation(this)), m_wheelEnd(new QTimer(this)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("projectCard_") + project.id);
    setCursor(Qt::PointingHandCursor);
    m_face->setObjectName(QStringLiteral("projectCardFace"));
    m_face->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_face->setAttribute(Qt::WA_StyledBackground);
    m_face->setStyleSheet(QStringLiteral("#projectCardFace { background:%1; border:1px solid %2; border-radius:14px; }")
                              .arg(AppTheme::css(c.surfaceContainerLowest), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    const QColor pc = color();
    auto *v = new QVBoxLayout(m_face);
    v->setContentsMargins(16, 14, 12, 14);
    v->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *dot = new QWidget(m_face);
    dot->setObjectName(QStringLiteral("projectCardDot"));
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background:%1; border-radius:5px;").arg(AppTheme::css(pc)));
    top->addWidget(dot);
    auto *name = Kit::styled(new ElidedLabel(project.name, m_face), c.onSurface, 15, QFont::Bold);
    name->setObjectName(QStringLiteral("projectCardName"));
    top->addWidget(name, 1);
    if (!badgeText().isEmpty()) {
        auto *badge = Kit::badge(badgeText(), pc, 11, QFont::DemiBold, {.tint = 0.12, .radius = 8, .padY = 2, .padX = 8}, m_face);
        badge->setObjectName(QStringLiteral("projectCardBadge"));
        top->addWidget(badge);
    }
    top->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 20, m_face));
    v->addLayout(top);
    if (!project.description.isEmpty()) {
        auto *desc = Kit::styled(new ElidedLabel(descriptionLine(), m_face), c.onSurfaceVariant, 12);
        desc->setObjectName(QStringLiteral("projectCardDescription"));
        v->addWidget(desc);
    }
    auto *progress = new QHBoxLayout;
    progress->setSpacing(10);
    auto *bar = new QProgressBar(m_face);
    bar->setObjectName(QStringLiteral("projectCardProgress"));
    bar->setRange(0, 100);
    bar->setValue(progressPercent());
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background:%1; border:none; border-radius:3px; }"
                                      "QProgressBar::chunk { background:%2; border-radius:3px; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(pc, 0.15)), AppTheme::css(pc)));
    progress->addWidget(bar, 1);
    auto *fraction = Kit::label(fractionText(), c.onSurfaceVariant, 12, QFont::DemiBold, m_face);
    fraction->setObjectName(QStringLiteral("projectCardFraction"));
    progress->addWidget(fraction);
    v->addLayout(progress);

    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &x) { setOffset(x.toInt()); });
    m_wheelEnd->setSingleShot(true);
    m_wheelEnd->setInterval(200);
    connect(m_wheelEnd, &QTimer::timeout, this, &ProjectCard::settle);
    setMinimumHeight(m_face->sizeHint().height());
}

QString ProjectCard::badgeText() const {
    return m_pending >= 1 ? QStringLiteral("%1 %2").arg(m_pending).arg(projectsText("project_pending")) : QString();
}

QString ProjectCard::fractionText() const { return QStringLiteral("%1/%2").arg(m_total - m_pending).arg(m_total); }

int ProjectCard::progressPercent() const { return m_total == 0 ? 0 : qRound(100.0 * (m_total - m_pending) / m_total); }

QString ProjectCard::descriptionLine() const { return m_project.description.split(QLatin1Char('\n')).first(); }

void ProjectCard::setOffset(int x) {
    m_offset = std::min(0, x);
    m_face->setGeometry(m_offset, 0, width(), height());
    update();
}

void ProjectCard::slideBack() {
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(0);
    m_slide->start();
}

void ProjectCard::settle() {
    if (-m_offset > width() * 0.4) {
        setOffset(-width());
        Q_EMIT swipedAway();
        return;
    }
    slideBack();
}

void ProjectCard::swipe(int dx) {
    setOffset(dx);
    settle();
}

void ProjectCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    m_slide->stop();
    m_pressX = int(event->position().x());
    m_moved = false;
}

void ProjectCard::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressX < 0) return;
    const int dx = int(event->position().x()) - m_pressX;
    if (std::abs(dx) > 6) m_moved = true;
    if (m_moved) setOffset(dx);
}

void ProjectCard::mouseReleaseEvent(QMouseEvent *event) {
    if (m_pressX < 0 || event->button() != Qt::LeftButton) return;
    m_pressX = -1;
    if (!m_moved) {
        Q_EMIT tapped();
        return;
    }
    settle();
}

void ProjectCard::wheelEvent(QWheelEvent *event) {
    const int dx = event->pixelDelta().x();
    if (dx == 0) return event->ignore();
    m_slide->stop();
    setOffset(m_offset + dx);
    m_wheelEnd->start();
    event->accept();
}

void ProjectCard::resizeEvent(QResizeEvent *) { m_face->setGeometry(m_offset, 0, width(), height()); }

void ProjectCard::paintEvent(QPaintEvent *) {
    if (m_offset == 0) return;
    // The delete panel behind the card while it moves.
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    p.setPen(c.onError);
    p.setFont(Kit::labelFont(13, QFont::Bold, 1));
    const QString label = projectsText("project_delete_label");
    const int tw = p.fontMetrics().horizontalAdvance(label);
    const QRect text(width() - 20 - tw, 0, tw, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, label);
    MaterialIcons::paint(p, QRectF(text.left() - 26, height() / 2.0 - 10, 20, 20), QStringLiteral("delete"), c.onError);
}

ProjectAddSheet::ProjectAddSheet(QWidget *host) : ModalOverlay(host) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("projectAddSheet"));
    setEnterConfirms(false);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("projectAddSheetPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#projectAddSheetPanel { background:%1; border-top-left-radius:24px; "
                                        "border-top-right-radius:24px; }")
                             .arg(AppTheme::css(c.surfaceContainerLow)));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(24, 10, 24, 24);
    v->setSpacing(10);
    auto *handle = new QWidget(panel);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background:%1; border-radius:2px;").arg(AppTheme::css(c.outlineVariant)));
    v->addWidget(handle, 0, Qt::AlignHCenter);
    v->addSpacing(6);
    v->addWidget(Kit::caption(projectsText("project_new_label"), c.onSurfaceVariant, 12, QFont::Bold, 1.2, panel));
    m_name = projectsField(projectsText("project_name_hint"), panel);
    m_name->setObjectName(QStringLiteral("projectNameField"));
    v->addWidget(m_name);
    // Up to two lines.
    m_description = new QPlainTextEdit(panel);
    m_description->setPlaceholderText(projectsText("project_desc_hint"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing() + 22);
    m_description->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background:%1; border:1px solid %2; border-radius:12px; padding:4px 8px; color:%3; }"
                       "QPlainTextEdit:focus { border-color:%4; }")
            .arg(AppTheme::css(c.inputFill), AppTheme::css(c.inputBorder), AppTheme::css(c.onSurface),
                 AppTheme::css(c.inputBorderFocused)));
    m_description->setObjectName(QStringLiteral("projectDescriptionField"));
    v->addWidget(m_description);
    v->addSpacing(4);
    v->addWidget(Kit::caption(projectsText("project_color"), c.onSurfaceVariant, 11, QFont::Bold, 1.2, panel));
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    for (int i = 0; i < int(projectPalette.size()); ++i) {
        auto *circle = new ProjectColorCircle(projectColor(i), panel);
        circle->setObjectName(QStringLiteral("projectColorCircle%1").arg(i));
        circle->onClick = [this, i] { chooseColor(i); };
        m_circles << circle;
        row->addWidget(circle);
    }
    row->addStretch(1);
    v->addLayout(row);
    v->addSpacing(6);
    m_create = Kit::filledButton(c.primary, QString(), projectsText("project_create"), panel);
    m_create->setObjectName(QStringLiteral("projectCreateButton"));
    m_create->setMinimumHeight(46);
    v->addWidget(m_create);
    setPanel(panel);
    chooseColor(0);
}

void ProjectAddSheet::chooseColor(int index) {
    m_color = index;
    for (int i = 0; i < m_circles.size(); ++i) {
        static_cast<ProjectColorCircle *>(m_circles[i])->chosen = i == index;
        m_circles[i]->update();
    }
}

QRect ProjectAddSheet::panelGeometry(const QRect &area) const {
    const int w = std::min(area.width(), 640);
    const int h = std::min(area.height(), panel() ? panel()->sizeHint().height() : 360);
    return {area.left() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h};
}

ProjectsScreen::ProjectsScreen(QWidget *parent)
    : QWidget(parent), m_projects(stores<ProjectProvider>()), m_tasks(stores<TasksProvider>()) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("projectsScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 16, 0);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20, bar);
    back->setObjectName(QStringLiteral("projectsBack"));
    connect(back, &QPushButton::clicked, this, &ProjectsScreen::backRequested);
    h->addWidget(back);
    auto *title = Kit::label(projectsText("project_title").toUpper(), c.onSurface, 16, QFont::Bold, bar);
    title->setObjectName(QStringLiteral("projectsTitle"));
    h->addWidget(title);
    h->addStretch(1);
    auto *import = Kit::iconButton(QStringLiteral("link"), c.onSurfaceVariant, QStringLiteral("Import Board dari URL"), 20, bar);
    import->setObjectName(QStringLiteral("projectsImport"));
    connect(import, &QPushButton::clicked, this, [this] { _showImportBoardDialog(); });
    h->addWidget(import);
    m_count = Kit::label(QString(), c.onSurfaceVariant, 13, QFont::DemiBold, bar);
    m_count->setObjectName(QStringLiteral("projectsCount"));
    h->addWidget(m_count);
    v->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("projectsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(16, 8, 16, 96); // room for the floating button under the last card
    m_list->setSpacing(10);
    scroll->setWidget(m_listHost);
    v->addWidget(scroll, 1);

    m_fab = Kit::filledButton(c.primary, QStringLiteral("add"), projectsText("project_new"), this);
    m_fab->setObjectName(QStringLiteral("fab_projects"));
    m_fab->setFixedHeight(48);
    connect(m_fab, &QPushButton::clicked, this, [this] { _showAddDialog(); });

    connect(&m_projects, &Store::changed, this, &ProjectsScreen::scheduleRedraw);
    connect(&m_tasks, &Store::changed, this, &ProjectsScreen::scheduleRedraw);
    redraw();
}

void ProjectsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_fab->resize(m_fab->sizeHint().width() + 24, 48);
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

void ProjectsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRedraw();
}

void ProjectsScreen::scheduleRedraw() {
    if (m_redrawQueued) return;
    m_redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawQueued = false;
        redraw();
    });
}

QString ProjectsScreen::countText() const {
    return QStringLiteral("%1 %2").arg(m_projects.projects().size()).arg(projectsText("project_count"));
}

QList<ProjectCard *> ProjectsScreen::cards() const { return m_listHost->findChildren<ProjectCard *>(Qt::FindDirectChildrenOnly); }

bool ProjectsScreen::showsEmptyState() const { return m_listHost->findChild<QWidget *>(QStringLiteral("projectsEmpty")) != nullptr; }

void ProjectsScreen::redraw() {
    const auto &c = AppTheme::colors();
    m_count->setText(countText());
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const QList<Project> projects = m_projects.projects();
    if (projects.isEmpty()) {
        auto *empty = new QWidget(m_listHost);
        empty->setObjectName(QStringLiteral("projectsEmpty"));
        auto *ev = new QVBoxLayout(empty);
        ev->setSpacing(10);
        ev->addSpacing(60);
        ev->addWidget(Kit::iconTile(QStringLiteral("folder_open"), c.primary, 36, 80, 40, empty), 0, Qt::AlignHCenter);
        ev->addWidget(Kit::label(projectsText("project_empty"), c.onSurface, 17, QFont::Bold, empty), 0, Qt::AlignHCenter);
        auto *sub = Kit::paragraph(projectsText("project_empty_sub"), c.onSurfaceVariant, 13, QFont::Normal, empty);
        sub->setAlignment(Qt::AlignCenter);
        ev->addWidget(sub);
        auto *create = Kit::filledButton(c.primary, QStringLiteral("add"), projectsText("project_create"), empty);
        create->setObjectName(QStringLiteral("projectsEmptyCreate"));
        connect(create, &QPushButton::clicked, this, [this] { _showAddDialog(); });
        ev->addSpacing(6);
        ev->addWidget(create, 0, Qt::AlignHCenter);
        m_list->addWidget(empty);
        m_list->addStretch(1);
        return;
    }
    for (const Project &p : projects) {
        auto *card = new ProjectCard(p, m_tasks.totalCountFor(p.id), m_tasks.pendingCountFor(p.id), m_listHost);
        connect(card, &ProjectCard::tapped, this, [this, p] { openBoard(p); });
        connect(card, &ProjectCard::swipedAway, this, [this, card] { confirmDelete(card); });
        m_list->addWidget(card);
    }
    m_list->addStretch(1);
}

BoardImportDialog *ProjectsScreen::_showImportBoardDialog() {
    auto *dialog = new BoardImportDialog(this);
    dialog->open();
    return dialog;
}

void ProjectsScreen::openBoard(const Project &project) {
    auto *board = new ProjectDetailScreen(project);
    RouteStack::pushFrom(this, board);
}

QString ProjectsScreen::deleteConfirmationText(const QString &projectName) {
    return projectsText("project_delete_sub").replace(QStringLiteral("proyek ini"), QStringLiteral("\"%1\"").arg(projectName));
}

void ProjectsScreen::confirmDelete(ProjectCard *card) {
    const auto &c = AppTheme::colors();
    const Project project = card->project();
    QPointer<ProjectCard> guard(card);
    auto *dialog = new CardDialog(this, 380, QStringLiteral("projectDeleteDialog"));
    dialog->setTitle(QStringLiteral("delete"), projectsText("project_delete"), c.error);
    dialog->content()->addWidget(Kit::paragraph(deleteConfirmationText(project.name), c.onSurfaceVariant, 13));
    auto *cancel = Kit::textButton(projectsText("project_cancel"), dialog->panel());
    cancel->setObjectName(QStringLiteral("projectDeleteCancel"));
    auto *yes = Kit::filledButton(c.error, QString(), projectsText("project_confirm_delete"), dialog->panel());
    yes->setObjectName(QStringLiteral("projectDeleteConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(yes);
    auto answered = std::make_shared<bool>(false);
    connect(yes, &QPushButton::clicked, this, [this, dialog, answered, id = project.id] {
        *answered = true;
        (void)m_projects.remove(id);
        (void)m_tasks.deleteByProject(id);
        dialog->close();
    });
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(dialog, &ModalOverlay::closed, this, [guard, answered] {
        if (!*answered && guard) guard->slideBack();
    });
    dialog->open();
}

ProjectAddSheet *ProjectsScreen::_showAddDialog() {
    auto *sheet = new ProjectAddSheet(this);
    connect(sheet->createButton(), &QPushButton::clicked, sheet, [this, sheet] {
        const QString name = sheet->nameField()->text().trimmed();
        if (name.isEmpty()) return;
        (void)m_projects.add(name, sheet->descriptionField()->toPlainText().trimmed(), sheet->chosenColor());
        sheet->close();
    });
    sheet->open();
    sheet->nameField()->setFocus();
    return sheet;
}

WF_TOOL_SCREEN(project, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new ProjectsScreen;
    // In a desktop tab the back control returns home; as a page the page stack takes it.
    if (ctx.host == ToolScreenContext::Host::desktopTab && ctx.showHome)
        QObject::connect(screen, &ProjectsScreen::backRequested, screen, ctx.showHome);
    return screen;
});
