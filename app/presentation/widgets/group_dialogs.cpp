#include "presentation/widgets/group_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"

namespace {

constexpr int kSwatch = 32;
constexpr int kSwatchGap = 8;

QToolButton *groupRowButton(const QString &icon, const QColor &color, const QString &tooltip) {
    auto *b = new QToolButton;
    b->setIcon(MaterialIcons::icon(icon, color, 18));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(32, 32);
    return b;
}
} // namespace

const QList<QRgb> &GroupSwatches::palette() {
    static const QList<QRgb> colors = {0xFF6366F1, 0xFF10B981, 0xFFF59E0B, 0xFFEF4444, 0xFF0EA5E9,
                                       0xFF8B5CF6, 0xFFEC4899, 0xFF14B8A6, 0xFFF97316};
    return colors;
}

// ---- swatches ----

GroupSwatches::GroupSwatches(qint64 selected, QWidget *parent) : QWidget(parent), m_selected(selected) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void GroupSwatches::select(qint64 color) {
    m_selected = color;
    update();
}

int GroupSwatches::perRow(int width) const { return std::max(1, (width + kSwatchGap) / (kSwatch + kSwatchGap)); }

int GroupSwatches::heightForWidth(int w) const {
    const int n = int(palette().size());
    const int rows = (n + perRow(w) - 1) / perRow(w);
    return rows * kSwatch + (rows - 1) * kSwatchGap;
}

QSize GroupSwatches::sizeHint() const {
    const int n = int(palette().size());
    return {n * kSwatch + (n - 1) * kSwatchGap, kSwatch};
}

QRect GroupSwatches::swatchRect(int index) const {
    const int per = perRow(width());
    return QRect((index % per) * (kSwatch + kSwatchGap), (index / per) * (kSwatch + kSwatchGap), kSwatch, kSwatch);
}

void GroupSwatches::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &pal = palette();
    for (int i = 0; i < pal.size(); ++i) {
        const QRectF r = QRectF(swatchRect(i)).adjusted(1.5, 1.5, -1.5, -1.5);
        const bool on = qint64(pal[i]) == m_selected;
        p.setBrush(QColor::fromRgba(pal[i]));
        p.setPen(on ? QPen(AppTheme::colors().onSurface, 2.5) : Qt::NoPen);
        p.drawRoundedRect(r, 8, 8);
        if (on) MaterialIcons::icon(QStringLiteral("check"), Qt::white, 18).paint(&p, r.toRect().adjusted(7, 7, -7, -7));
    }
}

void GroupSwatches::mouseReleaseEvent(QMouseEvent *event) {
    const auto &pal = palette();
    for (int i = 0; i < pal.size(); ++i) {
        if (swatchRect(i).contains(event->position().toPoint())) {
            select(qint64(pal[i]));
            Q_EMIT picked(m_selected);
            return;
        }
    }
}

// ---- name dialog ----

GroupNameDialog::GroupNameDialog(QWidget *host, const Texts &texts, const QString &name, qint64 color,
                                 std::function<void(const QString &, qint64)> onConfirm)
    : OverlayPanel(host, Placement::centred, QSize(400, 460), 0.5, 24), m_name(new QLineEdit(name)),
      m_swatches(new GroupSwatches(color)), m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("groupNameDialog"));
    const auto &c = AppTheme::colors();
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 22, 24, 16);
    box->setSpacing(12);
    auto *title = new QLabel(texts.title);
    QFont tf = AppTheme::font(AppTheme::TextRole::titleLarge);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    box->addWidget(title);
    if (!texts.insideLine.isEmpty()) {
        auto *inside = new QWidget;
        inside->setObjectName(QStringLiteral("insideLine"));
        inside->setAttribute(Qt::WA_StyledBackground);
        inside->setStyleSheet(QStringLiteral("#insideLine { background: %1; border-radius: 8px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08))));
        auto *row = new QHBoxLayout(inside);
        row->setContentsMargins(10, 6, 10, 6);
        row->addWidget(Kit::iconLabel(QStringLiteral("subdirectory_arrow_right"), c.primary, 16));
        auto *text = new QLabel(texts.insideLine);
        text->setObjectName(QStringLiteral("insideText"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.primary)));
        row->addWidget(text, 1);
        box->addWidget(inside);
    }
    auto *nameBox = new QWidget;
    nameBox->setObjectName(QStringLiteral("nameBox"));
    nameBox->setAttribute(Qt::WA_StyledBackground);
    nameBox->setStyleSheet(QStringLiteral("#nameBox { border: 1px solid %1; border-radius: 12px; background: %2; }")
                               .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow)));
    auto *nameCol = new QVBoxLayout(nameBox);
    nameCol->setContentsMargins(12, 6, 12, 6);
    nameCol->setSpacing(2);
    auto *nameLabel = new QLabel(texts.nameLabel);
    nameLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
    nameCol->addWidget(nameLabel);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 18));
    m_name->setObjectName(QStringLiteral("groupNameField"));
    m_name->setPlaceholderText(texts.nameHint);
    m_name->setFrame(false);
    m_name->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(AppTheme::css(c.onSurface)));
    nameRow->addWidget(m_name, 1);
    nameCol->addLayout(nameRow);
    box->addWidget(nameBox);
    auto *colorLabel = new QLabel(texts.colorLabel);
    colorLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppTheme::css(c.onSurfaceVariant)));
    box->addWidget(colorLabel);
    box->addWidget(m_swatches);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(Kit::buttonText(texts.cancel));
    cancel->setObjectName(QStringLiteral("groupCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 8px 14px; color: %1; background: transparent; }")
                              .arg(AppTheme::css(c.primary)));
    auto *ok = new QPushButton(Kit::buttonText(texts.confirm));
    ok->setObjectName(QStringLiteral("groupConfirm"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 8px 20px; border-radius: 18px; color: %1; "
                                     "background: %2; font-weight: bold; }")
                          .arg(AppTheme::css(c.onPrimary), AppTheme::css(c.primary)));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    box->addLayout(buttons);
    bodyLayout()->addLayout(box);
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, &GroupNameDialog::confirm);
    open();
    m_name->setFocus();
}

void GroupNameDialog::confirm() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) return;
    if (m_onConfirm) m_onConfirm(name, m_swatches->selected());
    close();
}

namespace GroupDialogs {

GroupNameDialog *showAddGroupDialog(QWidget *host, const GroupStoreAccess &access, const std::optional<QString> &parentId) {
    const auto &t = access.texts;
    GroupNameDialog::Texts texts{parentId ? t.createSubGroup : t.createNewGroup,
                                 t.groupName,
                                 t.groupNameHint,
                                 t.color,
                                 t.cancel,
                                 t.create,
                                 parentId ? t.inside + QStringLiteral(": ") + access.breadcrumb(*parentId) : QString()};
    auto add = access.add;
    QPointer<Store> store = access.store;
    return new GroupNameDialog(host, texts, QString(), qint64(GroupSwatches::palette().first()),
                               [store, add, parentId](const QString &name, qint64 color) {
                                   if (store && add) add(SshGroup::create(name, color, parentId));
                               });
}

GroupNameDialog *showEditGroupDialog(QWidget *host, const GroupStoreAccess &access, const SshGroup &group) {
    const auto &t = access.texts;
    GroupNameDialog::Texts texts{t.editTitle, t.groupName, QString(), t.color, t.cancel, t.save, QString()};
    auto update = access.update;
    QPointer<Store> store = access.store;
    return new GroupNameDialog(host, texts, group.name, group.colorValue, [store, update, group](const QString &name, qint64 color) {
        if (!store || !update) return;
        SshGroup edited = group;
        edited.name = name;
        edited.colorValue = color;
        update(edited);
    });
}

} // namespace GroupDialogs

// ---- group manager ----

GroupManagerSheet::GroupManagerSheet(QWidget *host, GroupStoreAccess access)
    : OverlayPanel(host, Placement::bottomSheet, QSize(720, 2000), 0.5, 24), m_access(std::move(access)) {
    setObjectName(QStringLiteral("groupManagerSheet"));
    const auto &c = AppTheme::colors();
    bodyLayout()->addWidget(new SheetHandle(this, 0.3, 0.8));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 12, 8);
    auto *title = new QLabel(QStringLiteral("MANAGE GROUPS"));
    QFont tf = AppTheme::font(AppTheme::TextRole::titleSmall);
    tf.setBold(true);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(m_access.titleColor.isValid() ? m_access.titleColor : c.onSurface)));
    header->addWidget(title, 1);
    auto *create =
        new QPushButton(MaterialIcons::icon(QStringLiteral("add"), c.primary, 18), Kit::buttonText(m_access.texts.createGroup));
    create->setObjectName(QStringLiteral("createGroupButton"));
    create->setCursor(Qt::PointingHandCursor);
    create->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 10px; color: %1; background: transparent; "
                                         "font-weight: bold; } QPushButton:hover { background: %2; border-radius: 8px; }")
                              .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.08))));
    connect(create, &QPushButton::clicked, this,
            [this] { GroupDialogs::showAddGroupDialog(parentWidget(), m_access, std::nullopt); });
    header->addWidget(create);
    bodyLayout()->addLayout(header);
    QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("groupManagerList"), &m_rows, QMargins(16, 0, 16, 16), 6);
    m_list = scroll->widget();
    bodyLayout()->addWidget(scroll, 1);
    if (m_access.store) connect(m_access.store.data(), &Store::changed, this, &GroupManagerSheet::rebuild);
    rebuild();
    open();
}

int GroupManagerSheet::rowCount() const { return int(m_rowWidgets.size()); }
QWidget *GroupManagerSheet::rowWidget(int index) const { return m_rowWidgets.value(index); }

void GroupManagerSheet::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_rows);
    m_rowWidgets.clear();
    const auto flat = m_access.rows();
    if (flat.isEmpty()) {
        auto *empty = new QWidget;
        auto *col = new QVBoxLayout(empty);
        col->setContentsMargins(0, 40, 0, 40);
        auto *icon = Kit::iconLabel(QStringLiteral("folder_off"), c.outline, 48);
        col->addWidget(icon, 0, Qt::AlignHCenter);
        auto *text = new QLabel(m_access.texts.noGroups);
        text->setObjectName(QStringLiteral("noGroupsText"));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        col->addWidget(text, 0, Qt::AlignHCenter);
        m_rows->addWidget(empty);
        m_rows->addStretch(1);
        return;
    }
    for (const auto &f : flat) {
        const SshGroup g = f.group;
        const QColor color = QColor::fromRgba(QRgb(g.colorValue));
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("groupRow"));
        row->setProperty("groupId", g.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(20 * f.depth, 6, 0, 6);
        h->setSpacing(10);
        auto *tile = new QLabel;
        tile->setFixedSize(32, 32);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(MaterialIcons::pixmap(QStringLiteral("folder"), color, 18, 2.0));
        tile->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::css(AppTheme::withOpacity(color, 0.15))));
        h->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new QLabel(g.name);
        name->setObjectName(QStringLiteral("groupName"));
        QFont nf = AppTheme::font(AppTheme::TextRole::bodyMedium);
        nf.setBold(true);
        name->setFont(nf);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
        texts->addWidget(name);
        auto *count = new QLabel(m_access.countLine(g));
        count->setObjectName(QStringLiteral("groupCount"));
        count->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
        texts->addWidget(count);
        h->addLayout(texts, 1);
        auto *addSub = groupRowButton(QStringLiteral("create_new_folder"), c.primary, m_access.texts.addSubGroup);
        addSub->setObjectName(QStringLiteral("addSubgroup"));
        connect(addSub, &QToolButton::clicked, this,
                [this, id = g.id] { GroupDialogs::showAddGroupDialog(parentWidget(), m_access, id); });
        h->addWidget(addSub);
        auto *edit = groupRowButton(QStringLiteral("edit"), c.onSurfaceVariant, QString());
        edit->setObjectName(QStringLiteral("editGroup"));
        connect(edit, &QToolButton::clicked, this, [this, g] { GroupDialogs::showEditGroupDialog(parentWidget(), m_access, g); });
        h->addWidget(edit);
        const bool deletable = m_access.canDelete(g.id);
        auto *del = groupRowButton(QStringLiteral("delete"), deletable ? AppTheme::withOpacity(c.error, 0.7) : c.outline,
                               deletable ? m_access.texts.deleteGroup : m_access.texts.cannotDelete);
        del->setObjectName(QStringLiteral("deleteGroup"));
        connect(del, &QToolButton::clicked, this, [this, g] { requestDelete(g); });
        h->addWidget(del);
        m_rows->addWidget(row);
        m_rowWidgets << row;
    }
    m_rows->addStretch(1);
}

void GroupManagerSheet::requestDelete(const SshGroup &group) {
    const auto &c = AppTheme::colors();
    if (!m_access.canDelete(group.id)) {
        FloatingMessage::show(this, m_access.deleteBlockReason(group.id), 4000, c.error);
        return;
    }
    ConfirmSpec spec;
    spec.title = m_access.texts.deleteQuestion;
    spec.text = m_access.texts.deleteWord + QStringLiteral(" \"") + group.name + QStringLiteral("\"?");
    spec.cancelText = m_access.texts.cancel;
    spec.confirmText = m_access.texts.deleteWord;
    QPointer<Store> store = m_access.store;
    auto remove = m_access.remove;
    askConfirm(parentWidget(), spec).then(this, [store, remove, id = group.id](bool yes) {
        // The store checks again: a group that gained contents meanwhile stays.
        if (yes && store && remove) remove(id);
    });
}
