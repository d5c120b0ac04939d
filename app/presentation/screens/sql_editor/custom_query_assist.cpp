// CustomQueryScreen's typing help and its connection bar with the connection picker.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/sql_editor/sql_assist.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/sql_editor_dialogs.h"
#include "presentation/screens/sql_editor/sql_suggestion_list.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QString kSwitchReason = QStringLiteral("Anda akan berganti koneksi.");
const QString kReadOnlyTip = QStringLiteral("Koneksi READ-ONLY — hanya SELECT diizinkan.");
const QString kTxTip = QStringLiteral("Transaksi terbuka — belum di-COMMIT.");

QStringList assistColumnNames(const Rows &rows) {
    QStringList out;
    for (const Row &r : rows) {
        QString name = r.value(QStringLiteral("Field")).toString();
        if (name.isEmpty()) name = r.value(QStringLiteral("column_name")).toString();
        if (!name.isEmpty()) out << name;
    }
    return out;
}

// A rounded badge with an icon before its text.
QWidget *iconBadge(const QString &icon, const QString &text, const QColor &fg, const QColor &bg, const QString &name) {
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 6px; }").arg(name, css(bg)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 7, 2);
    row->setSpacing(3);
    row->addWidget(Kit::iconLabel(icon, fg, 11));
    auto *label = Kit::label(text, fg, Kit::pt(7), QFont::Bold);
    label->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(label);
    return box;
}

QString profileTitle(const ConnectionProfile &p) { return p.alias.isEmpty() ? p.host : p.alias; }

// A tappable box of the bar.
class ConnLabelBox : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && onTap) onTap();
    }
};

} // namespace

// --- typing help ---

std::optional<QString> CustomQueryScreen::acSchema() const {
    if (const auto &chosen = m_core->chosenDatabase()) return chosen;
    if (m_database && !m_database->isEmpty()) return m_database;
    return std::nullopt;
}

void CustomQueryScreen::setTableNames(const QStringList &names) {
    m_tableNames = names;
    m_columnCache.clear();
    m_loadingColumns.clear();
    ++m_cacheGeneration;
    refreshConnectionBar();
}

QFuture<void> CustomQueryScreen::loadTableNames() {
    if (!m_database || m_database->isEmpty()) return async::ready();
    return loadTableNamesForDb(m_core->explorerSession(), *m_database);
}

QFuture<void> CustomQueryScreen::loadTableNamesForDb(const std::shared_ptr<BaseSession> &session, const QString &database) {
    if (!session) return async::ready();
    const quint64 serial = ++m_tableLoadSerial;
    QPointer<CustomQueryScreen> self(this);
    return async::ended(session->getTables(database).then(this, [self, serial](const Rows &rows) {
        if (!self || self->m_disposed || serial != self->m_tableLoadSerial) return;
        QStringList names;
        for (const Row &r : rows) names << r.value(QStringLiteral("name")).toString();
        self->setTableNames(names);
        self->onTextChanged();
    }));
}

QFuture<void> CustomQueryScreen::ensureColumns(const QString &table) {
    if (m_columnCache.contains(table) || m_loadingColumns.contains(table)) return async::ready();
    const auto schema = acSchema();
    if (!schema) return async::ready();
    m_loadingColumns.insert(table);
    const quint64 generation = m_cacheGeneration;
    QPointer<CustomQueryScreen> self(this);
    auto done = [self, table, generation](const QStringList &columns) {
        if (!self || self->m_disposed) return;
        // A new table list (another database or connection) made this answer stale; the
        // suggestions are asked again, for the new schema.
        if (generation == self->m_cacheGeneration) {
            self->m_columnCache.insert(table, columns);
            self->m_loadingColumns.remove(table);
        }
        self->onTextChanged();
    };
    const QString db = *schema;
    QFuture<QStringList> read = m_core->activeSession()
                                    .then(this, [db, table](const std::shared_ptr<BaseSession> &session) {
                                        return session->getTableSchema(db, table);
                                    })
                                    .unwrap()
                                    .then([](const Rows &rows) { return assistColumnNames(rows); });
    return async::ended(async::recover(read, [](const std::exception &) { return QStringList(); }).then(this, done));
}

void CustomQueryScreen::onTextChanged() {
    if (m_disposed || m_applying || m_tabs.isEmpty() || m_editor->document() != m_tabs[m_active].document) return;
    const QString text = m_editor->toPlainText();
    const int caret = m_editor->textCursor().position();
    const SqlAssist::Suggestions s = SqlAssist::suggest(text, caret, m_tableNames, m_columnCache);
    m_suggestions = s.items;
    if (m_suggestions.isEmpty())
        hideSuggestions();
    else
        showSuggestions();
    // Last: a read that ends at once asks for the suggestions again inside this call, and
    // those newer ones must not be overwritten by the ones above.
    for (const QString &t : s.needColumns) (void)ensureColumns(t);
}

std::optional<QPoint> CustomQueryScreen::caretWindowPoint() const {
    if (!m_editor || !m_editor->isVisible()) return std::nullopt;
    QWidget *viewport = m_editor->viewport();
    const QRect r = m_editor->cursorRect();
    // The caret's line scrolled out of the field: no anchor.
    if (r.bottom() < 0 || r.top() > viewport->height()) return std::nullopt;
    const int x = qBound(0, r.left(), qMax(0, m_editor->width() - 48));
    return viewport->mapTo(window(), QPoint(x, r.bottom() + 1));
}

void CustomQueryScreen::showSuggestions() {
    const auto point = caretWindowPoint();
    if (!point) {
        if (m_suggestionList) m_suggestionList->hide();
        return;
    }
    if (!m_suggestionList || m_suggestionList->parentWidget() != window()) {
        delete m_suggestionList;
        m_suggestionList = new SqlSuggestionList(window());
        connect(m_suggestionList, &SqlSuggestionList::chosen, this, [this](int index) {
            if (index >= 0 && index < m_suggestions.size()) applySuggestion(m_suggestions[index]);
        });
    }
    m_suggestionList->showAt(m_suggestions, m_highlighted, *point);
}

void CustomQueryScreen::hideSuggestions() {
    if (m_suggestionList) m_suggestionList->hide();
}

void CustomQueryScreen::applySuggestion(const QString &suggestion) {
    QTextCursor c = m_editor->textCursor();
    const auto edit = SqlAssist::applySuggestion(m_editor->toPlainText(), c.position(), suggestion);
    if (!edit) return;
    m_applying = true;
    c.beginEditBlock();
    c.setPosition(edit->replaceFrom);
    c.setPosition(edit->replaceTo, QTextCursor::KeepAnchor);
    c.insertText(edit->inserted);
    c.endEditBlock();
    c.setPosition(edit->caret);
    m_editor->setTextCursor(c);
    m_applying = false;
    hideSuggestions();
    m_suggestions.clear();
    m_highlighted = -1;
}

bool CustomQueryScreen::handleSuggestionKey(QKeyEvent *key) {
    if (m_suggestions.isEmpty()) return false;
    const int n = int(m_suggestions.size());
    switch (key->key()) {
    case Qt::Key_Down:
        m_highlighted = qBound(0, m_highlighted + 1, n - 1);
        showSuggestions();
        return true;
    case Qt::Key_Up:
        m_highlighted = qBound(0, m_highlighted - 1, n - 1);
        showSuggestions();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Tab:
        if (m_highlighted < 0 || m_highlighted >= n) return false;
        applySuggestion(m_suggestions[m_highlighted]);
        return true;
    case Qt::Key_Escape:
        hideSuggestions();
        m_suggestions.clear();
        return true;
    default: return false;
    }
}

// --- connection bar ---

QString CustomQueryScreen::engineIcon(const QString &engine) {
    const QString e = engine.toLower();
    if (e == QLatin1String("mysql")) return QStringLiteral("table_chart");
    if (e == QLatin1String("postgresql") || e == QLatin1String("supabase") || e == QLatin1String("cockroachdb"))
        return QStringLiteral("storage");
    if (e == QLatin1String("mongodb")) return QStringLiteral("hub");
    if (e == QLatin1String("sqlite")) return QStringLiteral("save");
    if (e == QLatin1String("redis")) return QStringLiteral("speed");
    if (e == QLatin1String("mssql")) return QStringLiteral("dns");
    if (e == QLatin1String("firestore")) return QStringLiteral("cloud_queue");
    return QStringLiteral("circle");
}

bool CustomQueryScreen::pickerMatches(const ConnectionProfile &p, const QString &search) {
    const QString q = search.toLower();
    if (q.isEmpty()) return true;
    return p.alias.toLower().contains(q) || p.host.toLower().contains(q) || p.engine.toLower().contains(q);
}

QWidget *CustomQueryScreen::buildConnectionBar() {
    m_connBar = new QWidget;
    m_connBar->setObjectName(QStringLiteral("cqConnBar"));
    m_connBar->setFixedHeight(40);
    new QHBoxLayout(m_connBar);
    connect(&stores<ConnectionProvider>(), &Store::changed, this, &CustomQueryScreen::refreshConnectionBar);
    return m_connBar;
}

void CustomQueryScreen::refreshConnectionBar() {
    if (!m_connBar || m_disposed) return;
    const auto &c = AppTheme::colors();
    auto *row = static_cast<QHBoxLayout *>(m_connBar->layout());
    Kit::clearLayout(row);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    const auto &picked = m_core->pickedProfile();
    const QColor engineColour = picked ? CustomQueryScreen::engineColor(picked->engine) : c.primary;
    row->addWidget(Kit::iconLabel(QStringLiteral("power"), c.onSurfaceVariant, 16));

    auto *box = new ConnLabelBox;
    box->setObjectName(QStringLiteral("cqConnBox"));
    box->setCursor(Qt::PointingHandCursor);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#cqConnBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(css(withOpacity(c.surfaceContainerHighest, 0.5)), css(withOpacity(c.outlineVariant, 0.6))));
    box->onTap = [this] { showConnectionPicker(); };
    auto *inner = new QHBoxLayout(box);
    inner->setContentsMargins(10, 3, 8, 3);
    inner->setSpacing(6);
    if (picked) inner->addWidget(Kit::iconLabel(engineIcon(picked->engine), engineColour, 15));
    QString text;
    bool strong = false;
    if (picked) {
        text = profileTitle(*picked);
        strong = true;
    } else if (m_database) {
        text = QStringLiteral("⚡ ") + tr_("cq_active_connection_explorer");
    } else {
        text = tr_("cq_select_connection_dash");
    }
    auto *label = new ElidedLabel(text);
    label->setObjectName(QStringLiteral("cqConnLabel"));
    Kit::applyStyle(label, strong ? c.onSurface : c.onSurfaceVariant, Kit::pt(9.5), strong ? QFont::Medium : QFont::Normal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(label, 1);
    inner->addWidget(Kit::iconLabel(QStringLiteral("unfold_more"), c.onSurfaceVariant, 14));
    row->addWidget(box, 3);

    auto *divider = new QFrame;
    divider->setFixedSize(1, 20);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(c.outlineVariant)));
    row->addWidget(divider);
    row->addWidget(Kit::iconLabel(QStringLiteral("storage"), engineColour, 15));

    QWidget *area = nullptr;
    if (m_dbLoading) {
        auto *holder = new QWidget;
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new BusySpinner(16, c.primary);
        spinner->setObjectName(QStringLiteral("cqDbSpinner"));
        h->addWidget(spinner);
        h->addStretch(1);
        area = holder;
    } else if (!m_databases.isEmpty()) {
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cqDbCombo"));
        combo->setFont(QFont(AppTheme::robotoMonoFamily(), 10));
        combo->addItems(m_databases);
        combo->setPlaceholderText(tr_("cq_select_database_dash"));
        const auto &chosen = m_core->chosenDatabase();
        combo->setCurrentIndex(chosen ? int(m_databases.indexOf(*chosen)) : -1);
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            if (index >= 0) onDbSelected(combo->itemText(index));
        });
        area = combo;
    } else {
        const QString shown = !picked && m_database ? *m_database : QStringLiteral("—");
        auto *t = Kit::label(shown, c.onSurface, QFont(AppTheme::robotoMonoFamily(), 10));
        t->setObjectName(QStringLiteral("cqDbText"));
        area = t;
    }
    row->addWidget(area, 2);

    if (m_core->isReadOnly()) {
        const QColor amber(0xFFF59E0B);
        QWidget *b = iconBadge(QStringLiteral("lock"), QStringLiteral("READ-ONLY"), amber, withOpacity(amber, 0.14),
                               QStringLiteral("cqConnReadOnly"));
        b->setToolTip(kReadOnlyTip);
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    if (m_core->transactionOpen()) {
        QWidget *b = iconBadge(QStringLiteral("account_balance"), QStringLiteral("TX OPEN"), c.onTertiaryContainer,
                               c.tertiaryContainer, QStringLiteral("cqConnTx"));
        b->setToolTip(kTxTip);
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    if (!m_tableNames.isEmpty()) {
        auto *b = Kit::badge(trCount_(m_tableNames.size(), "cq_tables"), c.secondary, Kit::pt(7.5), 700);
        b->setObjectName(QStringLiteral("cqConnTables"));
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
}

QFuture<bool> CustomQueryScreen::confirmSwitch() {
    if (!m_core->transactionOpen()) return async::ready(true);
    auto promise = async::startedPromise<bool>();
    SqlEditorDialogs::confirmDiscardTx(this, kSwitchReason).then(this, [this, promise](bool yes) {
        if (!yes) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        // The roll-back clears the open flag also when it fails; the switch goes on then too.
        async::ended(m_core->rollback()).then(this, [promise] {
            promise->addResult(true);
            promise->finish();
        });
    });
    return promise->future();
}

QFuture<void> CustomQueryScreen::onConnectionSelected(const ConnectionProfile &profile) {
    auto done = async::startedPromise<void>();
    QPointer<CustomQueryScreen> self(this);
    confirmSwitch().then(this, [self, profile, done](bool go) {
        if (!self || !go || self->m_disposed) {
            done->finish();
            return;
        }
        const quint64 serial = ++self->m_switchSerial;
        self->m_core->pickProfile(profile);
        self->m_databases.clear();
        ++self->m_tableLoadSerial; // a table list still on its way belongs to the old choice
        self->setTableNames({});
        self->m_dbLoading = true;
        self->refresh();
        auto stillPicked = [self, serial] { return self && !self->m_disposed && serial == self->m_switchSerial; };
        QFuture<QStringList> dbs = self->m_core->sessionFor(profile)
                                       .then(self, [](const std::shared_ptr<BaseSession> &s) { return s->getDatabases(); })
                                       .unwrap();
        // The returned future ends once the answer has landed (or was dropped as stale).
        QFuture<void> landed =
            QFuture<QStringList>(dbs)
            .then(self,
                  [self, profile, stillPicked](const QStringList &names) {
                      if (!stillPicked()) return;
                      self->m_databases = names;
                      self->m_dbLoading = false;
                      if (!names.isEmpty()) self->m_core->chooseDatabase(names.first());
                      self->refresh();
                      if (names.isEmpty()) return;
                      const QString db = names.first();
                      self->m_core->sessionFor(profile).then(self, [self, db](const std::shared_ptr<BaseSession> &s) {
                          if (self) (void)self->loadTableNamesForDb(s, db);
                      });
                  })
            .onFailed(self, [self, stillPicked](const std::exception &e) {
                if (!stillPicked()) return;
                self->m_dbLoading = false;
                self->refresh();
                self->showSnackBar(tr_("cq_connect_failed") + QStringLiteral(": ") + displayMessage(e), true);
            });
        async::ended(landed).then([done] { done->finish(); });
    });
    return done->future();
}

QFuture<void> CustomQueryScreen::onExplorerSelected() {
    auto done = async::startedPromise<void>();
    QPointer<CustomQueryScreen> self(this);
    confirmSwitch().then(this, [self, done](bool go) {
        if (self && go && !self->m_disposed) {
            ++self->m_switchSerial;
            self->m_core->pickProfile(std::nullopt);
            self->m_databases.clear();
            self->m_dbLoading = false;
            ++self->m_tableLoadSerial;
            self->setTableNames({});
            self->refresh();
            async::ended(self->loadTableNames()).then([done] { done->finish(); });
            return;
        }
        done->finish();
    });
    return done->future();
}

void CustomQueryScreen::onDbSelected(const std::optional<QString> &database) {
    if (!database) return;
    m_core->chooseDatabase(database);
    ++m_tableLoadSerial;
    setTableNames({});
    refresh();
    const auto picked = m_core->pickedProfile();
    if (!picked) return;
    QPointer<CustomQueryScreen> self(this);
    const QString db = *database;
    m_core->sessionFor(*picked).then(this, [self, db](const std::shared_ptr<BaseSession> &s) {
        if (self && self->m_core->chosenDatabase() == db) (void)self->loadTableNamesForDb(s, db);
    });
}

QWidget *CustomQueryScreen::connPickerTile(const QString &icon, const QColor &color, bool selected, const QString &title,
                                           const QString &subtitle, const QString &name) {
    const auto &c = AppTheme::colors();
    auto *tile = new ConnLabelBox;
    tile->setObjectName(name);
    tile->setProperty("selected", selected);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 10px; }")
                            .arg(selected ? css(withOpacity(c.primaryContainer, 0.20)) : QStringLiteral("transparent")));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(Kit::iconTile(icon, color, 16, 32, 8, nullptr, withOpacity(color, 0.12)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = Kit::label(title, c.onSurface, Kit::pt(10), QFont::Medium);
    t->setObjectName(QStringLiteral("cqPickerTitle"));
    texts->addWidget(t);
    auto *sub = Kit::label(subtitle, c.onSurfaceVariant, Kit::pt(8.5));
    sub->setObjectName(QStringLiteral("cqPickerSubtitle"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    if (selected) row->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), c.primary, 18));
    return tile;
}

void CustomQueryScreen::showConnectionPicker() {
    const auto &c = AppTheme::colors();
    m_pickerSearch.clear();
    const QList<ConnectionProfile> profiles = stores<ConnectionProvider>().profiles();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(720, 2000), 0.7, 20);
    sheet->setObjectName(QStringLiteral("cqPicker"));
    sheet->setFitContent(true);
    auto *layout = sheet->bodyLayout();
    layout->addWidget(new SheetHandle(sheet, 0.3, 0.7), 0, Qt::AlignHCenter);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 16, 4);
    header->addWidget(Kit::iconLabel(QStringLiteral("cable"), c.primary, 18));
    header->addWidget(Kit::label(tr_("cq_select_connection"), c.onSurface, Kit::pt(11), 700), 1);
    auto *count = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(9));
    count->setObjectName(QStringLiteral("cqPickerCount"));
    header->addWidget(count);
    layout->addLayout(header);
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("cqPickerSearch"));
    search->setPlaceholderText(tr_("cq_search_connection_hint"));
    search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 6);
    searchRow->addWidget(search);
    layout->addLayout(searchRow);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(c.outlineVariant)));
    layout->addWidget(line);
    auto *listBox = new QWidget;
    auto *list = new QVBoxLayout(listBox);
    list->setContentsMargins(8, 6, 8, 10);
    list->setSpacing(2);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(listBox);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(scroll, 1);

    QPointer<OverlayPanel> guard(sheet);
    auto rebuild = [this, profiles, list, count, guard]() {
        const auto &col = AppTheme::colors();
        Kit::clearLayout(list);
        QList<ConnectionProfile> shown;
        for (const ConnectionProfile &p : profiles)
            if (pickerMatches(p, m_pickerSearch)) shown << p;
        count->setText(trCount_(shown.size(), "cq_connections"));
        const auto &picked = m_core->pickedProfile();
        if (m_database) {
            auto *tile = connPickerTile(QStringLiteral("link"), col.secondary, !picked, tr_("cq_explorer_connection_default"),
                                        *m_database, QStringLiteral("cqPickerExplorer"));
            static_cast<ConnLabelBox *>(tile)->onTap = [this, guard] {
                if (guard) guard->close();
                (void)onExplorerSelected();
            };
            list->addWidget(tile);
        }
        if (shown.isEmpty()) {
            auto *none = Kit::label(tr_("cq_no_matching_connection"), col.onSurfaceVariant, Kit::pt(9.5));
            none->setObjectName(QStringLiteral("cqPickerEmpty"));
            none->setAlignment(Qt::AlignCenter);
            none->setContentsMargins(0, 18, 0, 18);
            list->addWidget(none);
        }
        for (const ConnectionProfile &p : shown) {
            auto *tile = connPickerTile(engineIcon(p.engine), engineColor(p.engine), picked && picked->id == p.id, profileTitle(p),
                                        p.engine + QStringLiteral(" · ") + p.host + u':' + QString::number(p.port),
                                        QStringLiteral("cqPickerRow"));
            tile->setProperty("profileId", p.id);
            static_cast<ConnLabelBox *>(tile)->onTap = [this, guard, p] {
                if (guard) guard->close();
                (void)onConnectionSelected(p);
            };
            list->addWidget(tile);
        }
        list->addStretch(1);
    };
    rebuild();
    connect(search, &QLineEdit::textChanged, sheet, [this, rebuild](const QString &text) {
        m_pickerSearch = text;
        rebuild();
    });
    sheet->open();
    search->setFocus();
}
