#include "presentation/widgets/terminal/snippets_panel.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/held_work.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/terminal/terminal_tool_style.h"

namespace {

const QString kOther = QStringLiteral("Other");

// A widget that runs `onTap` when released under the pointer (its buttons take their own presses).
class SnippetTapArea : public QWidget {
public:
    SnippetTapArea(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Settles a dialog's promise once: the first answer wins; a card deleted unanswered gives none.
template <typename T> struct SnippetAnswer {
    std::shared_ptr<QPromise<std::optional<T>>> promise = async::startedPromise<std::optional<T>>();
    std::shared_ptr<bool> given = std::make_shared<bool>(false);
    void operator()(std::optional<T> value) const {
        if (std::exchange(*given, true)) return;
        promise->addResult(std::move(value));
        promise->finish();
    }
    void bindTo(CardDialog *card) const {
        const SnippetAnswer self = *this;
        QObject::connect(card, &ModalOverlay::closed, [self] { self(std::nullopt); });
        QObject::connect(card, &QObject::destroyed, [self] { self(std::nullopt); });
    }
};

QLabel *fieldLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().onSurfaceVariant, Kit::pt(9), QFont::DemiBold);
}

QLineEdit *lineField(const QString &objectName, const QString &text = QString()) {
    auto *field = new QLineEdit(text);
    field->setObjectName(objectName);
    field->setStyleSheet(TerminalToolStyle::field());
    return field;
}

void focusSoon(QWidget *field) {
    field->setFocus();
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

QString groupNameOf(const SshSnippet &s) {
    const QString name = s.category.trimmed();
    return name.isEmpty() ? kOther : name;
}

} // namespace

QString snippetCategoryIcon(const QString &groupName) {
    static const QHash<QString, QString> icons = {
        {QStringLiteral("system"), QStringLiteral("memory")},
        {QStringLiteral("services"), QStringLiteral("settings_applications")},
        {QStringLiteral("nginx"), QStringLiteral("dns")},
        {QStringLiteral("apache"), QStringLiteral("dns")},
        {QStringLiteral("docker"), QStringLiteral("inventory_2")},
        {QStringLiteral("kubernetes"), QStringLiteral("hub")},
        {QStringLiteral("node.js"), QStringLiteral("terminal")},
        {QStringLiteral("golang"), QStringLiteral("code")},
        {QStringLiteral("python"), QStringLiteral("code")},
        {QStringLiteral("php/laravel"), QStringLiteral("web")},
        {QStringLiteral("mysql"), QStringLiteral("storage")},
        {QStringLiteral("postgresql"), QStringLiteral("storage")},
        {QStringLiteral("redis"), QStringLiteral("storage")},
        {QStringLiteral("git"), QStringLiteral("commit")},
        {QStringLiteral("network"), QStringLiteral("lan")},
        {QStringLiteral("logs"), QStringLiteral("receipt_long")},
        {QStringLiteral("files"), QStringLiteral("folder_open")},
        {QStringLiteral("apt"), QStringLiteral("inventory")},
        {QStringLiteral("security"), QStringLiteral("security")},
    };
    return icons.value(groupName.toLower(), QStringLiteral("folder"));
}

// --- the panel -------------------------------------------------------------------------------

QList<qsizetype> SnippetsPanel::filtered(const QList<SshSnippet> &library, const QString &query) {
    const QString q = query.trimmed().toLower();
    QList<qsizetype> out;
    for (qsizetype i = 0; i < library.size(); ++i) {
        const SshSnippet &s = library[i];
        if (q.isEmpty() || s.title.toLower().contains(q) || s.command.toLower().contains(q) || s.category.toLower().contains(q))
            out << i;
    }
    return out;
}

QList<SnippetsPanel::Group> SnippetsPanel::grouped(const QList<SshSnippet> &library, const QList<qsizetype> &positions) {
    QList<Group> groups;
    QHash<QString, qsizetype> at;
    for (qsizetype p : positions) {
        const QString name = groupNameOf(library[p]);
        auto it = at.constFind(name);
        if (it == at.cend()) {
            it = at.insert(name, groups.size());
            groups.append({name, {}});
        }
        groups[*it].members << p;
    }
    return groups;
}

SnippetsPanel::SnippetsPanel(QWidget *host, const QColor &accent)
    : OverlayPanel(host, Placement::bottomSheet, QSize(900, 4000), kHeight, 20), m_accent(accent),
      m_promise(async::startedPromise<std::optional<QString>>()) {
    setObjectName(QStringLiteral("snippetsSheet"));
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(16, 6, 16, 12);
    col->setSpacing(10);
    col->addWidget(new SheetHandle(this, 0.3, 0.95), 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(QStringLiteral("bolt"), m_accent, 22, body()));
    head->addWidget(Kit::label(tr_("sshterm_snippets_title"), c.onSurface, Kit::labelFont(16, QFont::Bold), body()));
    m_count = Kit::badge(QStringLiteral("0"), c.onSurfaceVariant, Kit::pt(8.5), QFont::DemiBold, {}, body());
    m_count->setObjectName(QStringLiteral("snippetsCount"));
    head->addWidget(m_count);
    head->addStretch(1);
    m_toggleAll = Kit::iconButton(QStringLiteral("unfold_less"), c.onSurfaceVariant, tr_("sshterm_snippets_collapse_all"), 20, body());
    m_toggleAll->setObjectName(QStringLiteral("snippetsToggleAll"));
    connect(m_toggleAll, &QPushButton::clicked, this, &SnippetsPanel::toggleAll);
    head->addWidget(m_toggleAll);
    auto *add = Kit::iconButton(QStringLiteral("add_circle"), m_accent, tr_("sshterm_snippets_add"), 22, body());
    add->setObjectName(QStringLiteral("snippetsAdd"));
    connect(add, &QPushButton::clicked, this, [this] { (void)addSnippet(); });
    head->addWidget(add);
    col->addLayout(head);

    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("snippetsSearch"));
    m_search->setPlaceholderText(tr_("sshterm_snippets_search"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 10px; padding: 8px 10px; color: %2; }")
                                .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(c.onSurface)));
    connect(m_search, &QLineEdit::textChanged, this, &SnippetsPanel::rebuild);
    col->addWidget(m_search);

    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("snippetsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);

    connect(this, &ModalOverlay::closed, this, [this] { answer(std::nullopt); });
    rebuild();

    const QFuture<QList<SshSnippet>> loading = SshSnippetStore::load();
    async::ended(loading).then(this, [this, loading] {
        try {
            m_library = QFuture<QList<SshSnippet>>(loading).result();
        } catch (...) {
            m_loadError = displayMessage(std::current_exception());
        }
        m_loading = false;
        rebuild();
    });
}

SnippetsPanel::~SnippetsPanel() { answer(std::nullopt); }

QFuture<std::optional<QString>> SnippetsPanel::result() const { return m_promise->future(); }

void SnippetsPanel::answer(std::optional<QString> command) {
    if (std::exchange(m_answered, true)) return;
    m_promise->addResult(std::move(command));
    m_promise->finish();
}

bool SnippetsPanel::allShownExpanded(const QList<Group> &groups) const {
    for (const Group &g : groups)
        if (!m_expanded.contains(g.name)) return false;
    return true;
}

void SnippetsPanel::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list);
    QWidget *list = m_list->parentWidget();
    const QList<qsizetype> shown = filtered(m_library, m_search->text());
    const QList<Group> groups = grouped(m_library, shown);
    const bool searching = !m_search->text().trimmed().isEmpty();
    m_count->setText(QString::number(shown.size()));
    const bool collapse = allShownExpanded(groups);
    Kit::setButtonIcon(m_toggleAll, collapse ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more"), c.onSurfaceVariant, 20);
    m_toggleAll->setToolTip(tr_(collapse ? "sshterm_snippets_collapse_all" : "sshterm_snippets_expand_all"));

    if (m_loading) {
        auto *spinner = new BusySpinner(28, m_accent, list);
        spinner->setObjectName(QStringLiteral("snippetsLoading"));
        m_list->addSpacing(40);
        m_list->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (!m_loadError.isEmpty() || shown.isEmpty()) {
        auto *empty = Kit::paragraph(m_loadError.isEmpty() ? tr_("sshterm_snippets_empty") : m_loadError,
                                     m_loadError.isEmpty() ? c.onSurfaceVariant : c.error, 14, QFont::Normal, list);
        empty->setObjectName(QStringLiteral("snippetsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_list->addSpacing(40);
        m_list->addWidget(empty);
    } else {
        for (const Group &g : groups) {
            const bool open = searching || m_expanded.contains(g.name);
            m_list->addWidget(groupHeader(g, open, list));
            if (!open) continue;
            for (qsizetype p : g.members) m_list->addWidget(snippetRow(p, list));
        }
    }
    m_list->addStretch(1);
    Q_EMIT rebuilt();
}

QWidget *SnippetsPanel::groupHeader(const Group &group, bool open, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QString name = group.name;
    auto *header = new SnippetTapArea([this, name] { toggleGroup(name); }, parent);
    header->setObjectName(QStringLiteral("snippetsGroup"));
    header->setProperty("group", name);
    header->setProperty("open", open);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 8, 4, 6);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), c.onSurfaceVariant, 18, header));
    row->addWidget(Kit::iconLabel(snippetCategoryIcon(name), m_accent, 18, header));
    row->addWidget(Kit::label(name, c.onSurface, Kit::labelFont(13, QFont::Bold), header));
    row->addWidget(Kit::badge(QString::number(group.members.size()), m_accent, Kit::pt(8), QFont::DemiBold, {}, header));
    row->addStretch(1);
    return header;
}

QWidget *SnippetsPanel::snippetRow(qsizetype position, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const SshSnippet &s = m_library[position];
    auto *row = new SnippetTapArea([this, position] { pick(position); }, parent);
    row->setObjectName(QStringLiteral("snippetsRow"));
    row->setProperty("position", position);
    row->setStyleSheet(QStringLiteral("#snippetsRow { background: %1; border-radius: 10px; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.04))));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(30, 6, 4, 6);
    line->setSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = Kit::styled(new ElidedLabel(s.title, row), c.onSurface, 13, QFont::DemiBold);
    title->setObjectName(QStringLiteral("snippetsRowTitle"));
    texts->addWidget(title);
    auto *command = new ElidedLabel(s.command, row);
    command->setObjectName(QStringLiteral("snippetsRowCommand"));
    command->setFont(AppTheme::monospaceFont(9.5));
    Kit::setTextColor(command, c.onSurfaceVariant);
    texts->addWidget(command);
    line->addLayout(texts, 1);
    auto *run = Kit::iconButton(QStringLiteral("play_arrow"), m_accent, tr_("sshterm_snippet_run"), 20, row);
    run->setObjectName(QStringLiteral("snippetsRowRun"));
    connect(run, &QPushButton::clicked, this, [this, position] { pick(position); });
    line->addWidget(run);
    auto *more = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, QString(), 18, row);
    more->setObjectName(QStringLiteral("snippetsRowMenu"));
    auto *menu = new QMenu(more);
    menu->addAction(MaterialIcons::icon(QStringLiteral("edit"), c.onSurface, 16), tr_("sshterm_snippet_edit"), this,
                    [this, position] { (void)editSnippet(position); });
    menu->addAction(MaterialIcons::icon(QStringLiteral("delete"), c.error, 16), tr_("sshterm_snippet_delete"), this,
                    [this, position] { deleteSnippet(position); });
    connect(more, &QPushButton::clicked, menu, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    line->addWidget(more);
    return row;
}

void SnippetsPanel::toggleGroup(const QString &name) {
    if (!m_expanded.remove(name)) m_expanded.insert(name);
    rebuild();
}

void SnippetsPanel::toggleAll() {
    const QList<Group> groups = grouped(m_library, filtered(m_library, m_search->text()));
    if (allShownExpanded(groups)) {
        m_expanded.clear();
    } else {
        for (const Group &g : groups) m_expanded.insert(g.name);
    }
    rebuild();
}

void SnippetsPanel::persist() {
    const QFuture<void> saved = SshSnippetStore::save(m_library);
    async::ended(saved).then(this, [this, saved] {
        if (const std::exception_ptr failure = async::errorOf(saved))
            FloatingMessage::show(this, displayMessage(failure), 4000, AppTheme::colors().error);
    });
}

QFuture<bool> SnippetsPanel::commit(const QList<SshSnippet> &next) {
    const QFuture<void> saved = SshSnippetStore::save(next);
    const QPointer<SnippetsPanel> self(this);
    return async::ended(saved).then(qApp, [self, saved, next] {
        const std::exception_ptr failure = async::errorOf(saved);
        if (!self) return !failure;
        if (failure) {
            FloatingMessage::show(self, displayMessage(failure), 4000, AppTheme::colors().error);
            return false;
        }
        self->m_library = next;
        self->rebuild();
        return true;
    });
}

QFuture<void> SnippetsPanel::addSnippet() {
    auto done = async::startedPromise<void>();
    auto write = [this](const SshSnippet &snippet) {
        QList<SshSnippet> next = m_library;
        next.append(snippet);
        m_expanded.insert(groupNameOf(snippet));
        return commit(next);
    };
    showSnippetEditDialog(this, std::nullopt, write).then(this, [done](const std::optional<SshSnippet> &) { done->finish(); });
    return done->future();
}

QFuture<void> SnippetsPanel::editSnippet(qsizetype position) {
    auto done = async::startedPromise<void>();
    if (position < 0 || position >= m_library.size()) {
        done->finish();
        return done->future();
    }
    auto write = [this, position](const SshSnippet &snippet) {
        if (position >= m_library.size()) return async::ready(false);
        QList<SshSnippet> next = m_library;
        next[position] = snippet;
        return commit(next);
    };
    showSnippetEditDialog(this, m_library[position], write).then(this, [done](const std::optional<SshSnippet> &) {
        done->finish();
    });
    return done->future();
}

void SnippetsPanel::deleteSnippet(qsizetype position) {
    if (position < 0 || position >= m_library.size()) return;
    m_library.removeAt(position);
    persist();
    rebuild();
}

void SnippetsPanel::pick(qsizetype position) {
    if (position < 0 || position >= m_library.size()) return;
    answer(m_library[position].command);
    close();
}

QFuture<std::optional<QString>> showSnippetsSheet(QWidget *host, const QColor &accent) {
    auto *panel = new SnippetsPanel(host, accent);
    panel->open();
    focusSoon(panel->searchField());
    return panel->result();
}

// --- the dialogs -----------------------------------------------------------------------------

QFuture<std::optional<SshSnippet>> showSnippetEditDialog(QWidget *host, const std::optional<SshSnippet> &existing,
                                                         SnippetWrite write) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 420, QStringLiteral("snippetEditDialog"));
    card->setTitle(QString(), tr_(existing ? "sshterm_snippet_edit" : "sshterm_snippets_add"));
    card->setEnterConfirms(false); // the command field takes Enter as a line break
    auto *title = lineField(QStringLiteral("snippetEditTitle"), existing ? existing->title : QString());
    auto *command = new QPlainTextEdit(existing ? existing->command : QString());
    command->setObjectName(QStringLiteral("snippetEditCommand"));
    command->setFont(AppTheme::monospaceFont(11));
    command->setStyleSheet(TerminalToolStyle::field());
    command->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(command->font()).lineSpacing();
    command->setFixedHeight(lineHeight * 3 + 2 * int(command->document()->documentMargin()) + 16);
    auto *category = lineField(QStringLiteral("snippetEditCategory"), existing ? existing->category : QString());
    card->content()->addWidget(fieldLabel(tr_("sshterm_snippet_title")));
    card->content()->addWidget(title);
    card->content()->addWidget(fieldLabel(tr_("sshterm_snippet_command")));
    card->content()->addWidget(command);
    auto *hint = Kit::paragraph(tr_("sshterm_snippet_var_hint"), c.onSurfaceVariant, Kit::pt(8.5));
    hint->setTextFormat(Qt::PlainText);
    card->content()->addWidget(hint);
    card->content()->addWidget(fieldLabel(tr_("sshterm_snippet_category")));
    card->content()->addWidget(category);

    const SnippetAnswer<SshSnippet> answer;
    answer.bindTo(card);
    auto *cancel = Kit::textButton(tr_("sshterm_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card, answer] {
        answer(std::nullopt);
        card->close();
    });
    auto *save = Kit::filledButton(c.primary, QString(), tr_("sshterm_snippet_save"));
    save->setObjectName(QStringLiteral("dialogConfirm"));
    const auto typed = [title, command, category] {
        return SshSnippet{title->text().trimmed(), command->toPlainText().trimmed(), category->text().trimmed()};
    };
    if (!write) {
        QObject::connect(save, &QPushButton::clicked, card, [card, answer, typed] {
            SshSnippet s = typed();
            if (s.title.isEmpty() || s.command.isEmpty()) return;
            answer(std::move(s));
            card->close();
        });
    } else {
        const SshSnippet opened = existing.value_or(SshSnippet{});
        auto sent = std::make_shared<SshSnippet>();
        HeldWork::Hooks hooks;
        hooks.changed = [typed, opened] {
            const SshSnippet now = typed();
            return now.title != opened.title.trimmed() || now.command != opened.command.trimmed() ||
                   now.category != opened.category.trimmed();
        };
        hooks.summary = [typed] { return tr_("unsaved_snippet_form") + u' ' + typed().title; };
        hooks.write = [typed, write, sent] {
            *sent = typed();
            // A snippet needs its title and command: the card stays open until both are typed.
            if (sent->title.isEmpty() || sent->command.isEmpty()) return async::ready(false);
            return write(*sent);
        };
        hooks.written = [card, answer, sent] {
            answer(*sent);
            card->close();
        };
        auto *held = new HeldWork(card, std::move(hooks));
        QObject::connect(held, &HeldWork::savingChanged, save, [save](bool on) { save->setEnabled(!on); });
        QObject::connect(save, &QPushButton::clicked, held, [held] { (void)held->save(); });
        // Typed fields are not dropped by a stray Escape or click beside the card.
        const auto keep = [card] { card->setDismissible(false); };
        QObject::connect(title, &QLineEdit::textEdited, card, keep);
        QObject::connect(category, &QLineEdit::textEdited, card, keep);
        QObject::connect(command, &QPlainTextEdit::textChanged, card, keep);
    }
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(save);
    card->open();
    focusSoon(title);
    return answer.promise->future();
}

QFuture<std::optional<SnippetVarValues>> showVariablePromptDialog(QWidget *host, const QStringList &names) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 380, QStringLiteral("snippetVarsDialog"));
    card->setTitle(QString(), tr_("sshterm_var_fill_title"));
    QList<QLineEdit *> fields;
    for (const QString &name : names) {
        card->content()->addWidget(fieldLabel(name));
        auto *field = lineField(QStringLiteral("snippetVar_") + name);
        field->setFont(AppTheme::monospaceFont(11));
        card->content()->addWidget(field);
        fields << field;
    }
    const SnippetAnswer<SnippetVarValues> answer;
    answer.bindTo(card);
    auto *cancel = Kit::textButton(tr_("sshterm_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card, answer] {
        answer(std::nullopt);
        card->close();
    });
    auto *run = Kit::filledButton(c.primary, QStringLiteral("play_arrow"), tr_("sshterm_var_fill_run"));
    run->setObjectName(QStringLiteral("dialogConfirm"));
    QObject::connect(run, &QPushButton::clicked, card, [card, answer, names, fields] {
        SnippetVarValues values;
        for (qsizetype i = 0; i < names.size(); ++i) values.append({names[i], fields[i]->text()});
        answer(std::move(values));
        card->close();
    });
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(run);
    card->open();
    if (!fields.isEmpty()) focusSoon(fields.first());
    return answer.promise->future();
}
