// The local terminal screen's SSH panes and saved layouts: the SSH pane operations behind the
// pane's SSH menu, the SSH targets, and saving, updating, restoring, renaming and deleting
// layouts with their start-up commands.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/layout_nodes.h"
#include "domain/services/local_terminal/layout_store.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "platform/pseudo_terminal.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_dialogs.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

using lterm::Dir;
using lterm::Pty;
using lterm::SavedLayout;
using lterm::Tab;

namespace lterm_layouts_detail {

const QColor kLayoutsGreen(0xFF10B981);

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString countsText(int tabs, int panes) {
    return QString::number(tabs) + QStringLiteral(" tab · ") + QString::number(panes) + QStringLiteral(" pane");
}

using lterm::Done;

} // namespace lterm_layouts_detail
using namespace lterm_layouts_detail;

// ---- SSH panes ----------------------------------------------------------------------------

void LocalTerminalScreen::onPaneSshAction(const QString &paneId, const QString &action) {
    if (action == QLatin1String("sshRight"))
        (void)splitPaneSsh(paneId, Dir::right);
    else if (action == QLatin1String("sshDown"))
        (void)splitPaneSsh(paneId, Dir::bottom);
    else if (action == QLatin1String("convert"))
        (void)convertPaneToSsh(paneId);
    else if (action == QLatin1String("reconnect"))
        reconnectPane(paneId);
    else if (action == QLatin1String("revert"))
        revertPaneToLocal(paneId);
}

QList<lterm::SshPick> LocalTerminalScreen::sshPicks() const {
    SshProfileProvider *hosts = m_options.sshProfiles;
    ConnectionProvider *connections = m_options.connections;
    if (StoreRegistry *r = StoreRegistry::current()) {
        if (!hosts) hosts = &r->get<SshProfileProvider>();
        if (!connections) connections = &r->get<ConnectionProvider>();
    }
    return lterm::sshPicks(hosts ? hosts->profiles() : QList<SshProfile>(),
                           connections ? connections->profiles() : QList<ConnectionProfile>());
}

QHash<QString, ConnectionProfile> LocalTerminalScreen::sshPool() const { return lterm::sshPool(sshPicks()); }

QFuture<std::optional<lterm::SshPick>> LocalTerminalScreen::pickSshProfile() {
    const QList<lterm::SshPick> picks = sshPicks();
    if (picks.isEmpty()) {
        toast(tr_("lterm_ssh_none"));
        return async::ready(std::optional<lterm::SshPick>());
    }
    return lterm::SshTargetPicker::ask(this, picks);
}

QFuture<void> LocalTerminalScreen::splitPaneSsh(const QString &paneId, Dir dir) {
    Done done;
    QPointer<LocalTerminalScreen> self(this);
    pickSshProfile().then(this, [self, paneId, dir, done](const std::optional<lterm::SshPick> &pick) {
        if (self && pick) {
            Tab *tab = self->currentTab();
            if (tab && tab->pane(paneId)) {
                tab->split(paneId, dir, std::nullopt, pick->profile, pick->key);
                self->renderTab(tab);
                self->rebuildStrip();
                self->focusPane(tab, tab->lastSplitPaneId);
            }
        }
        done();
    });
    return done.future();
}

QFuture<void> LocalTerminalScreen::convertPaneToSsh(const QString &paneId) {
    Done done;
    QPointer<LocalTerminalScreen> self(this);
    pickSshProfile().then(this, [self, paneId, done](const std::optional<lterm::SshPick> &pick) {
        if (self && pick) {
            Tab *tab = self->currentTab();
            if (tab && tab->pane(paneId)) {
                tab->replacePane(paneId, pick->profile, pick->key);
                self->renderTab(tab);
                self->rebuildStrip();
                self->focusPane(tab, paneId);
            }
        }
        done();
    });
    return done.future();
}

void LocalTerminalScreen::revertPaneToLocal(const QString &paneId) {
    Tab *tab = currentTab();
    if (!tab || !tab->pane(paneId)) return;
    tab->replacePane(paneId);
    renderTab(tab);
    rebuildStrip();
    focusPane(tab, paneId);
}

void LocalTerminalScreen::reconnectPane(const QString &paneId) {
    Tab *tab = currentTab();
    if (Pty *pane = tab ? tab->pane(paneId) : nullptr) pane->restart();
}

// ---- saved layouts ------------------------------------------------------------------------

void LocalTerminalScreen::setLayouts(QList<SavedLayout> layouts) {
    m_layouts = std::move(layouts);
    refreshLayoutsBadge();
}

void LocalTerminalScreen::refreshLayoutsBadge() {
    if (!m_layoutsBadge || !m_layoutsButton) return;
    m_layoutsBadge->setText(QString::number(m_layouts.size()));
    m_layoutsBadge->adjustSize();
    m_layoutsBadge->move(std::max(0, m_layoutsButton->width() - m_layoutsBadge->width()), 0);
    m_layoutsBadge->setVisible(!m_layouts.isEmpty());
    m_layoutsBadge->raise();
}

QFuture<void> LocalTerminalScreen::loadLayouts() {
    Done done;
    QPointer<LocalTerminalScreen> self(this);
    lterm::LayoutStore::instance().load().then(this, [self, done](const QList<SavedLayout> &list) {
        if (self) self->setLayouts(list);
        done();
    });
    return done.future();
}

QFuture<void> LocalTerminalScreen::persistChange(std::function<void(QList<SavedLayout> &)> change) {
    Done done;
    QPointer<LocalTerminalScreen> self(this);
    lterm::LayoutStore::instance().apply(std::move(change)).then(this, [self, done](const QList<SavedLayout> &list) {
        if (self) self->setLayouts(list);
        done();
    });
    return done.future();
}

std::optional<QString> LocalTerminalScreen::curLayoutId() const {
    Tab *tab = currentTab();
    return tab ? tab->layoutId : std::nullopt;
}

QFuture<QList<Json>> LocalTerminalScreen::snapshotTabs(const QList<Tab *> &tabs) {
    auto promise = async::startedPromise<QList<Json>>();
    auto out = std::make_shared<QList<Json>>();
    auto remaining = std::make_shared<QList<Tab *>>(tabs);
    QPointer<LocalTerminalScreen> self(this);
    auto step = std::make_shared<std::function<void()>>();
    *step = [self, promise, out, remaining, step] {
        if (!self || remaining->isEmpty()) {
            // No result when the screen is gone.
            if (self) promise->addResult(*out);
            promise->finish();
            *step = nullptr; // the closure goes here: nothing of it is read after
            return;
        }
        Tab *tab = remaining->takeFirst();
        if (!self->holds(tab)) return (*step)();
        // The folder probes of one tab run together; the tabs one after another.
        auto folders = std::make_shared<lterm::ProbedFolders>();
        QList<QPair<QString, qint64>> probes;
        for (Pty *p : tab->panes())
            if (p->pty()) probes.append({p->id(), p->pty()->processId()});
        auto left = std::make_shared<int>(int(probes.size()));
        auto write = [self, tab, folders, out, step] {
            if (self && self->holds(tab)) out->append(lterm::serializeTab(*tab, *folders));
            if (*step) (*step)();
        };
        if (probes.isEmpty()) return write();
        for (const auto &[id, pid] : probes) {
            const QString paneId = id;
            auto probe = lterm::detectPtyCwd(pid);
            async::ended(probe).then(self.data(), [probe, paneId, folders, left, write] {
                std::optional<QString> folder;
                try {
                    folder = probe.result();
                } catch (...) {
                }
                folders->insert(paneId, folder);
                if (--*left == 0) write();
            });
        }
    };
    (*step)();
    return promise->future();
}

QFuture<void> LocalTerminalScreen::saveCurrentLayout(bool activeOnly) {
    Done done;
    Tab *active = currentTab();
    if (activeOnly && !active) {
        done();
        return done.future();
    }
    const QString proposed = activeOnly ? active->name + QStringLiteral(" · Layout ") + QString::number(m_layouts.size() + 1)
                                        : QStringLiteral("Layout ") + QString::number(m_layouts.size() + 1);
    QPointer<LocalTerminalScreen> self(this);
    lterm::promptText(this, tr_("lterm_layout_name"), proposed, activeOnly ? tr_("lterm_save_active_tab") : tr_("lterm_save_all_tabs"))
        .then(this, [self, activeOnly, done](const std::optional<QString> &answer) {
            if (!self || !answer || answer->trimmed().isEmpty()) return done();
            const QString name = answer->trimmed();
            QList<Tab *> tabs;
            if (activeOnly) {
                if (Tab *t = self->currentTab()) tabs << t;
            } else {
                for (const auto &t : *self->m_tabs) tabs << t.get();
            }
            self->snapshotTabs(tabs).then(self.data(), [self, tabs, name, done](const QList<Json> &captured) {
                if (!self) return done();
                const qint64 now = lterm::nowMicros();
                SavedLayout layout;
                layout.id = QString::number(now);
                layout.name = name;
                layout.createdAt = layout.updatedAt = now;
                layout.tabs = captured;
                for (Tab *t : tabs)
                    if (self->holds(t)) t->layoutId = layout.id;
                self->rebuildStrip();
                self->persistChange([layout](QList<SavedLayout> &list) {
                    list.erase(std::remove_if(list.begin(), list.end(), [&](const SavedLayout &l) { return l.id == layout.id; }), list.end());
                    list.prepend(layout);
                }).then(self.data(), [self, layout, done] {
                    if (self)
                        self->toast(QStringLiteral("✅ Layout ") + quoted(layout.name) + QStringLiteral(" tersimpan (") +
                                    countsText(int(layout.tabs.size()), layout.paneCount()) + QStringLiteral(")"));
                    done();
                });
            });
        });
    return done.future();
}

QFuture<void> LocalTerminalScreen::saveOrUpdate() {
    Done done;
    if (m_tabs->empty()) {
        done();
        return done.future();
    }
    const std::optional<QString> id = curLayoutId();
    const auto found = std::find_if(m_layouts.begin(), m_layouts.end(), [&](const SavedLayout &l) { return id && l.id == *id; });
    if (!id || found == m_layouts.end()) return saveCurrentLayout(true);
    const SavedLayout old = *found;
    QList<Tab *> linked;
    for (const auto &t : *m_tabs)
        if (t->layoutId == id) linked << t.get();
    QPointer<LocalTerminalScreen> self(this);
    snapshotTabs(linked).then(this, [self, old, done](const QList<Json> &captured) {
        if (!self) return done();
        SavedLayout updated = old;
        updated.updatedAt = lterm::nowMicros();
        updated.tabs = captured;
        self->persistChange([updated](QList<SavedLayout> &list) {
            auto it = std::find_if(list.begin(), list.end(), [&](const SavedLayout &l) { return l.id == updated.id; });
            if (it != list.end()) {
                // The counters as stored now: another screen may have restored it meanwhile.
                SavedLayout merged = updated;
                merged.openCount = it->openCount;
                merged.lastOpenedAt = it->lastOpenedAt;
                *it = merged;
            } else {
                list.prepend(updated);
            }
            lterm::sortLayouts(list);
        }).then(self.data(), [self, updated, done] {
            if (self)
                FloatingMessage::show(self, QStringLiteral("💾 Layout ") + quoted(updated.name) + QStringLiteral(" diperbarui (") +
                                                countsText(int(updated.tabs.size()), updated.paneCount()) + QStringLiteral(")"),
                                      2000, kLayoutsGreen);
            done();
        });
    });
    return done.future();
}

QFuture<void> LocalTerminalScreen::restoreLayout(const SavedLayout &layout) {
    Done done;
    QPointer<LocalTerminalScreen> self(this);
    Tab *active = currentTab();
    lterm::askRestore(this, layout, active ? active->name : QString(), int(m_tabs->size()))
        .then(this, [self, layout, done](const std::optional<QString> &how) {
            if (!self || !how) return done();
            const QHash<QString, ConnectionProfile> pool = self->sshPool();
            const QString id = layout.id;
            const qint64 now = lterm::nowMicros();
            // The counters are written without waiting.
            (void)self->persistChange([id, now](QList<SavedLayout> &list) {
                for (SavedLayout &l : list)
                    if (l.id == id) {
                        ++l.openCount;
                        l.lastOpenedAt = now;
                    }
                lterm::sortLayouts(list);
            });
            const int n = int(layout.tabs.size());
            auto makeTab = [&](int i) {
                const Json &obj = layout.tabs[i];
                std::optional<QString> folder;
                if (obj.is_object())
                    if (const auto w = obj.find("workingDirectory"); w != obj.end() && w->is_string())
                        folder = QString::fromStdString(w->get<std::string>());
                const QString name = n == 1 ? layout.name : layout.name + QLatin1Char(' ') + QString::number(i + 1);
                auto tab = Tab::empty(name, folder, self->m_options.shell);
                const Json root = obj.is_object() && obj.contains("root") ? obj["root"] : Json();
                tab->root = lterm::deserializeNode(root, *tab, pool);
                tab->layoutId = layout.id;
                return tab;
            };
            QList<Tab *> made;
            QString message;
            if (*how == QLatin1String("newtab")) {
                const int first = int(self->m_tabs->size());
                for (int i = 0; i < n; ++i) {
                    self->m_tabs->push_back(makeTab(i));
                    made << self->m_tabs->back().get();
                }
                self->m_index = std::clamp(first, 0, int(self->m_tabs->size()) - 1);
                message = QStringLiteral("✅ Layout ") + quoted(layout.name) + QStringLiteral(" dibuka di tab baru");
            } else if (*how == QLatin1String("current")) {
                if (n == 0) return done(); // nothing to put in the tab's place
                auto tab = makeTab(0);
                made << tab.get();
                const int index = std::clamp(self->m_index, 0, int(self->m_tabs->size()) - 1);
                std::unique_ptr<Tab> old = std::move((*self->m_tabs)[size_t(index)]);
                (*self->m_tabs)[size_t(index)] = std::move(tab);
                self->disposeTab(std::move(old));
                message = QStringLiteral("✅ Layout ") + quoted(layout.name) + QStringLiteral(" dimuat ke tab aktif");
            } else {
                lterm::TabList old;
                old.swap(*self->m_tabs);
                for (auto &t : old) self->disposeTab(std::move(t));
                for (int i = 0; i < n; ++i) {
                    self->m_tabs->push_back(makeTab(i));
                    made << self->m_tabs->back().get();
                }
                if (n == 0) self->m_tabs->push_back(self->makeTab(QStringLiteral("Terminal 1")));
                message = QStringLiteral("✅ Layout ") + quoted(layout.name) + QStringLiteral(" dimuat (") + QString::number(n) +
                          QStringLiteral(" tab)");
            }
            self->rebuild();
            self->onTabChanged();
            (void)self->runStartupCommands(made);
            self->toast(message);
            done();
        });
    return done.future();
}

QFuture<void> LocalTerminalScreen::runStartupCommands(const QList<Tab *> &tabs) {
    Done done;
    QList<QPointer<Pty>> panes;
    for (Tab *t : tabs)
        for (Pty *p : t->panes())
            if (!p->startupCmd.isEmpty()) panes << p;
    if (panes.isEmpty()) {
        done();
        return done.future();
    }
    auto queue = std::make_shared<QList<QPointer<Pty>>>(panes);
    auto waited = std::make_shared<int>(0);
    const int pollMs = m_options.startupPollMs;
    const int waitMs = m_options.startupWaitMs;
    QPointer<LocalTerminalScreen> self(this);
    auto next = std::make_shared<std::function<void()>>();
    *next = [self, queue, waited, pollMs, waitMs, next, done] {
        while (self && !queue->isEmpty() && (!queue->first() || queue->first()->isDisposed())) queue->removeFirst();
        if (!self || queue->isEmpty()) {
            const Done finished = done; // the closure goes with the reset below
            *next = nullptr;
            return finished();
        }
        Pty *p = queue->first();
        if (p->sshProfile()) {
            const bool connected = p->session() && p->session()->isConnected();
            if (!connected && *waited < waitMs) {
                *waited += pollMs;
                QTimer::singleShot(pollMs, self.data(), [next] {
                    if (*next) (*next)();
                });
                return;
            }
            queue->removeFirst();
            *waited = 0;
            if (connected) p->writeLine(p->startupCmd); // never connected: skipped
        } else {
            queue->removeFirst();
            p->writeLine(p->startupCmd);
        }
        (*next)();
    };
    QTimer::singleShot(m_options.startupDelayMs, this, [next] {
        if (*next) (*next)();
    });
    return done.future();
}

QFuture<void> LocalTerminalScreen::editStartupCmd(const QString &paneId) {
    Done done;
    Tab *tab = currentTab();
    Pty *pane = tab ? tab->pane(paneId) : nullptr;
    if (!pane) {
        done();
        return done.future();
    }
    QPointer<Pty> target(pane);
    QPointer<LocalTerminalScreen> self(this);
    lterm::promptText(this, tr_("lterm_startup_cmd_hint"), pane->startupCmd, tr_("lterm_startup_cmd_title"))
        .then(this, [self, target, tab, done](const std::optional<QString> &answer) {
            if (!self || !answer || !target || target->isDisposed()) return done();
            target->startupCmd = answer->trimmed();
            self->toast(target->startupCmd.isEmpty() ? tr_("lterm_startup_cmd_cleared")
                                                     : tr_("lterm_startup_cmd_set") + QStringLiteral(" — ") + keyHint(Intent::save));
            if (self->holds(tab)) self->renderTab(tab); // the header's button shows the command
            done();
        });
    return done.future();
}

QFuture<void> LocalTerminalScreen::renameLayout(const QString &id) {
    Done done;
    const auto it = std::find_if(m_layouts.begin(), m_layouts.end(), [&](const SavedLayout &l) { return l.id == id; });
    if (it == m_layouts.end()) {
        done();
        return done.future();
    }
    QPointer<LocalTerminalScreen> self(this);
    lterm::promptText(this, tr_("lterm_new_name"), it->name, QStringLiteral("Rename Layout"))
        .then(this, [self, id, done](const std::optional<QString> &answer) {
            if (!self || !answer || answer->trimmed().isEmpty()) return done();
            const QString name = answer->trimmed();
            const qint64 now = lterm::nowMicros();
            self->persistChange([id, name, now](QList<SavedLayout> &list) {
                for (SavedLayout &l : list)
                    if (l.id == id) {
                        l.name = name;
                        l.updatedAt = now;
                    }
            }).then(self.data(), [done] { done(); });
        });
    return done.future();
}

QFuture<void> LocalTerminalScreen::deleteLayout(const SavedLayout &layout) {
    Done done;
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete");
    spec.iconColor = QColor(0xFFEF4444);
    spec.title = QStringLiteral("Delete ") + quoted(layout.name) + QStringLiteral("?");
    spec.text = tr_("lterm_layout_delete_permanent");
    spec.cancelText = tr_("lterm_cancel");
    spec.confirmText = QStringLiteral("Delete");
    spec.confirmIcon = QStringLiteral("delete");
    spec.destructive = true;
    QPointer<LocalTerminalScreen> self(this);
    const QString id = layout.id;
    askConfirm(this, spec).then(this, [self, id, done](bool yes) {
        if (!self || !yes) return done();
        // Tabs keep the id: their next save finds no layout and saves a new one.
        self->persistChange([id](QList<SavedLayout> &list) {
            list.erase(std::remove_if(list.begin(), list.end(), [&](const SavedLayout &l) { return l.id == id; }), list.end());
        }).then(self.data(), [done] { done(); });
    });
    return done.future();
}

void LocalTerminalScreen::showLayoutsDialog() {
    auto *dialog = new OverlayPanel(this, OverlayPanel::Placement::centred, QSize(520, 560), 0.5, 20);
    dialog->setObjectName(QStringLiteral("ltermLayoutsDialog"));
    dialog->setEnterConfirms(false);
    fillLayoutsDialog(dialog, QString());
    dialog->open();
}

void LocalTerminalScreen::fillLayoutsDialog(OverlayPanel *dialog, const QString &query) {
    const auto &c = AppTheme::colors();
    QVBoxLayout *outer = dialog->bodyLayout();
    Kit::clearLayout(outer);
    auto *content = new QWidget(dialog->body());
    content->setObjectName(QStringLiteral("ltermLayoutsContent"));
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(20, 16, 16, 12);
    box->setSpacing(10);
    QPointer<LocalTerminalScreen> self(this);
    QPointer<OverlayPanel> panel(dialog);
    auto refresh = [self, panel](const QString &q) {
        if (self && panel) self->fillLayoutsDialog(panel, q);
    };

    const QString needle = query.trimmed().toLower();
    QList<SavedLayout> shown;
    for (const SavedLayout &l : m_layouts)
        if (needle.isEmpty() || l.name.toLower().contains(needle)) shown << l;

    // Header.
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(Kit::iconLabel(QStringLiteral("bookmarks"), c.primary, 22, content));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(QStringLiteral("Saved Layouts"), c.onSurface, 16, QFont::Bold, content));
    const QString subtitle = needle.isEmpty()
                                 ? QString::number(m_layouts.size()) + QStringLiteral(" layout · simpan struktur tab + split pane + cwd")
                                 : QString::number(shown.size()) + QLatin1Char('/') + QString::number(m_layouts.size()) +
                                       QStringLiteral(" cocok dengan pencarian");
    auto *sub = Kit::label(subtitle, c.onSurfaceVariant, 11, QFont::Normal, content);
    sub->setObjectName(QStringLiteral("ltermLayoutsSubtitle"));
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, content);
    close->setObjectName(QStringLiteral("ltermLayoutsClose"));
    connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    head->addWidget(close, 0, Qt::AlignTop);
    box->addLayout(head);

    // The two save buttons.
    auto *saves = new QHBoxLayout;
    saves->setSpacing(8);
    Tab *active = currentTab();
    auto *saveActive = Kit::outlinedButton(c.primary, QStringLiteral("tab"),
                                           QStringLiteral("Tab Aktif (") + QString::number(active ? active->paneCount() : 0) +
                                               QStringLiteral(" pane)"),
                                           content);
    saveActive->setObjectName(QStringLiteral("ltermLayoutsSaveActive"));
    auto *saveAll = Kit::outlinedButton(c.primary, QStringLiteral("layers"),
                                        QStringLiteral("Semua (") + QString::number(m_tabs->size()) + QStringLiteral(" tab)"), content);
    saveAll->setObjectName(QStringLiteral("ltermLayoutsSaveAll"));
    connect(saveActive, &QPushButton::clicked, dialog, [self, panel] {
        if (panel) panel->close();
        if (self) (void)self->saveCurrentLayout(true);
    });
    connect(saveAll, &QPushButton::clicked, dialog, [self, panel] {
        if (panel) panel->close();
        if (self) (void)self->saveCurrentLayout(false);
    });
    saves->addWidget(saveActive, 1);
    saves->addWidget(saveAll, 1);
    box->addLayout(saves);

    if (m_layouts.isEmpty()) {
        box->addSpacing(24);
        box->addWidget(Kit::iconLabel(QStringLiteral("inbox"), c.onSurfaceVariant, 40, content), 0, Qt::AlignHCenter);
        auto *empty = Kit::label(tr_("lterm_no_saved_layouts"), c.onSurfaceVariant, 13, QFont::Normal, content);
        empty->setObjectName(QStringLiteral("ltermLayoutsEmpty"));
        box->addWidget(empty, 0, Qt::AlignHCenter);
        box->addSpacing(24);
    } else {
        auto *search = new QLineEdit(query, content);
        search->setObjectName(QStringLiteral("ltermLayoutsSearch"));
        search->setPlaceholderText(tr_("lterm_search_layout_hint"));
        search->setClearButtonEnabled(true);
        search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
        search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 6px; color: %2; background: transparent; }")
                                  .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
        // Rebuilt on a later turn: the field that reports the change is replaced.
        connect(search, &QLineEdit::textChanged, dialog, [refresh](const QString &t) {
            QTimer::singleShot(0, [refresh, t] { refresh(t); });
        });
        box->addWidget(search);
        QTimer::singleShot(0, search, [search] {
            search->setFocus(Qt::OtherFocusReason);
            search->setCursorPosition(search->text().size());
        });
        box->addWidget(Kit::divider(content));
        if (shown.isEmpty()) {
            box->addSpacing(16);
            box->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.onSurfaceVariant, 36, content), 0, Qt::AlignHCenter);
            auto *none = Kit::label(QStringLiteral("Tidak ada layout cocok ") + quoted(query), c.onSurfaceVariant, 13, QFont::Normal, content);
            none->setObjectName(QStringLiteral("ltermLayoutsNoMatch"));
            box->addWidget(none, 0, Qt::AlignHCenter);
            box->addSpacing(16);
        } else {
            auto *scroll = new QScrollArea(content);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            auto *inner = new QWidget;
            inner->setObjectName(QStringLiteral("ltermLayoutsList"));
            auto *rows = new QVBoxLayout(inner);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            const qint64 now = lterm::nowMicros();
            for (int i = 0; i < shown.size(); ++i) {
                const SavedLayout layout = shown[i];
                if (i > 0) rows->addWidget(Kit::divider(inner, AppTheme::withOpacity(c.outlineVariant, 0.4)));
                auto *row = new QPushButton(inner);
                row->setObjectName(QStringLiteral("ltermLayoutRow"));
                row->setProperty("layoutId", layout.id);
                row->setCursor(Qt::PointingHandCursor);
                row->setFlat(true);
                row->setFixedHeight(58);
                row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                                  "QPushButton:hover { background: %1; border-radius: 8px; }")
                                       .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(8, 6, 4, 6);
                line->setSpacing(10);
                auto *icon = Kit::iconLabel(QStringLiteral("dashboard"), c.primary, 20, row);
                icon->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->addWidget(icon);
                auto *texts = new QVBoxLayout;
                texts->setSpacing(4);
                auto *name = Kit::label(layout.name, c.onSurface, 13, QFont::DemiBold, row);
                name->setObjectName(QStringLiteral("ltermLayoutName"));
                name->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(name);
                auto *meta = Kit::label(countsText(int(layout.tabs.size()), layout.paneCount()) + QStringLiteral(" · ") +
                                            lterm::formatAgo(layout.updatedAt, now),
                                        c.onSurfaceVariant, AppTheme::monospaceFont(10), row);
                meta->setObjectName(QStringLiteral("ltermLayoutMeta"));
                meta->setMinimumHeight(meta->fontMetrics().height() + 2);
                name->setMinimumHeight(name->fontMetrics().height() + 2);
                meta->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(meta);
                line->addLayout(texts, 1);
                auto *rename = Kit::iconButton(QStringLiteral("edit"), c.onSurfaceVariant, QStringLiteral("Rename"), 18, row);
                rename->setObjectName(QStringLiteral("ltermLayoutRename"));
                auto *remove = Kit::iconButton(QStringLiteral("delete"), c.error, QStringLiteral("Delete"), 18, row);
                remove->setObjectName(QStringLiteral("ltermLayoutDelete"));
                line->addWidget(rename);
                line->addWidget(remove);
                const QString id = layout.id;
                connect(rename, &QPushButton::clicked, dialog, [self, id, refresh, query] {
                    if (!self) return;
                    self->renameLayout(id).then(self.data(), [refresh, query] { refresh(query); });
                });
                connect(remove, &QPushButton::clicked, dialog, [self, layout, refresh, query] {
                    if (!self) return;
                    self->deleteLayout(layout).then(self.data(), [refresh, query] { refresh(query); });
                });
                connect(row, &QPushButton::clicked, dialog, [self, panel, layout] {
                    if (panel) panel->close();
                    if (self) (void)self->restoreLayout(layout);
                });
                rows->addWidget(row);
            }
            rows->addStretch(1);
            scroll->setWidget(inner);
            scroll->viewport()->setAutoFillBackground(false);
            inner->setAutoFillBackground(false); // setWidget turned it on
            box->addWidget(scroll, 1);
        }
    }
    outer->addWidget(content);
    content->show();
}
