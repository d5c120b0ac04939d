#include "presentation/screens/local_terminal/local_terminal_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/ownership_badge.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace lterm {

// Named, not anonymous: the unity build joins this file with its neighbours.
namespace dialogs_detail {

const QColor kDialogGreen(0xFF10B981);

template <typename T> using Answer = DialogAnswer<T>;

QHBoxLayout *titleRow(const QString &icon, const QColor &color, const QString &text, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, color, 22, parent));
    auto *title = Kit::label(text, AppTheme::colors().onSurface, 16, QFont::Bold, parent);
    title->setObjectName(QStringLiteral("ltermDialogTitle"));
    title->setWordWrap(true);
    row->addWidget(title, 1);
    return row;
}

QPushButton *cancelButton(QWidget *parent) {
    auto *b = Kit::textButton(tr_("lterm_cancel"), parent);
    b->setObjectName(QStringLiteral("ltermDialogCancel"));
    return b;
}

QString dirLabel(Dir d) {
    switch (d) {
    case Dir::top: return tr_("lterm_dir_top");
    case Dir::bottom: return tr_("lterm_dir_bottom");
    case Dir::left: return tr_("lterm_dir_left");
    case Dir::right: return tr_("lterm_dir_right");
    }
    return {};
}

QString dirIcon(Dir d) {
    switch (d) {
    case Dir::top: return QStringLiteral("arrow_upward");
    case Dir::bottom: return QStringLiteral("arrow_downward");
    case Dir::left: return QStringLiteral("arrow_back");
    case Dir::right: return QStringLiteral("arrow_forward");
    }
    return {};
}

// A clickable tinted box: the SSH cards and the restore tiles.
class TintCard : public QWidget {
public:
    TintCard(QColor tint, qreal fill, qreal border, int radius, std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), m_onClick(std::move(onClick)) {
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("ltermTintCard"));
        setStyleSheet(QStringLiteral("#ltermTintCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                          .arg(AppTheme::css(AppTheme::withOpacity(tint, fill)), AppTheme::css(AppTheme::withOpacity(tint, border)))
                          .arg(radius));
    }
    void click() {
        if (m_onClick) m_onClick();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) click();
    }

private:
    std::function<void()> m_onClick;
};

void collectCommands(const Json &node, QStringList &out) {
    if (!node.is_object()) return;
    const auto type = node.find("type");
    if (type != node.end() && type->is_string() && type->get<std::string>() == "leaf") {
        const auto cmd = node.find("cmd");
        if (cmd != node.end() && !cmd->is_null()) {
            const QString text = cmd->is_string() ? QString::fromStdString(cmd->get<std::string>()) : QString::fromStdString(cmd->dump());
            if (!text.isEmpty()) out << text;
        }
        return;
    }
    if (node.contains("first")) collectCommands(node["first"], out);
    if (node.contains("second")) collectCommands(node["second"], out);
}

} // namespace dialogs_detail
using namespace dialogs_detail;

// ---- split picker -------------------------------------------------------------------------

SplitPickerDialog::SplitPickerDialog(QWidget *host, Dir initial, bool allowSsh)
    : OverlayPanel(host, Placement::centred, QSize(440, 520), 0.5, 20), m_dir(initial), m_allowSsh(allowSsh) {
    setObjectName(QStringLiteral("ltermSplitPicker"));
    setEnterConfirms(false);
    const auto &c = AppTheme::colors();
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 20, 24, 14);
    box->setSpacing(14);
    box->addLayout(titleRow(QStringLiteral("vertical_split"), c.primary, tr_("lterm_split_pick_title"), body()));
    if (allowSsh) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(Kit::label(tr_("lterm_split_target"), c.onSurfaceVariant, 12, QFont::Normal, body()));
        m_local = new QPushButton(MaterialIcons::icon(QStringLiteral("terminal"), c.onSurface, 16), tr_("lterm_split_local"), body());
        m_local->setObjectName(QStringLiteral("ltermSplitLocalChip"));
        m_sshChip = new QPushButton(MaterialIcons::icon(QStringLiteral("dns"), c.onSurface, 16), tr_("lterm_split_ssh"), body());
        m_sshChip->setObjectName(QStringLiteral("ltermSplitSshChip"));
        for (QPushButton *b : {m_local, m_sshChip}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->setCursor(Qt::PointingHandCursor);
            row->addWidget(b);
        }
        connect(m_local, &QPushButton::clicked, this, [this] { setSsh(false); });
        connect(m_sshChip, &QPushButton::clicked, this, [this] { setSsh(true); });
        row->addStretch(1);
        box->addLayout(row);
    }
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (Dir d : {Dir::top, Dir::bottom, Dir::left, Dir::right}) {
        auto *b = new QPushButton(body());
        b->setObjectName(QStringLiteral("ltermSplitDir_") + dirLabel(d));
        b->setFixedSize(96, 56);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        auto *col = new QVBoxLayout(b);
        col->setContentsMargins(4, 6, 4, 6);
        col->setSpacing(2);
        auto *icon = Kit::iconLabel(dirIcon(d), c.onSurfaceVariant, 18, b);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setObjectName(QStringLiteral("ltermSplitDirIcon"));
        auto *label = Kit::label(dirLabel(d), c.onSurfaceVariant, 11, QFont::DemiBold, b);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setObjectName(QStringLiteral("ltermSplitDirLabel"));
        col->addWidget(icon, 0, Qt::AlignHCenter);
        col->addWidget(label, 0, Qt::AlignHCenter);
        connect(b, &QPushButton::clicked, this, [this, d] { pick(d); });
        m_buttons[int(d)] = b;
    }
    auto *pane = new QLabel(body());
    pane->setObjectName(QStringLiteral("ltermSplitPaneSquare"));
    pane->setFixedSize(56, 56);
    pane->setAlignment(Qt::AlignCenter);
    pane->setPixmap(MaterialIcons::pixmap(QStringLiteral("terminal"), QColor(0xFF10B981).lighter(140), 22, devicePixelRatioF()));
    pane->setStyleSheet(QStringLiteral("background: black; border-radius: 8px;"));
    grid->addWidget(m_buttons[int(Dir::top)], 0, 1, Qt::AlignCenter);
    grid->addWidget(m_buttons[int(Dir::left)], 1, 0, Qt::AlignCenter);
    grid->addWidget(pane, 1, 1, Qt::AlignCenter);
    grid->addWidget(m_buttons[int(Dir::right)], 1, 2, Qt::AlignCenter);
    grid->addWidget(m_buttons[int(Dir::bottom)], 2, 1, Qt::AlignCenter);
    auto *gridRow = new QHBoxLayout;
    gridRow->addStretch(1);
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    box->addLayout(gridRow);
    auto *hint = Kit::paragraph(tr_("lterm_split_pick_hint"), c.onSurfaceVariant, 11, QFont::Normal, body());
    hint->setObjectName(QStringLiteral("ltermSplitHint"));
    hint->setAlignment(Qt::AlignCenter);
    box->addWidget(hint);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = cancelButton(body());
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    actions->addWidget(cancel);
    box->addLayout(actions);
    bodyLayout()->addLayout(box);
    setFitContent(true);
    restyle();
}

QPushButton *SplitPickerDialog::dirButton(Dir dir) const { return m_buttons[int(dir)]; }

void SplitPickerDialog::setSsh(bool ssh) {
    m_ssh = ssh;
    restyle();
}

void SplitPickerDialog::restyle() {
    const auto &c = AppTheme::colors();
    for (Dir d : {Dir::top, Dir::bottom, Dir::left, Dir::right}) {
        const bool on = d == m_dir;
        QPushButton *b = m_buttons[int(d)];
        b->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; border: 1.6px solid %2; border-radius: 10px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.10)), AppTheme::css(c.primary))
                            : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 10px; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(AppTheme::css(c.outlineVariant), AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
        const QColor fg = on ? c.primary : c.onSurfaceVariant;
        for (QLabel *l : b->findChildren<QLabel *>()) {
            if (l->objectName() == QLatin1String("ltermSplitDirIcon"))
                Kit::setIcon(l, dirIcon(d), fg, 18);
            else
                Kit::setTextColor(l, fg);
        }
    }
    if (!m_local) return;
    auto chip = [&](QPushButton *b, bool selected, const QColor &fill, const QString &icon) {
        const QColor fg = selected ? (fill == kDialogGreen ? QColor(Qt::black) : c.onPrimary) : c.onSurface;
        b->setIcon(MaterialIcons::icon(icon, fg, 16));
        b->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 8px; padding: 6px 12px; }")
                                        .arg(AppTheme::css(fill), AppTheme::css(fg))
                                  : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 12px; }")
                                        .arg(AppTheme::css(fg), AppTheme::css(c.outlineVariant)));
    };
    chip(m_local, !m_ssh, c.primary, QStringLiteral("terminal"));
    chip(m_sshChip, m_ssh, kDialogGreen, QStringLiteral("dns"));
}

void SplitPickerDialog::pick(Dir dir) {
    emit picked(SplitChoice{dir, m_ssh});
    close();
}

void SplitPickerDialog::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up: return pick(Dir::top);
    case Qt::Key_Down: return pick(Dir::bottom);
    case Qt::Key_Left: return pick(Dir::left);
    case Qt::Key_Right: return pick(Dir::right);
    case Qt::Key_Return:
    case Qt::Key_Enter: return pick(m_dir);
    default: OverlayPanel::keyPressEvent(event);
    }
}

QFuture<std::optional<SplitChoice>> SplitPickerDialog::ask(QWidget *host, Dir initial, bool allowSsh) {
    Answer<SplitChoice> answer;
    auto *dialog = new SplitPickerDialog(host, initial, allowSsh);
    connect(dialog, &SplitPickerDialog::picked, dialog, [answer](SplitChoice c) { answer(c); });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    return answer.promise->future();
}

// ---- SSH target picker --------------------------------------------------------------------

SshTargetPicker::SshTargetPicker(QWidget *host, QList<SshPick> picks)
    : OverlayPanel(host, Placement::centred, QSize(468, 540), 0.5, 20), m_picks(std::move(picks)) {
    setObjectName(QStringLiteral("ltermSshPicker"));
    setEnterConfirms(false);
    const auto &c = AppTheme::colors();
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 20, 24, 14);
    box->setSpacing(12);
    box->addLayout(titleRow(QStringLiteral("dns"), kDialogGreen, tr_("lterm_ssh_pick_title"), body()));
    auto *content = new QWidget(body());
    content->setObjectName(QStringLiteral("ltermSshPickContent"));
    content->setFixedSize(420, 380);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("ltermSshPickSearch"));
    m_search->setPlaceholderText(tr_("lterm_ssh_pick_hint"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 8px; color: %2; background: transparent; }")
                                .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { setQuery(t); });
    column->addWidget(m_search);
    auto *scroll = new QScrollArea(content);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("ltermSshPickList"));
    m_list = new QVBoxLayout(inner);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    m_none = Kit::label(tr_("ssh_not_found"), c.onSurfaceVariant, 13, QFont::Normal, content);
    m_none->setObjectName(QStringLiteral("ltermSshPickNone"));
    m_none->setAlignment(Qt::AlignCenter);
    column->addWidget(m_none, 1);
    box->addWidget(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = cancelButton(body());
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    actions->addWidget(cancel);
    box->addLayout(actions);
    bodyLayout()->addLayout(box);
    setFitContent(true);
    rebuildList();
    QTimer::singleShot(0, m_search, [s = m_search] { s->setFocus(Qt::OtherFocusReason); });
}

void SshTargetPicker::setQuery(const QString &query) {
    m_query = query;
    if (m_search->text() != query) m_search->setText(query);
    rebuildList();
}

QStringList SshTargetPicker::shownKeys() const { return m_shown; }

void SshTargetPicker::choose(const QString &key) {
    for (const SshPick &p : m_picks) {
        if (p.key != key) continue;
        emit chosen(p);
        close();
        return;
    }
}

void SshTargetPicker::rebuildList() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list);
    m_shown.clear();
    const QList<SshPick> matches = matchSshPicks(m_picks, m_query);
    QWidget *inner = m_list->parentWidget();
    for (const SshPick &p : matches) {
        const QString key = p.key;
        auto *card = new TintCard(kDialogGreen, 0.06, 0.22, 10, [this, key] { choose(key); }, inner);
        card->setProperty("sshKey", key);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 10, 10);
        row->setSpacing(10);
        row->addWidget(Kit::iconLabel(QStringLiteral("dns"), kDialogGreen, 18, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        auto *label = Kit::label(p.label, c.onSurface, 13, QFont::Bold, card);
        label->setObjectName(QStringLiteral("ltermSshPickLabel"));
        top->addWidget(label);
        if (p.profile.orgId && !p.profile.orgId->isEmpty()) {
            auto *badge = OwnershipBadge::profile(p.profile, true, card);
            badge->setObjectName(QStringLiteral("ltermSshPickBadge"));
            top->addWidget(badge);
        }
        top->addStretch(1);
        texts->addLayout(top);
        QFont mono = AppTheme::monospaceFont(10);
        auto *sub = Kit::label(p.subtitle, c.onSurfaceVariant, mono, card);
        sub->setObjectName(QStringLiteral("ltermSshPickSubtitle"));
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18, card));
        m_list->addWidget(card);
        card->show();
        m_shown << key;
    }
    m_list->addStretch(1);
    m_scroll->setVisible(!matches.isEmpty());
    m_none->setVisible(matches.isEmpty());
}

QFuture<std::optional<SshPick>> SshTargetPicker::ask(QWidget *host, QList<SshPick> picks) {
    Answer<SshPick> answer;
    auto *dialog = new SshTargetPicker(host, std::move(picks));
    connect(dialog, &SshTargetPicker::chosen, dialog, [answer](const SshPick &p) { answer(p); });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    return answer.promise->future();
}

// ---- text prompt --------------------------------------------------------------------------

QFuture<std::optional<QString>> promptText(QWidget *host, const QString &hint, const QString &initial, const QString &title) {
    Answer<QString> answer;
    const auto &c = AppTheme::colors();
    auto *panel = new OverlayPanel(host, OverlayPanel::Placement::centred, QSize(460, 320), 0.5, 20);
    panel->setObjectName(QStringLiteral("ltermPrompt"));
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 20, 24, 14);
    box->setSpacing(14);
    auto *t = Kit::label(title, c.onSurface, 16, QFont::Bold, panel->body());
    t->setObjectName(QStringLiteral("ltermPromptTitle"));
    t->setWordWrap(true);
    box->addWidget(t);
    auto *field = new QLineEdit(initial, panel->body());
    field->setObjectName(QStringLiteral("ltermPromptField"));
    field->setPlaceholderText(hint);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 8px; color: %2; background: transparent; }")
                             .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
    box->addWidget(field);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = cancelButton(panel->body());
    auto *ok = Kit::filledButton(c.primary, QString(), QStringLiteral("OK"), panel->body());
    ok->setObjectName(QStringLiteral("ltermPromptOk"));
    ok->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    box->addLayout(actions);
    panel->bodyLayout()->addLayout(box);
    panel->setFitContent(true);
    QObject::connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    auto submit = [panel, field, answer] {
        answer(field->text());
        panel->close();
    };
    QObject::connect(ok, &QPushButton::clicked, panel, submit);
    QObject::connect(field, &QLineEdit::returnPressed, panel, submit);
    QObject::connect(panel, &ModalOverlay::closed, panel, [answer] { answer(std::nullopt); });
    panel->open();
    field->selectAll();
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return answer.promise->future();
}

// ---- restore dialog -----------------------------------------------------------------------

QString restoreBody(const SavedLayout &layout) {
    return QStringLiteral("Layout ini berisi ") + QString::number(layout.tabs.size()) + QStringLiteral(" tab · ") +
           QString::number(layout.paneCount()) + QStringLiteral(" pane. Pilih cara restore:");
}

QString restoreExplanation(const QString &value, const SavedLayout &layout, const QString &activeTabName, int openTabs) {
    const int n = int(layout.tabs.size());
    if (value == QLatin1String("newtab"))
        return QStringLiteral("Tambah ") + QString::number(n) + QStringLiteral(" tab dari layout TANPA menutup tab yang ada.");
    if (value == QLatin1String("current")) {
        QString s = QStringLiteral("Hanya tab \"") + activeTabName + QStringLiteral("\" yang diganti. Tab lain tetap.");
        if (n >= 2) s += QStringLiteral(" Sisa ") + QString::number(n - 1) + QStringLiteral(" tab di layout di-skip.");
        return s;
    }
    return QStringLiteral("Semua ") + QString::number(openTabs) + QStringLiteral(" tab saat ini ditutup dan diganti dengan ") +
           QString::number(n) + QStringLiteral(" tab dari layout.");
}

QStringList layoutCommands(const SavedLayout &layout) {
    QStringList out;
    for (const Json &tab : layout.tabs)
        if (tab.is_object() && tab.contains("root")) collectCommands(tab["root"], out);
    return out;
}

QFuture<std::optional<QString>> askRestore(QWidget *host, const SavedLayout &layout, const QString &activeTabName, int openTabs) {
    Answer<QString> answer;
    const auto &c = AppTheme::colors();
    auto *panel = new OverlayPanel(host, OverlayPanel::Placement::centred, QSize(500, 640), 0.5, 20);
    panel->setObjectName(QStringLiteral("ltermRestoreDialog"));
    QWidget *body = panel->body();
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 20, 24, 14);
    box->setSpacing(12);
    box->addLayout(titleRow(QStringLiteral("restore"), c.primary, QStringLiteral("Load \"") + layout.name + QStringLiteral("\"?"), body));
    auto *text = Kit::paragraph(restoreBody(layout), c.onSurfaceVariant, 13, QFont::Normal, body);
    text->setObjectName(QStringLiteral("ltermRestoreBody"));
    box->addWidget(text);
    const QStringList commands = layoutCommands(layout);
    if (!commands.isEmpty()) {
        // Layouts also arrive through the backup file and sync: what will be typed shows first.
        auto *list = new QLabel(commands.join(QLatin1Char('\n')), body);
        list->setObjectName(QStringLiteral("ltermRestoreCommands"));
        list->setTextFormat(Qt::PlainText);
        list->setFont(AppTheme::monospaceFont(11));
        list->setWordWrap(true);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse);
        list->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 8px; }")
                                .arg(AppTheme::css(c.onSurface), AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
        box->addWidget(list);
    }
    struct Tile {
        QString value;
        QColor tint;
        QString icon;
        QString title;
    };
    const Tile tiles[] = {{QStringLiteral("newtab"), kDialogGreen, QStringLiteral("add_box"), tr_("lterm_open_in_new_tab")},
                          {QStringLiteral("current"), c.secondary, QStringLiteral("tab"), tr_("lterm_replace_active_tab")},
                          {QStringLiteral("all"), c.primary, QStringLiteral("layers"), tr_("lterm_replace_all_tabs")}};
    for (const Tile &t : tiles) {
        const QString value = t.value;
        auto *tile = new TintCard(t.tint, 0.08, 0.30, 12, [panel, answer, value] {
            answer(value);
            panel->close();
        }, body);
        tile->setProperty("restoreValue", value);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 10, 10);
        row->setSpacing(12);
        row->addWidget(Kit::iconLabel(t.icon, t.tint, 22, tile), 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(Kit::label(t.title, t.tint, 13, QFont::Bold, tile));
        auto *explain = Kit::paragraph(restoreExplanation(value, layout, activeTabName, openTabs), c.onSurfaceVariant, 11, QFont::Normal, tile);
        explain->setObjectName(QStringLiteral("ltermRestoreExplain"));
        col->addWidget(explain);
        row->addLayout(col, 1);
        row->addWidget(Kit::iconLabel(QStringLiteral("arrow_forward"), t.tint, 18, tile));
        box->addWidget(tile);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = cancelButton(body);
    QObject::connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    actions->addWidget(cancel);
    box->addLayout(actions);
    panel->bodyLayout()->addLayout(box);
    panel->setFitContent(true);
    QObject::connect(panel, &ModalOverlay::closed, panel, [answer] { answer(std::nullopt); });
    panel->open();
    return answer.promise->future();
}

} // namespace lterm
