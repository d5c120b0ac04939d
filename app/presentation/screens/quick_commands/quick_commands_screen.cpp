#include "presentation/screens/quick_commands/quick_commands_screen.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/screens/quick_commands/edit_command_sheet.h"
#include "presentation/screens/quick_commands/quick_command_look.h"
#include "presentation/screens/quick_commands/run_command_sheet.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

constexpr int kQcChipFadeMs = 150;

} // namespace

// ---- the card ----

_CommandCard::_CommandCard(const QuickCommand &command, QWidget *parent) : QFrame(parent), m_command(command) {
    const auto &c = AppTheme::colors();
    const QColor color = QuickCommandsScreen::_groupColor(command.group);
    setObjectName(QStringLiteral("qcmdCard_") + command.id);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                      .arg(objectName(), AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withAlpha(color, 0.25))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *stripe = new QWidget;
    stripe->setObjectName(QStringLiteral("qcmdCardStripe"));
    stripe->setFixedWidth(4);
    stripe->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 14px; border-bottom-left-radius: 14px;")
                              .arg(AppTheme::css(color)));
    row->addWidget(stripe);
    auto *col = new QVBoxLayout;
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    row->addLayout(col, 1);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *name = new ElidedLabel(command.name);
    name->setObjectName(QStringLiteral("qcmdCardName"));
    Kit::applyStyle(name, c.onSurface, Kit::pt(11.5), QFont::Bold);
    first->addWidget(name, 1);
    auto *group = Kit::badge(command.group, color, Kit::pt(8.5), QFont::DemiBold);
    group->setObjectName(QStringLiteral("qcmdCardGroup"));
    first->addWidget(group);
    if (command.runCount > 0) {
        auto *runs =
            Kit::badge(QString::number(command.runCount) + QStringLiteral("×"), c.secondaryText, Kit::pt(8.5), QFont::DemiBold);
        runs->setObjectName(QStringLiteral("qcmdCardRuns"));
        first->addWidget(runs);
    }
    col->addLayout(first);
    if (!command.description.isEmpty()) {
        auto *desc = new ElidedLabel(command.description);
        desc->setObjectName(QStringLiteral("qcmdCardDescription"));
        Kit::applyStyle(desc, c.secondaryText, Kit::pt(9.5));
        col->addWidget(desc);
    }
    auto *preview = new QFrame;
    preview->setObjectName(QStringLiteral("qcmdCardPreview"));
    preview->setStyleSheet(QStringLiteral("QFrame#qcmdCardPreview { background: %1; border-radius: 8px; }")
                               .arg(AppTheme::css(AppTheme::withAlpha(c.onSurface, 0.05))));
    auto *pl = new QHBoxLayout(preview);
    pl->setContentsMargins(8, 6, 8, 6);
    pl->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), color, 14), 0, Qt::AlignTop);
    const QFont mono = AppTheme::monospaceFont(9);
    const QFontMetrics fm(mono);
    // Two lines at most, the rest cut with an ellipsis.
    QStringList lines = command.command.split(QLatin1Char('\n'));
    QString shown = lines.mid(0, 2).join(QLatin1Char('\n'));
    if (lines.size() > 2) shown += QStringLiteral("…");
    auto *code = Kit::label(shown, c.onSurface, mono);
    code->setObjectName(QStringLiteral("qcmdCardCommand"));
    code->setWordWrap(true);
    code->setMaximumHeight(fm.lineSpacing() * 2 + 2);
    pl->addWidget(code, 1);
    col->addWidget(preview);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto *run = Kit::pill(color, QStringLiteral("play_arrow"), QStringLiteral("Run"), 0.14, 0.35);
    run->setObjectName(QStringLiteral("qcmdCardRun"));
    connect(run, &QPushButton::clicked, this, &_CommandCard::runRequested);
    actions->addWidget(run, 1);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy"), 16);
    copy->setObjectName(QStringLiteral("qcmdCardCopy"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_command.command); });
    actions->addWidget(copy);
    auto *edit = Kit::iconButton(QStringLiteral("edit"), c.onSurfaceVariant, QStringLiteral("Edit"), 16);
    edit->setObjectName(QStringLiteral("qcmdCardEdit"));
    connect(edit, &QPushButton::clicked, this, &_CommandCard::editRequested);
    actions->addWidget(edit);
    auto *del = Kit::iconButton(QStringLiteral("delete_outline"), c.error, QStringLiteral("Delete"), 16);
    del->setObjectName(QStringLiteral("qcmdCardDelete"));
    connect(del, &QPushButton::clicked, this, &_CommandCard::deleteRequested);
    actions->addWidget(del);
    col->addLayout(actions);
}

// ---- the screen ----

QuickCommandsScreen::QuickCommandsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quickCommandsScreen"));
    buildUi();
    connect(&stores<QuickCommandProvider>(), &Store::changed, this, [this] { rebuild(); });
}

QColor QuickCommandsScreen::_groupColor(const QString &group) {
    const QString g = group.toLower();
    if (g == QLatin1String("deploy")) return AccentColors::kGreen;
    if (g == QLatin1String("git")) return AccentColors::kIndigo;
    if (g == QLatin1String("nginx")) return AccentColors::kSky;
    if (g == QLatin1String("docker")) return AccentColors::kBlue;
    if (g == QLatin1String("system")) return AccentColors::kViolet;
    if (g == QLatin1String("laravel")) return AccentColors::kRed;
    return AccentColors::kAmber;
}

void QuickCommandsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) QTimer::singleShot(0, this, [this] { buildUi(); });
}

void QuickCommandsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void QuickCommandsScreen::placeFab() {
    if (!m_fab) return;
    const QSize size(m_fab->sizeHint().width(), 48);
    m_fab->setGeometry(QRect(QPoint(width() - size.width() - 24, height() - size.height() - 24), size));
    m_fab->raise();
}

void QuickCommandsScreen::buildUi() {
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    if (!layout()) {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
    auto *col = static_cast<QVBoxLayout *>(layout());
    Kit::clearLayout(col, Kit::ClearMode::Now);
    delete m_fab;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.pageBackground);
    setPalette(pal);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("qcmdBar"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(12, 10, 20, 6);
    bl->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QStringLiteral("Back"), 20);
    back->setObjectName(QStringLiteral("qcmdBack"));
    connect(back, &QPushButton::clicked, this, [this] { emit backRequested(); });
    bl->addWidget(back);
    auto *title = Kit::caption(QStringLiteral("QUICK COMMANDS"), AccentColors::kAmber, Kit::pt(13), QFont::Bold, 2.5);
    title->setObjectName(QStringLiteral("qcmdTitle"));
    bl->addWidget(title);
    bl->addStretch(1);
    m_badge = Kit::badge(QString(), AccentColors::kAmber, Kit::pt(9), QFont::DemiBold);
    m_badge->setObjectName(QStringLiteral("qcmdCountBadge"));
    bl->addWidget(m_badge);
    col->addWidget(bar);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(20, 6, 20, 6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("qcmdSearch"));
    m_search->setPlaceholderText(tr_("qcmd_search_hint"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.inputIcon, 18), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QuickCommandLook::fieldCss());
    m_search->setText(m_query);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    searchRow->addWidget(m_search);
    col->addLayout(searchRow);

    m_chipStrip = QuickCommandLook::transparentScroll(QStringLiteral("qcmdChips"));
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chipsHost = new QWidget;
    m_chips = new QHBoxLayout(chipsHost);
    m_chips->setContentsMargins(20, 4, 20, 8);
    m_chips->setSpacing(8);
    m_chipStrip->setWidget(chipsHost);
    col->addWidget(m_chipStrip);

    m_body = new QStackedWidget;
    m_empty = _buildEmpty();
    m_body->addWidget(m_empty);
    auto *scroll = QuickCommandLook::transparentScroll(QStringLiteral("qcmdListScroll"));
    auto *listHost = new QWidget;
    listHost->setObjectName(QStringLiteral("qcmdList"));
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(20, 4, 20, 96); // room for the floating button
    m_list->setSpacing(10);
    scroll->setWidget(listHost);
    m_body->addWidget(scroll);
    col->addWidget(m_body, 1);

    m_fab = Kit::filledButton(AccentColors::kAmber, QStringLiteral("add"), QStringLiteral("New Command"), this);
    m_fab->setObjectName(QStringLiteral("qcmdNewCommand"));
    m_fab->setMinimumHeight(48);
    m_fab->setStyleSheet(m_fab->styleSheet() + QStringLiteral("QPushButton { border-radius: 16px; padding: 0 20px; }"));
    connect(m_fab, &QPushButton::clicked, this, [this] { _showEditSheet(std::nullopt); });
    m_fab->show();
    placeFab();
    rebuild();
}

QWidget *QuickCommandsScreen::_buildEmpty() {
    const auto &c = AppTheme::colors();
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("qcmdEmptyState"));
    auto *el = new QVBoxLayout(empty);
    el->addStretch(1);
    el->addWidget(Kit::iconLabel(QStringLiteral("terminal"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 64), 0,
                  Qt::AlignHCenter);
    auto *title = Kit::label(tr_("qcmd_empty_title"), c.onSurface, Kit::pt(14), QFont::Bold);
    title->setObjectName(QStringLiteral("qcmdEmptyTitle"));
    el->addWidget(title, 0, Qt::AlignHCenter);
    auto *sub = Kit::paragraph(tr_("qcmd_empty_subtitle"), c.secondaryText, Kit::pt(10.5));
    sub->setAlignment(Qt::AlignCenter);
    el->addWidget(sub, 0, Qt::AlignHCenter);
    el->addStretch(2);
    return empty;
}

void QuickCommandsScreen::_buildGroupFilter(const QStringList &groups) {
    Kit::clearLayout(m_chips, Kit::ClearMode::Detach);
    m_chipStrip->setVisible(!groups.isEmpty());
    if (groups.isEmpty()) return;
    int tallest = 0;
    auto chip = [this, &tallest](const QString &label, const QColor &color, bool selected, const QString &name,
                                 std::function<void()> tap) {
        auto *c = new _FilterChip(label, color);
        tallest = std::max(tallest, c->sizeHint().height());
        c->setObjectName(name);
        c->setFadeMs(kQcChipFadeMs);
        c->setSelected(selected);
        connect(c, &QAbstractButton::clicked, this, [tap] { QTimer::singleShot(0, tap); });
        m_chips->addWidget(c);
    };
    QPointer<QuickCommandsScreen> self(this);
    chip(QStringLiteral("All"), AccentColors::kAmber, !m_group, QStringLiteral("qcmdChipAll"), [self] {
        if (self) self->tapGroup(std::nullopt);
    });
    for (const QString &g : groups)
        chip(g, _groupColor(g), m_group && *m_group == g, QStringLiteral("qcmdChip_") + g, [self, g] {
            if (self) self->tapGroup(g);
        });
    m_chips->addStretch(1);
    const QMargins m = m_chips->contentsMargins();
    m_chipStrip->setFixedHeight(tallest + m.top() + m.bottom());
}

void QuickCommandsScreen::rebuild() {
    QuickCommandProvider &store = stores<QuickCommandProvider>();
    m_badge->setText(badgeText());
    _buildGroupFilter(store.groups());
    Kit::clearLayout(m_list, Kit::ClearMode::Detach);
    const QList<QuickCommand> shown = store.filter(m_group, m_query);
    for (const QuickCommand &command : shown) {
        auto *card = new _CommandCard(command);
        connect(card, &_CommandCard::runRequested, this, [this, command] { _showRunSheet(command); });
        connect(card, &_CommandCard::editRequested, this, [this, command] { _showEditSheet(command); });
        connect(card, &_CommandCard::deleteRequested, this, [this, command] { _confirmDelete(command); });
        m_list->addWidget(card);
    }
    m_list->addStretch(1);
    m_body->setCurrentIndex(shown.isEmpty() ? 0 : 1);
    placeFab();
}

QString QuickCommandsScreen::badgeText() const {
    return QString::number(stores<QuickCommandProvider>().commands().size()) + QStringLiteral(" cmds");
}

QList<_CommandCard *> QuickCommandsScreen::cards() const {
    QList<_CommandCard *> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *card = qobject_cast<_CommandCard *>(m_list->itemAt(i)->widget())) out << card;
    return out;
}

bool QuickCommandsScreen::showsEmptyState() const { return m_body->currentWidget() == m_empty; }

void QuickCommandsScreen::setSearchText(const QString &text) { m_search->setText(text); }

void QuickCommandsScreen::tapGroup(const std::optional<QString> &group) {
    m_group = (!group || (m_group && *m_group == *group)) ? std::nullopt : group;
    rebuild();
}

_RunCommandSheet *QuickCommandsScreen::_showRunSheet(const QuickCommand &command) {
    auto *sheet = new _RunCommandSheet(this, command, m_connect);
    sheet->open();
    return sheet;
}

_EditCommandSheet *QuickCommandsScreen::_showEditSheet(const std::optional<QuickCommand> &command) {
    if (m_editSheet) m_editSheet->close();
    auto *sheet = new _EditCommandSheet(this, command);
    m_editSheet = sheet;
    // A closed sheet holds nothing any more, also before it is deleted.
    connect(sheet, &ModalOverlay::closed, this, [this, sheet] {
        if (m_editSheet == sheet) m_editSheet = nullptr;
    });
    sheet->open();
    return sheet;
}

void QuickCommandsScreen::_confirmDelete(const QuickCommand &command) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete_outline");
    spec.iconColor = AppTheme::colors().error;
    spec.title = tr_("qcmd_delete_title");
    spec.text = QLatin1Char('"') + command.name + QStringLiteral("\" ") + tr_("qcmd_will_be_deleted");
    spec.cancelText = tr_("qcmd_cancel");
    spec.confirmText = QStringLiteral("Hapus");
    spec.destructive = true;
    QPointer<QuickCommandsScreen> self(this);
    const QString id = command.id;
    askConfirm(this, spec).then(this, [self, id](bool yes) {
        if (yes && self) (void)stores<QuickCommandProvider>().deleteCommand(id);
    });
}

// ---- unsaved work ----

bool QuickCommandsScreen::hasUnsavedChanges() const { return m_editSheet && m_editSheet->hasTypedChanges(); }

QString QuickCommandsScreen::unsavedSummary() const { return m_editSheet ? m_editSheet->summary() : QString(); }

QFuture<bool> QuickCommandsScreen::saveUnsavedChanges() {
    if (!m_editSheet) return async::ready(true);
    return m_editSheet->_save();
}

void QuickCommandsScreen::discardUnsavedChanges() {
    if (m_editSheet) m_editSheet->close();
}

WF_TOOL_SCREEN(quick_commands, [](const ToolScreenContext &) -> QWidget * { return new QuickCommandsScreen; });
