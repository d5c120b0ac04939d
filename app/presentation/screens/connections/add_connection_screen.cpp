#include "presentation/screens/connections/add_connection_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/engine_names.h"
#include "domain/models/group_tree.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/db/database_service.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/connections/connection_group_dialogs.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/screens/connections/pinned_size.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

namespace {
const QColor kRest = QColor::fromRgba(0xFF00B4D8);
const QColor kSqlite = QColor::fromRgba(0xFF003B57);
const QColor kFtp = QColor::fromRgba(0xFFFF7043);
const QColor kSftp = QColor::fromRgba(0xFF26A69A);

AddConnectionScreen::Tester &tester() {
    static AddConnectionScreen::Tester t;
    return t;
}

const AppTheme::ColorScheme &cs() { return AppTheme::colors(); }

using Kit::isDiscarded;

// The small spaced capitals over a field or a group.
QFont captionFont() { return Kit::labelFont(10, QFont::Bold, 1.0); }

QWidget *sectionLabel(const QString &icon, const QString &text) {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("sectionLabel"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(4, 18, 4, 8);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(icon, cs().primary, 16));
    h->addWidget(Kit::label(text.toUpper(), cs().primary, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.2)), 1);
    return w;
}

QWidget *card(const QList<QWidget *> &rows, const QColor &border = QColor(), qreal ruleOpacity = 0.4) {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("formCard"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#formCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                         .arg(AppTheme::css(cs().surfaceContainerLow),
                              AppTheme::css(border.isValid() ? border : AppTheme::withOpacity(cs().outlineVariant, 0.5))));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) col->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(cs().outlineVariant, ruleOpacity)));
        col->addWidget(rows[i]);
    }
    return w;
}

struct TileOptions {
    bool mono = false;
    bool numeric = false;
    int maxLines = 1;
    bool obscure = false;
    // A hidden secret that an eye icon reveals.
    bool revealToggle = false;
};

// One labelled input bound to a text of the form state.
QWidget *inputTile(QString *target, const QString &hint, const QString &icon, const QString &label, TileOptions o = {},
                   std::function<void()> onChange = {}) {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("inputTile"));
    w->setProperty("fieldLabel", label);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(16, 10, 12, 10);
    col->setSpacing(4);
    if (!label.isEmpty()) col->addWidget(Kit::label(label.toUpper(), cs().onSurfaceVariant, captionFont()));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    if (!icon.isEmpty())
        row->addWidget(Kit::iconLabel(icon, cs().onSurfaceVariant, 18), 0, o.maxLines > 1 ? Qt::AlignTop : Qt::AlignVCenter);
    QFont font = o.mono ? AppTheme::monospaceFont(10) : AppTheme::font(AppTheme::TextRole::bodyMedium);
    const QString style = QStringLiteral("background: transparent; border: none; color: %1;").arg(AppTheme::css(cs().onSurface));
    if (o.maxLines > 1) {
        auto *edit = new QPlainTextEdit(*target);
        edit->setObjectName(QStringLiteral("fieldEdit"));
        edit->setPlaceholderText(hint);
        edit->setFont(font);
        edit->setFrameShape(QFrame::NoFrame);
        edit->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(style));
        edit->setFixedHeight(QFontMetrics(font).lineSpacing() * o.maxLines + 12);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, target, onChange] {
            *target = edit->toPlainText();
            if (onChange) onChange();
        });
        row->addWidget(edit, 1);
    } else {
        auto *edit = new QLineEdit(*target);
        edit->setObjectName(QStringLiteral("fieldEdit"));
        edit->setPlaceholderText(hint);
        edit->setFont(font);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(style));
        if (o.numeric) edit->setInputMethodHints(Qt::ImhDigitsOnly);
        if (o.obscure || o.revealToggle) edit->setEchoMode(QLineEdit::Password);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [target, onChange](const QString &t) {
            *target = t;
            if (onChange) onChange();
        });
        row->addWidget(edit, 1);
        if (o.revealToggle) {
            auto *eye = new QToolButton;
            eye->setObjectName(QStringLiteral("revealToggle"));
            eye->setAutoRaise(true);
            eye->setCursor(Qt::PointingHandCursor);
            eye->setIcon(MaterialIcons::icon(QStringLiteral("visibility"), cs().onSurfaceVariant, 18));
            QObject::connect(eye, &QToolButton::clicked, edit, [edit, eye] {
                const bool hidden = edit->echoMode() == QLineEdit::Password;
                edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
                eye->setIcon(MaterialIcons::icon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                                 cs().onSurfaceVariant, 18));
            });
            row->addWidget(eye);
        }
    }
    col->addLayout(row);
    return w;
}

QWidget *splitRow(QWidget *left, QWidget *right, int leftStretch, int rightStretch) {
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(left, leftStretch);
    h->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(cs().outlineVariant, 0.4), Qt::Vertical));
    h->addWidget(right, rightStretch);
    return w;
}

QPushButton *smallButton(const QString &icon, const QString &text, const QColor &color) {
    auto *b = new QPushButton(MaterialIcons::icon(icon, color, 14), Kit::buttonText(text));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                    "padding: 4px 10px; font-size: 11px; font-weight: bold; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(color, 0.10)), AppTheme::css(color),
                              AppTheme::css(AppTheme::withOpacity(color, 0.30))));
    return b;
}

// Group picker entries: an indent and arrow below the top level, a colour square, the name.
class GroupEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        o.icon = QIcon();
        QStyledItemDelegate::paint(p, o, index);
        paintEntry(p, o.rect, index.data(Qt::UserRole + 1).toInt(), index.data(Qt::UserRole + 2).value<QColor>(), text,
                   o.palette.color(QPalette::Text));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 32));
    }
    static void paintEntry(QPainter *p, const QRect &r, int depth, const QColor &color, const QString &text, const QColor &ink) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        int x = r.left() + 8;
        if (depth > 0) {
            x += 16 * depth;
            MaterialIcons::icon(QStringLiteral("subdirectory_arrow_right"), AppTheme::withOpacity(ink, 0.5), 14)
                .paint(p, QRect(x - 18, r.center().y() - 7, 14, 14));
        }
        if (color.isValid()) {
            p->setPen(Qt::NoPen);
            p->setBrush(color);
            p->drawRoundedRect(QRectF(x, r.center().y() - 5, 10, 10), 3, 3);
            x += 18;
        }
        p->setPen(ink);
        p->drawText(QRect(x, r.top(), r.right() - x - 4, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(text, Qt::ElideRight, r.right() - x - 4));
        p->restore();
    }
};

// The combo box draws its current entry the way the list draws it.
class GroupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const auto &c = cs();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::withOpacity(c.outlineVariant, 0.7), 1));
        p.setBrush(c.surfaceContainerHighest);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QModelIndex index = model()->index(currentIndex(), 0);
        GroupEntryDelegate::paintEntry(&p, rect().adjusted(4, 0, -28, 0), 0, index.data(Qt::UserRole + 2).value<QColor>(),
                                       currentText(), c.onSurface);
        MaterialIcons::icon(QStringLiteral("expand_more"), c.onSurfaceVariant, 18)
            .paint(&p, QRect(width() - 26, height() / 2 - 9, 18, 18));
    }
};
} // namespace

void AddConnectionScreen::setTester(Tester t) { tester() = std::move(t); }

AddConnectionScreen::AddConnectionScreen(std::optional<ConnectionProfile> edited, QWidget *parent)
    : QWidget(parent), m_edited(std::move(edited)), m_store(stores<ConnectionProvider>()) {
    setObjectName(QStringLiteral("addConnectionScreen"));
    if (m_edited) m_state = ConnForm::stateFrom(*m_edited);
    m_opened = m_state;
    buildUi();
    connect(&m_store, &Store::changed, this, &AddConnectionScreen::rebuildGroupPicker);
    if (!m_edited) CoachMarkOverlay::startWhenReady(this, TutorialId::addConnection);
}

AddConnectionScreen::~AddConnectionScreen() = default;

ConnectionProfile AddConnectionScreen::buildProfile() const { return ConnForm::buildProfile(m_state, m_edited); }

void AddConnectionScreen::buildUi() {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_topBar = new QWidget;
    m_topBar->setObjectName(QStringLiteral("addConnTopBar"));
    m_topBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("addConnBack"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(40, 40);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), cs().onSurface, 22));
    back->setIconSize(QSize(22, 22));
    connect(back, &QToolButton::clicked, this, &AddConnectionScreen::leave);
    bar->addWidget(back);
    m_title = new QLabel(isEditMode() ? QStringLiteral("Edit Connection") : QStringLiteral("New Connection"));
    m_title->setObjectName(QStringLiteral("addConnTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_title, 1);
    bar->addSpacing(40);
    col->addWidget(m_topBar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("addConnScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("addConnContent"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(16, 0, 16, 0);
    content->setSpacing(0);
    content->addWidget(sectionLabel(QStringLiteral("settings"), QStringLiteral("CONNECTION SETUP")));
    m_engineBox = new QWidget;
    m_engineBox->setObjectName(QStringLiteral("engineSelector"));
    new QVBoxLayout(m_engineBox);
    m_engineBox->layout()->setContentsMargins(0, 0, 0, 12);
    content->addWidget(m_engineBox);
    TutorialKeys::addConnEngine().attach(m_engineBox);
    m_setupCard = new QWidget;
    m_setupCard->setObjectName(QStringLiteral("setupCardHolder"));
    new QVBoxLayout(m_setupCard);
    m_setupCard->layout()->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_setupCard);
    TutorialKeys::addConnAlias().attach(m_setupCard);
    m_sections = new QWidget;
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(0);
    content->addWidget(m_sections);
    content->addSpacing(140);
    content->addStretch(1);
    m_scroll->setWidget(m_content);
    col->addWidget(m_scroll, 1);

    m_bottomBar = new QWidget;
    m_bottomBar->setObjectName(QStringLiteral("addConnBottomBar"));
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    auto *bb = new QHBoxLayout(m_bottomBar);
    bb->setContentsMargins(16, 12, 16, 12);
    bb->setSpacing(12);
    m_testButton = new QPushButton;
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_testButton->setCursor(Qt::PointingHandCursor);
    PinnedSize::pinHeight(m_testButton, 48);
    connect(m_testButton, &QPushButton::clicked, this, &AddConnectionScreen::handleTest);
    m_saveButton = new QPushButton(QStringLiteral("Save Connection"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    PinnedSize::pinHeight(m_saveButton, 48);
    connect(m_saveButton, &QPushButton::clicked, this, &AddConnectionScreen::handleSave);
    bb->addWidget(m_testButton, 1);
    bb->addWidget(m_saveButton, 2);
    col->addWidget(m_bottomBar);
    TutorialKeys::addConnActions().attach(m_bottomBar);

    restyle();
}

void AddConnectionScreen::restyle() {
    if (m_restyling) return;
    m_restyling = true;
    m_dark = AppTheme::isDark();
    const auto &c = cs();
    setStyleSheet(QStringLiteral(
                      "#addConnectionScreen, #addConnContent { background: %1; } #addConnScroll { background: %1; border: none; }"
                      "#addConnTopBar { background: %1; }")
                      .arg(AppTheme::css(c.pageBackground)));
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_bottomBar->setStyleSheet(QStringLiteral("#addConnBottomBar { background: %1; border-top: 1px solid %2; }")
                                   .arg(AppTheme::css(c.surface), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.4))));
    rebuildEngineSelector();
    rebuildSetupCard();
    rebuildSections();
    rebuildBottomBar();
    m_restyling = false;
}

void AddConnectionScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (m_restyling || !AppTheme::asksRestyle(event, m_dark)) return;
    restyle();
}

void AddConnectionScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Tile widths follow the window's width.
    rebuildEngineSelector();
}

// ---- engine selector ----

void AddConnectionScreen::rebuildEngineSelector() {
    const auto &c = cs();
    auto *layout = m_engineBox->layout();
    Kit::clearLayout(layout);
    auto *heading = Kit::label(QStringLiteral("ENGINE TYPE"), c.onSurfaceVariant, captionFont());
    heading->setContentsMargins(4, 0, 0, 6);
    layout->addWidget(heading);
    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("engineTiles"));
    auto *flow = new FlowLayout(tiles, 8);
    const int tileW = std::clamp((window()->width() - 64) / 5, 56, 90);
    for (const auto &t : ConnForm::engineTiles()) {
        const bool on = m_state.engine == t.engine;
        const QColor color = ConnForm::engineColor(t.engine, c.primary, c.tertiary.isValid() ? c.tertiary : c.secondary);
        auto *b = new QPushButton;
        b->setObjectName(QStringLiteral("engineTile"));
        b->setProperty("engine", t.engine);
        b->setProperty("selected", on);
        b->setCursor(Qt::PointingHandCursor);
        PinnedSize::pin(b, tileW, 60);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 12px; }")
                .arg(AppTheme::css(on ? AppTheme::withOpacity(color, 0.15) : c.surfaceContainerHighest),
                     on ? QStringLiteral("1.5") : QStringLiteral("1"),
                     AppTheme::css(on ? AppTheme::withOpacity(color, 0.6) : AppTheme::withOpacity(c.outlineVariant, 0.4))));
        auto *v = new QVBoxLayout(b);
        v->setContentsMargins(4, 8, 4, 6);
        v->setSpacing(4);
        v->addWidget(Kit::iconLabel(t.icon, on ? color : c.onSurfaceVariant, 18), 0, Qt::AlignHCenter);
        const QFont f = captionFont();
        auto *label =
            Kit::label(QFontMetrics(f).elidedText(t.label, Qt::ElideRight, tileW - 8), on ? color : c.onSurfaceVariant, f);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
        v->addWidget(label);
        connect(b, &QPushButton::clicked, this, [this, e = t.engine] { selectEngine(e); });
        flow->addWidget(b);
    }
    layout->addWidget(tiles);
}

void AddConnectionScreen::selectEngine(const QString &engine) {
    ConnForm::changeEngine(m_state, engine);
    rebuildEngineSelector();
    rebuildSections();
}

// ---- setup card ----

void AddConnectionScreen::rebuildSetupCard() {
    auto *layout = m_setupCard->layout();
    Kit::clearLayout(layout);
    const auto &c = cs();
    QWidget *alias = inputTile(&m_state.alias, QStringLiteral("My Production DB"), QStringLiteral("label"),
                               QStringLiteral("CONNECTION ALIAS"));
    m_alias = alias->findChild<QLineEdit *>(QStringLiteral("fieldEdit"));

    // Group picker.
    auto *group = new QWidget;
    auto *gc = new QVBoxLayout(group);
    gc->setContentsMargins(16, 10, 12, 10);
    gc->setSpacing(6);
    gc->addWidget(Kit::label(QStringLiteral("GROUP / FOLDER"), c.onSurfaceVariant, captionFont()));
    auto *gr = new QHBoxLayout;
    gr->setSpacing(10);
    gr->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 18));
    m_groupPicker = new GroupCombo;
    m_groupPicker->setObjectName(QStringLiteral("groupPicker"));
    m_groupPicker->setItemDelegate(new GroupEntryDelegate(m_groupPicker));
    m_groupPicker->setFixedHeight(38);
    m_groupPicker->setCursor(Qt::PointingHandCursor);
    gr->addWidget(m_groupPicker, 1);
    auto *newGroup = new QToolButton;
    newGroup->setObjectName(QStringLiteral("newGroupButton"));
    newGroup->setCursor(Qt::PointingHandCursor);
    newGroup->setFixedSize(36, 36);
    newGroup->setIcon(MaterialIcons::icon(QStringLiteral("create_new_folder"), c.primary, 18));
    newGroup->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 10px; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.12))));
    connect(newGroup, &QToolButton::clicked, this, &AddConnectionScreen::showCreateGroupInline);
    gr->addWidget(newGroup);
    gc->addLayout(gr);
    connect(m_groupPicker, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant v = m_groupPicker->itemData(index);
        setGroupId(v.isNull() ? std::nullopt : std::optional<QString>(v.toString()));
    });

    // Environment selector.
    auto *env = new QWidget;
    auto *ec = new QVBoxLayout(env);
    ec->setContentsMargins(16, 10, 12, 12);
    ec->setSpacing(8);
    auto *eh = new QHBoxLayout;
    eh->setSpacing(6);
    eh->addWidget(Kit::iconLabel(QStringLiteral("shield"), c.onSurfaceVariant, 14));
    eh->addWidget(Kit::label(QStringLiteral("ENVIRONMENT"), c.onSurfaceVariant, captionFont()), 1);
    ec->addLayout(eh);
    m_envRow = new QWidget;
    m_envRow->setObjectName(QStringLiteral("envChips"));
    new FlowLayout(m_envRow, 8);
    ec->addWidget(m_envRow);

    auto *box = card({alias, group, env});
    layout->addWidget(box);
    rebuildGroupPicker();
    rebuildEnvSelector();
}

void AddConnectionScreen::rebuildGroupPicker() {
    if (!m_groupPicker) return;
    m_groupPicker->clear();
    m_groupPicker->addItem(tr_("addconn_no_group"), QVariant());
    m_groupPicker->setItemData(0, 0, Qt::UserRole + 1);
    int current = 0;
    const std::optional<QString> chosen = m_state.groupId && !m_state.groupId->isEmpty() ? m_state.groupId : std::nullopt;
    for (const auto &f : GroupTree::flattened(m_store.connectionGroups(), true)) {
        m_groupPicker->addItem(f.group.name, f.group.id);
        const int i = m_groupPicker->count() - 1;
        m_groupPicker->setItemData(i, f.depth, Qt::UserRole + 1);
        m_groupPicker->setItemData(i, QColor::fromRgba(QRgb(f.group.colorValue)), Qt::UserRole + 2);
        if (chosen && *chosen == f.group.id) current = i;
    }
    if (chosen && current == 0) {
        // A group that is not stored here (for instance from another machine): kept as it is.
        m_groupPicker->addItem(QStringLiteral("? ") + *chosen, *chosen);
        current = m_groupPicker->count() - 1;
    }
    m_groupPicker->setCurrentIndex(current);
}

void AddConnectionScreen::setGroupId(const std::optional<QString> &groupId) {
    m_state.groupId = groupId;
    rebuildGroupPicker();
}

void AddConnectionScreen::showCreateGroupInline() {
    QPointer<AddConnectionScreen> self(this);
    ConnGroups::showCreateGroupInline(this, m_store, [self](const SshGroup &g) {
        if (self) self->setGroupId(g.id);
    });
}

void AddConnectionScreen::rebuildEnvSelector() {
    auto *flow = static_cast<FlowLayout *>(m_envRow->layout());
    flow->clear();
    const auto &c = cs();
    struct Env {
        std::optional<QString> value;
        QString label;
        QColor color;
    };
    const Env envs[] = {{std::nullopt, QStringLiteral("None"), QColor()},
                        {QStringLiteral("Development"), QStringLiteral("Development"), QColor::fromRgba(0xFF10B981)},
                        {QStringLiteral("Staging"), QStringLiteral("Staging"), QColor::fromRgba(0xFFF59E0B)},
                        {QStringLiteral("Production"), QStringLiteral("Production"), QColor::fromRgba(0xFFEF4444)}};
    for (const auto &e : envs) {
        const bool on = m_state.environment == e.value;
        auto *b = new QPushButton(Kit::buttonText(e.label));
        b->setObjectName(QStringLiteral("envChip"));
        b->setProperty("env", e.label);
        b->setProperty("selected", on);
        b->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(b, 32);
        if (e.color.isValid() && on) {
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 8px; "
                                            "padding: 0 12px; font-weight: bold; font-size: 12.5px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(e.color, 0.18)), AppTheme::css(e.color)));
        } else if (on) {
            b->setIcon(MaterialIcons::icon(QStringLiteral("check"), c.onSecondaryContainer, 14));
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 8px; "
                                            "padding: 0 12px; font-weight: bold; }")
                                 .arg(AppTheme::css(c.secondaryContainer), AppTheme::css(c.onSecondaryContainer)));
        } else {
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                            "padding: 0 12px; %4 }")
                                 .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.onSurface),
                                      AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.7)),
                                      e.color.isValid() ? QStringLiteral("font-size: 12.5px;") : QString()));
        }
        connect(b, &QPushButton::clicked, this, [this, v = e.value] { setEnvironment(v); });
        flow->addWidget(b);
    }
}

void AddConnectionScreen::setEnvironment(const std::optional<QString> &environment) {
    m_state.environment = environment;
    rebuildEnvSelector();
}

// ---- sections below the setup card ----

void AddConnectionScreen::rebuildSections() {
    // The rebuilt sections come back where the user was reading, not at the top of the form.
    if (m_scroll) {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int at = bar->value();
        // The range shrinks and grows again while the new sections are laid out.
        const auto keep = std::make_shared<QMetaObject::Connection>();
        *keep = connect(bar, &QScrollBar::rangeChanged, bar, [bar, at](int, int max) { bar->setValue(std::min(at, max)); });
        QTimer::singleShot(1000, bar, [keep] { QObject::disconnect(*keep); });
    }
    Kit::clearLayout(m_sectionsLayout);
    const QString &e = m_state.engine;
    if (ConnForm::showsDatabaseSection(e)) {
        m_sectionsLayout->addWidget(sectionLabel(QStringLiteral("dns"), ConnForm::databaseSectionTitle(e)));
        m_sectionsLayout->addWidget(buildDatabaseCard());
    }
    if (e == EngineNames::restApi) {
        m_sectionsLayout->addWidget(sectionLabel(QStringLiteral("api"), QStringLiteral("REST API CONFIG")));
        m_sectionsLayout->addWidget(buildRestSection());
    }
    if (ConnForm::isFileServer(e)) {
        const bool ftp = e == EngineNames::ftp;
        m_sectionsLayout->addWidget(
            sectionLabel(ftp ? QStringLiteral("folder_shared") : QStringLiteral("lock"),
                         ftp ? QStringLiteral("FTP SERVER CONFIG") : QStringLiteral("SFTP SERVER CONFIG")));
        m_sectionsLayout->addWidget(buildFileServerCard());
    }
    if (ConnForm::showsSshSection(e)) m_sectionsLayout->addWidget(buildSshSection());
}

QWidget *AddConnectionScreen::buildDatabaseCard() {
    const QString &e = m_state.engine;
    const TileOptions mono{.mono = true};
    const TileOptions portOpts{.mono = true, .numeric = true};
    auto user = [this](const QString &hint) {
        return inputTile(&m_state.username, hint, QStringLiteral("person"), QStringLiteral("USERNAME"));
    };
    auto pass = [this] {
        // The password row: hidden behind "•" unless its eye shows it.
        QWidget *w = inputTile(&m_state.password, QStringLiteral("••••••••"), QStringLiteral("lock"), QStringLiteral("PASSWORD"),
                               {.obscure = !m_state.showPassword});
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fieldEdit"));
        auto *eye = new QToolButton;
        eye->setObjectName(QStringLiteral("passwordEye"));
        eye->setAutoRaise(true);
        eye->setCursor(Qt::PointingHandCursor);
        auto setIcon = [this, eye] {
            eye->setIcon(
                MaterialIcons::icon(m_state.showPassword ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                    cs().onSurfaceVariant, 18));
        };
        setIcon();
        connect(eye, &QToolButton::clicked, edit, [this, edit, setIcon] {
            m_state.showPassword = !m_state.showPassword;
            edit->setEchoMode(m_state.showPassword ? QLineEdit::Normal : QLineEdit::Password);
            setIcon();
        });
        static_cast<QHBoxLayout *>(edit->parentWidget()->layout()->itemAt(1)->layout())->addWidget(eye);
        return w;
    };
    auto hostTile = [this](const QString &label, const QString &hint, const QString &icon = QStringLiteral("computer")) {
        return inputTile(&m_state.host, hint, icon, label, {.mono = true});
    };
    auto portDb = [&](const QString &portHint, const QString &dbLabel, const QString &dbHint, bool dbNumeric = false) {
        return splitRow(
            inputTile(&m_state.port, portHint, QString(), QStringLiteral("PORT"), portOpts),
            inputTile(&m_state.database, dbHint, QStringLiteral("folder"), dbLabel, {.mono = true, .numeric = dbNumeric}), 2, 3);
    };
    QList<QWidget *> rows;
    if (e == EngineNames::sqlite) {
        auto *header = new QWidget;
        auto *h = new QHBoxLayout(header);
        h->setContentsMargins(16, 10, 12, 0);
        h->addWidget(Kit::label(QStringLiteral("FILE PATH"), cs().onSurfaceVariant, captionFont()), 1);
        auto *file = smallButton(QStringLiteral("insert_drive_file"), tr_("addconn_pick_file"),
                                 kSqlite.lightness() < 60 && cs().dark ? QColor(0x4F, 0x9F, 0xC8) : kSqlite);
        file->setObjectName(QStringLiteral("pickSqliteFile"));
        connect(file, &QPushButton::clicked, this, &AddConnectionScreen::pickSqliteFile);
        auto *folder = smallButton(QStringLiteral("folder_open"), tr_("addconn_pick_folder"), cs().primary);
        folder->setObjectName(QStringLiteral("pickSqliteFolder"));
        connect(folder, &QPushButton::clicked, this, &AddConnectionScreen::pickSqliteFolder);
        h->addWidget(file);
        h->addWidget(folder);
        auto *pathBox = new QWidget;
        auto *pc = new QVBoxLayout(pathBox);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->setSpacing(0);
        pc->addWidget(header);
        pc->addWidget(inputTile(&m_state.host, QStringLiteral("/path/to/database.sqlite"), QStringLiteral("insert_drive_file"),
                                QString(), mono));
        rows << pathBox
             << inputTile(&m_state.database, QStringLiteral("my_app.db"), QStringLiteral("folder"),
                          QStringLiteral("DATABASE ALIAS"));
    } else if (e == EngineNames::redis) {
        rows << hostTile(QStringLiteral("HOST / IP"), QStringLiteral("127.0.0.1"))
             << portDb(QStringLiteral("6379"), QStringLiteral("DATABASE INDEX"), QStringLiteral("0"), true) << pass();
    } else if (e == EngineNames::firestore) {
        rows << inputTile(&m_state.host, QStringLiteral("my-project-123"), QStringLiteral("cloud"), QStringLiteral("PROJECT ID"))
             << inputTile(&m_state.database, QStringLiteral("(default)"), QStringLiteral("folder"), QStringLiteral("DATABASE ID"))
             // The API key is a secret: hidden, with an eye to show it.
             << inputTile(&m_state.password, QStringLiteral("AIzaSy..."), QStringLiteral("key"), QStringLiteral("API KEY"),
                          {.revealToggle = true});
    } else if (e == EngineNames::mssql) {
        rows << hostTile(QStringLiteral("HOST / IP"), QStringLiteral("localhost"))
             << portDb(QStringLiteral("1433"), QStringLiteral("DATABASE"), QStringLiteral("master")) << user(QStringLiteral("sa"))
             << pass();
    } else if (e == EngineNames::cockroachdb) {
        rows << hostTile(QStringLiteral("HOST"), QStringLiteral("localhost"))
             << portDb(QStringLiteral("26257"), QStringLiteral("DATABASE"), QStringLiteral("defaultdb"))
             << user(QStringLiteral("root")) << pass();
    } else if (e == EngineNames::supabase) {
        rows << hostTile(QStringLiteral("HOST"), QStringLiteral("db.<project-ref>.supabase.co"), QStringLiteral("cloud"))
             << portDb(QStringLiteral("5432"), QStringLiteral("DATABASE"), QStringLiteral("postgres"))
             << user(QStringLiteral("postgres")) << pass();
    } else if (e == EngineNames::postgresql || e == EngineNames::mongodb) {
        const bool pg = e == EngineNames::postgresql;
        rows << hostTile(QStringLiteral("HOST / IP"), QStringLiteral("127.0.0.1"))
             << portDb(pg ? QStringLiteral("5432") : QStringLiteral("27017"), QStringLiteral("DATABASE"),
                       pg ? QStringLiteral("postgres") : QStringLiteral("mydb"))
             << user(QStringLiteral("root")) << pass();
    } else {
        rows << hostTile(QStringLiteral("HOST / IP"), QStringLiteral("127.0.0.1"))
             << inputTile(&m_state.port, QStringLiteral("3306"), QStringLiteral("numbers"), QStringLiteral("PORT"), portOpts)
             << user(QStringLiteral("root")) << pass();
    }
    return card(rows);
}

QWidget *AddConnectionScreen::buildFileServerCard() {
    const bool ftp = m_state.engine == EngineNames::ftp;
    QList<QWidget *> rows;
    rows << inputTile(&m_state.host, tr_("addconn_ftp_host_hint"), QStringLiteral("dns"), QStringLiteral("HOST / IP SERVER"))
         << inputTile(&m_state.port, ftp ? QStringLiteral("21") : QStringLiteral("22"), QStringLiteral("numbers"),
                      QStringLiteral("PORT"), {.numeric = true})
         << inputTile(&m_state.username, QStringLiteral("anonymous / ftpuser"), QStringLiteral("person"),
                      QStringLiteral("USERNAME"))
         << inputTile(&m_state.password, ftp ? tr_("addconn_ftp_password_hint") : tr_("addconn_sftp_password_hint"),
                      QStringLiteral("lock"), QStringLiteral("PASSWORD"), {.obscure = !m_state.showPassword});
    auto *note = new QWidget;
    auto *h = new QHBoxLayout(note);
    h->setContentsMargins(16, 10, 12, 10);
    h->setSpacing(8);
    const QColor color = AppTheme::withOpacity(ftp ? kFtp : kSftp, 0.8);
    h->addWidget(Kit::iconLabel(ftp ? QStringLiteral("info") : QStringLiteral("key"), color, 16), 0, Qt::AlignTop);
    auto *text = new QLabel(ftp ? tr_("addconn_ftp_warning") : tr_("addconn_sftp_info"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(cs().onSurfaceVariant)));
    h->addWidget(text, 1);
    rows << note;
    return card(rows);
}

QWidget *AddConnectionScreen::buildRestSection() {
    const auto &c = cs();
    QList<QWidget *> rows;
    rows << inputTile(&m_state.restBaseUrl, QStringLiteral("https://api.example.com/v1"), QStringLiteral("link"),
                      QStringLiteral("BASE URL"), {.mono = true});
    auto *auth = new QWidget;
    auto *ac = new QVBoxLayout(auth);
    ac->setContentsMargins(16, 10, 12, 12);
    ac->setSpacing(8);
    ac->addWidget(Kit::label(QStringLiteral("AUTH TYPE"), c.onSurfaceVariant, captionFont()));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    for (const QString &type :
         {QStringLiteral("None"), QStringLiteral("Bearer"), QStringLiteral("ApiKey"), QStringLiteral("Basic")}) {
        const bool on = m_state.restAuthType == type;
        auto *b = new QPushButton(type);
        b->setObjectName(QStringLiteral("authChip"));
        b->setProperty("selected", on);
        b->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(b, 34);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; border-radius: 8px; %5 }")
                .arg(AppTheme::css(on ? AppTheme::withOpacity(kRest, 0.15) : c.surfaceContainerHighest),
                     AppTheme::css(on ? kRest : c.onSurfaceVariant), on ? QStringLiteral("1.5") : QStringLiteral("1"),
                     AppTheme::css(on ? kRest : AppTheme::withOpacity(c.outlineVariant, 0.4)),
                     on ? QStringLiteral("font-weight: bold;") : QString()));
        connect(b, &QPushButton::clicked, this, [this, type] { setRestAuthType(type); });
        chips->addWidget(b, 1);
    }
    ac->addLayout(chips);
    rows << auth;
    if (m_state.restAuthType != QLatin1String("None")) {
        QString label = QStringLiteral("USERNAME:PASSWORD"), hint = QStringLiteral("user:password");
        if (m_state.restAuthType == QLatin1String("Bearer")) {
            label = QStringLiteral("BEARER TOKEN");
            hint = QStringLiteral("eyJhbGciOiJIUzI1NiIs...");
        } else if (m_state.restAuthType == QLatin1String("ApiKey")) {
            label = QStringLiteral("API KEY");
            hint = QStringLiteral("sk_live_xxxxxxxxxxxxxxxx");
        }
        // The token is a secret: hidden, with an eye to show it.
        rows << inputTile(&m_state.restToken, hint, QStringLiteral("key"), label, {.mono = true, .revealToggle = true});
    }
    auto *headers = new QWidget;
    auto *hc = new QVBoxLayout(headers);
    hc->setContentsMargins(16, 10, 12, 12);
    hc->setSpacing(6);
    hc->addWidget(Kit::label(QStringLiteral("CUSTOM HEADERS (JSON)"), c.onSurfaceVariant, captionFont()));
    auto *edit = new QPlainTextEdit(m_state.restHeaders);
    edit->setObjectName(QStringLiteral("restHeaders"));
    QFont mono = AppTheme::monospaceFont(9);
    edit->setFont(mono);
    edit->setPlaceholderText(QStringLiteral("{\n  \"X-Tenant-ID\": \"company-abc\",\n  \"Accept-Language\": \"id\"\n}"));
    edit->setFixedHeight(QFontMetrics(mono).lineSpacing() * 4 + 24);
    edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 4px; }"
                       "QPlainTextEdit:focus { border: 1.5px solid %4; }")
            .arg(AppTheme::css(AppTheme::withOpacity(c.surfaceContainerHighest, 0.5)), AppTheme::css(c.onSurface),
                 AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.3)), AppTheme::css(kRest)));
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { m_state.restHeaders = edit->toPlainText(); });
    hc->addWidget(edit);
    rows << headers;
    auto *help = new QWidget;
    help->setObjectName(QStringLiteral("restHelp"));
    help->setAttribute(Qt::WA_StyledBackground);
    help->setStyleSheet(
        QStringLiteral("#restHelp { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(AppTheme::css(AppTheme::withOpacity(kRest, 0.08)), AppTheme::css(AppTheme::withOpacity(kRest, 0.2))));
    auto *helpCol = new QVBoxLayout(help);
    helpCol->setContentsMargins(12, 10, 12, 10);
    helpCol->setSpacing(4);
    auto *hh = new QHBoxLayout;
    hh->addWidget(Kit::iconLabel(QStringLiteral("info"), kRest, 16));
    auto *ht = new QLabel(tr_("addconn_query_format_label"));
    ht->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppTheme::css(kRest)));
    hh->addWidget(ht, 1);
    helpCol->addLayout(hh);
    for (const char *line : {"GET /users?limit=10", "POST /orders", "{\"product_id\": 1, \"qty\": 2}", "DELETE /users/123"}) {
        auto *l = new QLabel(QString::fromLatin1(line));
        l->setFont(mono);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        helpCol->addWidget(l);
    }
    auto *helpWrap = new QWidget;
    auto *hw = new QVBoxLayout(helpWrap);
    hw->setContentsMargins(12, 8, 12, 12);
    hw->addWidget(help);
    rows << helpWrap;
    return card(rows, AppTheme::withOpacity(kRest, 0.3), 0.3);
}

void AddConnectionScreen::setRestAuthType(const QString &type) {
    m_state.restAuthType = type;
    rebuildSections();
}

// ---- SSH section ----

QWidget *AddConnectionScreen::buildSshSection() {
    const auto &c = cs();
    const bool sshOnly = m_state.engine == EngineNames::sshOnly;
    auto *section = new QWidget;
    auto *sc = new QVBoxLayout(section);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(0);
    sc->addWidget(
        sectionLabel(QStringLiteral("vpn_lock"), sshOnly ? QStringLiteral("SSH CONNECTION") : QStringLiteral("SSH TUNNEL")));
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("sshCard"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#sshCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    const bool open = m_state.useSsh || sshOnly;
    if (!sshOnly) {
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("sshSwitchRow"));
        row->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(row, 58);
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; text-align: left; }")
                               .arg(AppTheme::css(m_state.useSsh ? AppTheme::withOpacity(c.primaryContainer, 0.2)
                                                                 : AppTheme::withOpacity(c.surfaceContainerHighest, 0.5))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 12, 6);
        h->setSpacing(12);
        h->addWidget(Kit::iconLabel(QStringLiteral("vpn_key"), m_state.useSsh ? c.primary : c.outline, 20));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *t = new QLabel(QStringLiteral("Use SSH Tunnel"));
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        t->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(AppTheme::css(c.onSurface)));
        auto *s = new QLabel(QStringLiteral("Forward connection via jump server"));
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        s->setStyleSheet(
            QStringLiteral("color: %1; font-size: 11px; background: transparent;").arg(AppTheme::css(c.onSurfaceVariant)));
        texts->addWidget(t);
        texts->addWidget(s);
        h->addLayout(texts, 1);
        auto *sw = new ToggleSwitch;
        sw->setTrackSize({44, 26});
        sw->setObjectName(QStringLiteral("sshSwitch"));
        sw->setChecked(m_state.useSsh);
        connect(sw, &QAbstractButton::toggled, this, [this](bool on) { setUseSsh(on); });
        h->addWidget(sw);
        connect(row, &QPushButton::clicked, this, [this] { setUseSsh(!m_state.useSsh); });
        col->addWidget(row);
    }
    if (open) {
        auto *inner = new QWidget;
        inner->setObjectName(QStringLiteral("sshInner"));
        inner->setAttribute(Qt::WA_StyledBackground);
        const QString innerStyle =
            QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                .arg(AppTheme::css(c.surfaceContainer), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.4)));
        inner->setStyleSheet(QStringLiteral("#sshInner { %1 }").arg(innerStyle));
        auto *ic = new QVBoxLayout(inner);
        ic->setContentsMargins(0, 0, 0, 0);
        ic->setSpacing(0);
        auto *chooser = new QPushButton;
        chooser->setObjectName(QStringLiteral("pickSavedSsh"));
        chooser->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(chooser, 44);
        chooser->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        auto *ch = new QHBoxLayout(chooser);
        ch->setContentsMargins(16, 0, 12, 0);
        ch->addWidget(Kit::iconLabel(QStringLiteral("bookmark"), c.primary, 18));
        auto *cl = new QLabel(tr_("addconn_pick_from_saved_ssh"));
        cl->setAttribute(Qt::WA_TransparentForMouseEvents);
        cl->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(AppTheme::css(c.primary)));
        ch->addWidget(cl, 1);
        ch->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.primary, 18));
        connect(chooser, &QPushButton::clicked, this, &AddConnectionScreen::pickSshProfile);
        ic->addWidget(chooser);
        ic->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(cs().outlineVariant, 0.4)));
        ic->addWidget(inputTile(&m_state.sshHost, QStringLiteral("bastion.example.com"), QStringLiteral("computer"),
                                QStringLiteral("SSH HOST"), {.mono = true}));
        ic->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(cs().outlineVariant, 0.4)));
        auto *pu = splitRow(
            inputTile(&m_state.sshPort, QStringLiteral("22"), QStringLiteral("numbers"), QStringLiteral("PORT"),
                      {.mono = true, .numeric = true}),
            inputTile(&m_state.sshUser, QStringLiteral("ubuntu"), QStringLiteral("person"), QStringLiteral("USERNAME")), 1, 1);
        pu->setMinimumHeight(56);
        ic->addWidget(pu);
        col->addWidget(inner);

        col->addWidget(Kit::label(QStringLiteral("AUTHENTICATION"), c.onSurfaceVariant, captionFont()));
        auto *tabs = new QHBoxLayout;
        tabs->setSpacing(10);
        for (const bool key : {true, false}) {
            const bool on = m_state.useSshKey == key;
            auto *t = new QPushButton(key ? QStringLiteral("Key File") : QStringLiteral("Password"));
            t->setObjectName(QStringLiteral("authTab"));
            t->setProperty("selected", on);
            t->setCursor(Qt::PointingHandCursor);
            PinnedSize::pinHeight(t, 40);
            t->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; %4 }")
                    .arg(AppTheme::css(on ? AppTheme::withOpacity(c.primaryContainer, 0.4) : c.surfaceContainerHighest),
                         AppTheme::css(on ? c.primary : c.onSurfaceVariant),
                         AppTheme::css(on ? AppTheme::withOpacity(c.primary, 0.4) : AppTheme::withOpacity(c.outlineVariant, 0.4)),
                         on ? QStringLiteral("font-weight: bold;") : QString()));
            connect(t, &QPushButton::clicked, this, [this, key] { setUseSshKey(key); });
            tabs->addWidget(t, 1);
        }
        col->addLayout(tabs);

        auto *secret = new QWidget;
        secret->setObjectName(QStringLiteral("sshSecret"));
        secret->setAttribute(Qt::WA_StyledBackground);
        secret->setStyleSheet(QStringLiteral("#sshSecret { %1 }").arg(innerStyle));
        auto *kc = new QVBoxLayout(secret);
        kc->setContentsMargins(0, 0, 0, 0);
        kc->setSpacing(0);
        if (m_state.useSshKey) {
            auto *header = new QWidget;
            auto *hh = new QHBoxLayout(header);
            hh->setContentsMargins(16, 10, 12, 0);
            hh->addWidget(Kit::label(QStringLiteral("PRIVATE KEY (PEM)"), c.onSurfaceVariant, captionFont()), 1);
            auto *fromFile = smallButton(QStringLiteral("folder_open"), tr_("addconn_pick_from_file"), c.primary);
            fromFile->setObjectName(QStringLiteral("pickKeyFile"));
            connect(fromFile, &QPushButton::clicked, this, &AddConnectionScreen::pickKeyFile);
            hh->addWidget(fromFile);
            kc->addWidget(header);
            QWidget *keyTile =
                inputTile(&m_state.sshKeyOrPassword,
                          QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n...\n-----END OPENSSH PRIVATE KEY-----"),
                          QStringLiteral("key"), QString(), {.maxLines = 5});
            kc->addWidget(keyTile);
            // A pasted key is a secret: shown only on request, like the passwords. A key file
            // path is not secret and stays in view.
            if (m_state.sshKeyOrPassword.contains(QLatin1String("PRIVATE KEY"))) {
                auto *edit = keyTile->findChild<QPlainTextEdit *>(QStringLiteral("fieldEdit"));
                auto *row = qobject_cast<QBoxLayout *>(keyTile->layout()->itemAt(keyTile->layout()->count() - 1)->layout());
                auto *masked = new QLabel(QStringLiteral("••••••••  private key (%1 lines)")
                                              .arg(m_state.sshKeyOrPassword.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()));
                masked->setObjectName(QStringLiteral("maskedKey"));
                masked->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
                if (row) row->insertWidget(row->count(), masked, 1);
                auto *eye = new QToolButton;
                eye->setObjectName(QStringLiteral("keyEye"));
                eye->setAutoRaise(true);
                eye->setCursor(Qt::PointingHandCursor);
                const auto show = [this, edit, masked, eye](bool visible) {
                    m_state.showSshKey = visible;
                    if (edit) edit->setVisible(visible);
                    masked->setVisible(!visible);
                    eye->setIcon(MaterialIcons::icon(visible ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                                     cs().onSurfaceVariant, 18));
                };
                show(m_state.showSshKey);
                connect(eye, &QToolButton::clicked, this, [this, show] { show(!m_state.showSshKey); });
                hh->insertWidget(hh->count() - 1, eye);
            }
        } else {
            kc->addWidget(inputTile(&m_state.sshKeyOrPassword, QStringLiteral("••••••••"), QStringLiteral("lock"),
                                    QStringLiteral("SSH PASSWORD"), {.obscure = true}));
        }
        col->addWidget(secret);

        if (m_state.useSshKey) {
            auto *phrase = new QWidget;
            phrase->setObjectName(QStringLiteral("sshPassphrase"));
            phrase->setAttribute(Qt::WA_StyledBackground);
            phrase->setStyleSheet(QStringLiteral("#sshPassphrase { %1 }").arg(innerStyle));
            auto *pc = new QVBoxLayout(phrase);
            pc->setContentsMargins(0, 0, 0, 0);
            QWidget *tile = inputTile(&m_state.sshPassphrase, tr_("addconn_passphrase_hint"), QStringLiteral("password"),
                                      tr_("addconn_passphrase_optional"), {.obscure = !m_state.showSshPassphrase});
            tile->setProperty("fieldLabel", QStringLiteral("PASSPHRASE"));
            auto *edit = tile->findChild<QLineEdit *>(QStringLiteral("fieldEdit"));
            auto *eye = new QToolButton;
            eye->setObjectName(QStringLiteral("passphraseEye"));
            eye->setAutoRaise(true);
            eye->setCursor(Qt::PointingHandCursor);
            eye->setIcon(
                MaterialIcons::icon(m_state.showSshPassphrase ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                    c.onSurfaceVariant, 18));
            connect(eye, &QToolButton::clicked, this, [this, edit, eye] {
                m_state.showSshPassphrase = !m_state.showSshPassphrase;
                edit->setEchoMode(m_state.showSshPassphrase ? QLineEdit::Normal : QLineEdit::Password);
                eye->setIcon(MaterialIcons::icon(m_state.showSshPassphrase ? QStringLiteral("visibility_off")
                                                                           : QStringLiteral("visibility"),
                                                 cs().onSurfaceVariant, 18));
            });
            static_cast<QHBoxLayout *>(edit->parentWidget()->layout()->itemAt(1)->layout())->addWidget(eye);
            pc->addWidget(tile);
            col->addWidget(phrase);
        }
    }
    sc->addWidget(box);
    return section;
}

void AddConnectionScreen::setUseSsh(bool on) {
    if (m_state.useSsh == on) return;
    m_state.useSsh = on;
    // Rebuilt on the next turn: the switch that asked is part of what is rebuilt.
    QMetaObject::invokeMethod(this, &AddConnectionScreen::rebuildSections, Qt::QueuedConnection);
}

void AddConnectionScreen::setUseSshKey(bool on) {
    m_state.useSshKey = on;
    QMetaObject::invokeMethod(this, &AddConnectionScreen::rebuildSections, Qt::QueuedConnection);
}

QWidget *AddConnectionScreen::fieldByLabel(const QString &label) const {
    for (QWidget *tile : findChildren<QWidget *>(QStringLiteral("inputTile"))) {
        // Tiles of an earlier build wait for their deletion.
        if (tile->property("fieldLabel").toString() != label || isDiscarded(tile, this)) continue;
        if (auto *line = tile->findChild<QLineEdit *>(QStringLiteral("fieldEdit"))) return line;
        if (auto *text = tile->findChild<QPlainTextEdit *>(QStringLiteral("fieldEdit"))) return text;
    }
    return nullptr;
}

// ---- pickers ----

void AddConnectionScreen::showSnack(const QString &text, bool error) {
    QWidget *snack = FloatingMessage::show(this, text, 2000, error ? std::optional<QColor>(cs().error) : std::nullopt);
    // Above the Test and Save buttons rather than over them.
    if (snack && m_bottomBar && snack->parentWidget() && snack->parentWidget()->isAncestorOf(m_bottomBar)) {
        const int barTop = m_bottomBar->mapTo(snack->parentWidget(), QPoint(0, 0)).y();
        if (snack->geometry().bottom() >= barTop) snack->move(snack->x(), barTop - snack->height() - 8);
    }
}

void AddConnectionScreen::pickSqliteFile() { pickSqlite(false); }
void AddConnectionScreen::pickSqliteFolder() { pickSqlite(true); }

void AddConnectionScreen::pickSqlite(bool folder) {
    auto picked = folder ? FilePicker::chooseFolder(this, tr_("addconn_pick_sqlite_folder_title"))
                         : FilePicker::openFile(this, tr_("addconn_pick_sqlite_file_title"));
    picked
        .then(this,
              [this, folder](const std::optional<QString> &path) {
                  if (!path) return;
                  if (folder)
                      ConnForm::applySqliteFolder(m_state, *path);
                  else
                      ConnForm::applySqliteFile(m_state, *path);
                  if (m_alias) m_alias->setText(m_state.alias);
                  rebuildSections();
                  showSnack(QStringLiteral("✅ ") + tr_(folder ? "addconn_folder_selected" : "addconn_file_selected") +
                                QStringLiteral(": ") + ConnForm::lastSegment(*path),
                            false);
              })
        .onFailed(this, [this, folder](const AppException &e) {
            showSnack(QStringLiteral("❌ ") + tr_(folder ? "addconn_select_folder_failed" : "addconn_select_file_failed") +
                          QStringLiteral(": ") + e.message(),
                      true);
        });
}

void AddConnectionScreen::pickKeyFile() {
    FilePicker::openFile(this, tr_("addconn_pick_key_file_title"))
        .then(this,
              [this](const std::optional<QString> &path) {
                  if (!path) return;
                  QFile file(*path);
                  if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
                  if (file.size() > 1024 * 1024) throw AppException(QStringLiteral("file lebih dari 1 MB"));
                  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                  const QString text = decoder.decode(file.readAll());
                  if (decoder.hasError()) throw AppException(QStringLiteral("bukan teks UTF-8 yang valid"));
                  ConnForm::applyKeyFile(m_state, text);
                  rebuildSections();
                  showSnack(QStringLiteral("✅ ") + tr_("addconn_key_file_loaded") + QStringLiteral(": ") +
                                QFileInfo(*path).fileName(),
                            false);
              })
        .onFailed(this, [this](const AppException &e) {
            showSnack(QStringLiteral("❌ ") + tr_("addconn_read_file_failed") + QStringLiteral(": ") + e.message(), true);
        });
}

void AddConnectionScreen::pickSshProfile() {
    const QList<SshProfile> hosts = stores<SshProfileProvider>().profiles();
    if (hosts.isEmpty()) {
        showSnack(tr_("addconn_no_ssh_profile"), true);
        return;
    }
    const auto &c = cs();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(720, 2000), 0.45, 20);
    sheet->setObjectName(QStringLiteral("sshProfileSheet"));
    sheet->bodyLayout()->addWidget(new SheetHandle(sheet, 0.3, 0.85));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 10);
    header->setSpacing(10);
    header->addWidget(Kit::iconLabel(QStringLiteral("key"), c.primary, 18));
    auto *title = new QLabel(tr_("addconn_pick_ssh_profile"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppTheme::css(c.primary)));
    header->addWidget(title, 1);
    sheet->bodyLayout()->addLayout(header);
    sheet->bodyLayout()->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(cs().outlineVariant, 0.4)));
    QVBoxLayout *lc = nullptr;
    QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("sshProfileList"), &lc, QMargins(0, 4, 0, 12));
    QPointer<AddConnectionScreen> self(this);
    for (const SshProfile &h : hosts) {
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("sshProfileRow"));
        row->setProperty("hostId", h.id);
        row->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(row, 58);
        row->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; } QPushButton:hover { background: %1; }")
                .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
        auto *rh = new QHBoxLayout(row);
        rh->setContentsMargins(16, 6, 16, 6);
        rh->setSpacing(12);
        auto *tile = new QLabel;
        tile->setFixedSize(34, 34);
        tile->setAlignment(Qt::AlignCenter);
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->setPixmap(MaterialIcons::pixmap(QStringLiteral("terminal"), c.onPrimaryContainer, 18, 2.0));
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(AppTheme::css(c.primaryContainer)));
        rh->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new QLabel(h.alias.isEmpty() ? h.host : h.alias);
        name->setObjectName(QStringLiteral("sshProfileName"));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppTheme::css(c.onSurface)));
        auto *sub = new QLabel(h.username + QLatin1Char('@') + h.host + QLatin1Char(':') + QString::number(h.port) +
                               QStringLiteral("  •  ") + (h.useKey ? QStringLiteral("Private Key") : QStringLiteral("Password")));
        sub->setObjectName(QStringLiteral("sshProfileSub"));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
        texts->addWidget(name);
        texts->addWidget(sub);
        rh->addLayout(texts, 1);
        rh->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18));
        connect(row, &QPushButton::clicked, sheet, [self, sheet, h] {
            if (self) {
                ConnForm::applySshProfile(self->m_state, h);
                self->rebuildSections();
            }
            sheet->close();
        });
        lc->addWidget(row);
    }
    lc->addStretch(1);
    sheet->bodyLayout()->addWidget(scroll, 1);
    sheet->open();
}

// ---- test and save ----

void AddConnectionScreen::rebuildBottomBar() {
    const auto &c = cs();
    for (auto *child : m_testButton->findChildren<QWidget *>()) child->deleteLater();
    if (m_testButton->layout()) delete m_testButton->layout();
    if (m_testing) {
        m_testButton->setIcon(QIcon());
        m_testButton->setText(QString());
        auto *h = new QHBoxLayout(m_testButton);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addStretch(1);
        auto *spin = new BusySpinner(16, c.primary);
        spin->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(spin);
        auto *l = new QLabel(QStringLiteral("Testing..."));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(AppTheme::css(c.onSurfaceVariant)));
        h->addWidget(l);
        h->addStretch(1);
    } else {
        m_testButton->setIcon(MaterialIcons::icon(QStringLiteral("bolt"), c.primary, 18));
        m_testButton->setText(QStringLiteral("Test"));
    }
    m_testButton->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %2; border-radius: 14px; "
                       "font-weight: bold; } QPushButton:disabled { color: %3; border-color: %3; }")
            .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.6)),
                 AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.35))));
    m_saveButton->setIcon(MaterialIcons::icon(QStringLiteral("save"), c.onPrimary, 18));
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; font-weight: bold; }"
                       "QPushButton:disabled { background: %3; }")
            .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.4))));
    m_testButton->setEnabled(!m_testing);
    m_saveButton->setEnabled(!m_testing);
}

void AddConnectionScreen::handleTest() {
    if (m_testing) return;
    if (const auto problem = ConnForm::portProblem(m_state)) {
        showSnack(*problem, true);
        return;
    }
    m_testing = true;
    rebuildBottomBar();
    const ConnectionProfile profile = buildProfile();
    // A changed SSH host key refused by the test: its error offers to forget the key.
    auto hostKeyChange = std::make_shared<std::optional<SshHostKeyChange>>();
    QFuture<std::optional<QString>> answer =
        tester() ? tester()(profile)
                 : DatabaseService::testConnectionReport(profile).then([hostKeyChange](const ConnectionTestReport &r) {
                       *hostKeyChange = r.hostKeyChange;
                       return r.failure ? r.failure : r.notice;
                   });
    answer
        .then(this,
              [this, hostKeyChange](const std::optional<QString> &message) {
                  m_testing = false;
                  rebuildBottomBar();
                  if (!message)
                      showSnack(QStringLiteral("✓ Connection successful!"), false);
                  else
                      showTestError(*message, *hostKeyChange);
              })
        .onFailed(this,
                  [this](const AppException &e) {
                      m_testing = false;
                      rebuildBottomBar();
                      showTestError(QStringLiteral("🔴 ") + e.message());
                  })
        .onFailed(this, [this](const std::exception &e) {
            // Whatever failed, the buttons must not stay blocked on "Testing...".
            m_testing = false;
            rebuildBottomBar();
            showTestError(QStringLiteral("🔴 ") + displayMessage(e));
        });
}

void AddConnectionScreen::showTestError(const QString &message, const std::optional<SshHostKeyChange> &hostKeyChange) {
    const auto &c = cs();
    auto *text = new QPlainTextEdit(message);
    text->setObjectName(QStringLiteral("testErrorText"));
    text->setReadOnly(true);
    QFont mono = AppTheme::monospaceFont(10);
    text->setFont(mono);
    text->setFrameShape(QFrame::NoFrame);
    text->setMinimumHeight(80);
    text->setMaximumHeight(260);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(AppTheme::css(c.onSurface)));
    ConfirmSpec spec;
    spec.icon = QStringLiteral("link_off");
    spec.iconColor = c.error;
    spec.title = QStringLiteral("Connection Error");
    spec.bodyWidget = text;
    spec.confirmText = QStringLiteral("OK");
    spec.destructive = false;
    if (hostKeyChange) {
        // The way forward: forget the key (with its own confirmation), then test again, which
        // asks about the offered key as on first contact.
        spec.cancelText = QStringLiteral("OK");
        spec.confirmText = tr_("ssh_hostkey_forget");
        spec.confirmIcon = QStringLiteral("key_off");
        spec.destructive = true;
        const SshHostKeyChange change = *hostKeyChange;
        askConfirm(this, spec).then(this, [this, change](bool forget) {
            if (!forget) return;
            HostKeyForget::confirmAndForget(this, change).then(this, [this](bool forgotten) {
                if (forgotten) handleTest();
            });
        });
        return;
    }
    auto future = askConfirm(this, spec);
    // The one action is OK: no cancel button, and Enter presses OK.
    if (auto *panel = activeConfirm()) {
        if (auto *cancel = panel->findChild<QPushButton *>(QStringLiteral("confirmCancel"))) cancel->hide();
        if (auto *ok = panel->findChild<QPushButton *>(QStringLiteral("confirmOk"))) {
            ok->setDefault(true);
            ok->setFocus();
        }
    }
    Q_UNUSED(future);
}

void AddConnectionScreen::handleSave() {
    if (write()) Q_EMIT closed();
}

std::optional<QFuture<void>> AddConnectionScreen::write() {
    if (m_testing) return std::nullopt;
    // A mistyped port would be saved as 3306 or as a port no server can have.
    if (const auto problem = ConnForm::portProblem(m_state)) {
        showSnack(*problem, true);
        return std::nullopt;
    }
    const ConnectionProfile profile = buildProfile();
    bool stillSaved = false;
    if (m_edited)
        for (const ConnectionProfile &p : m_store.profiles())
            if (p.id == profile.id) {
                stillSaved = true;
                break;
            }
    // An edited connection deleted meanwhile would swallow the edits: keep them as a saved one.
    QFuture<void> stored = stillSaved ? m_store.updateProfile(profile) : m_store.addProfile(profile);
    // A form kept open after its save (the window's question) saves the same connection again.
    m_edited = profile;
    m_opened = m_state;
    return stored;
}

void AddConnectionScreen::leave() {
    Unsaved::leaveAsking(this, [this] { Q_EMIT closed(); });
}

bool AddConnectionScreen::hasUnsavedChanges() const { return ConnForm::holdsWork(m_state, m_opened); }

QString AddConnectionScreen::unsavedSummary() const {
    const QString alias = m_state.alias.trimmed();
    const QString name = alias.isEmpty() ? m_state.host.trimmed() : alias;
    return name.isEmpty() ? tr_("unsaved_connection_form") : tr_("unsaved_connection_form") + QStringLiteral(": ") + name;
}

QFuture<bool> AddConnectionScreen::saveUnsavedChanges() {
    const ConnectionFormState before = m_opened;
    const std::optional<QFuture<void>> stored = write();
    if (!stored) return async::ready(false);
    const QPointer<AddConnectionScreen> self(this);
    return async::ended(*stored).then(qApp, [self, stored = *stored, before] {
        const auto error = async::errorOf(stored);
        if (!error) return true;
        if (self) {
            // Not stored: the form holds the work again, with the store's reason on screen.
            self->m_opened = before;
            self->showSnack(displayMessage(error), true);
        }
        return false;
    });
}

void AddConnectionScreen::discardUnsavedChanges() { m_opened = m_state; }

// The connection form as a page of its own (the tutorial picker opens it).
WF_TOOL_SCREEN(add_connection, [](const ToolScreenContext &) -> QWidget * { return new AddConnectionScreen(std::nullopt); });
