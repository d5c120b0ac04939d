// CustomQueryScreen's snippet and history panels, the bookmark sheet and the two save dialogs.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/sql_editor/sql_assist.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/sql_editor_dialogs.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QString kNotSaved = QStringLiteral("Query tidak disimpan: tidak ada database untuk menyimpannya.");

struct CategoryLook {
    QString label;
    QColor color;
};

CategoryLook categoryLook(SnippetCategory category) {
    switch (category) {
    case SnippetCategory::select: return {QStringLiteral("SELECT"), QColor(0xFF3B82F6)};
    case SnippetCategory::insert: return {QStringLiteral("INSERT"), QColor(0xFF10B981)};
    case SnippetCategory::update: return {QStringLiteral("UPDATE"), QColor(0xFFF59E0B)};
    case SnippetCategory::delete_: return {QStringLiteral("DELETE"), QColor(0xFFEF4444)};
    case SnippetCategory::ddl: return {QStringLiteral("DDL"), QColor(0xFF8B5CF6)};
    case SnippetCategory::aggregation: return {QStringLiteral("AGGR"), QColor(0xFF06B6D4)};
    case SnippetCategory::join: return {QStringLiteral("JOIN"), QColor(0xFFEC4899)};
    case SnippetCategory::other: break;
    }
    return {QStringLiteral("OTHER"), QColor(0xFF6B7280)};
}

// Text cut after `lines` lines with an ellipsis on the last.
QLabel *clippedLines(const QString &text, int lines, const QFont &font, const QColor &color) {
    QStringList all = text.split(QLatin1Char('\n'));
    const bool cut = all.size() > lines;
    while (all.size() > lines) all.removeLast();
    if (cut && !all.isEmpty()) all.last() += QStringLiteral("…");
    auto *label = new QLabel(all.join(QLatin1Char('\n')));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Kit::setTextColor(label, color);
    return label;
}

// A card with a coloured left edge; tap, and for bookmarks a leftward swipe and a context menu.
class PanelCard : public QFrame {
public:
    std::function<void()> onTap;
    std::function<void()> onRemove; // set: swipe and context menu delete
    QString removeText;

    PanelCard(const QString &name, const QColor &edge) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        const auto &c = AppTheme::colors();
        m_base = QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-left: 2px solid %4; border-radius: 8px; }")
                     .arg(name, css(c.surfaceContainer), css(withOpacity(c.outlineVariant, 0.6)), css(edge));
        setStyleSheet(m_base);
    }
    // How far a leftward drag must go to delete.
    int swipeDistance() const { return qMax(60, width() * 2 / 5); }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton) return;
        m_pressX = e->position().x();
        m_dragged = false;
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (m_pressX < 0 || !onRemove) return;
        const qreal dx = e->position().x() - m_pressX;
        if (dx < -8) m_dragged = true;
        if (m_dragged) setSwipe(qMin(0.0, dx));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (m_pressX < 0) return;
        const qreal dx = e->position().x() - m_pressX;
        m_pressX = -1;
        if (m_dragged) {
            setSwipe(0);
            if (-dx >= swipeDistance() && onRemove) onRemove();
            return;
        }
        if (rect().contains(e->position().toPoint()) && onTap) onTap();
    }
    void contextMenuEvent(QContextMenuEvent *e) override {
        if (!onRemove) return;
        QMenu menu(this);
        QAction *remove = menu.addAction(removeText);
        if (menu.exec(e->globalPos()) == remove) onRemove();
    }

private:
    // While pulled the card turns to the delete tint with its icon at the right.
    void setSwipe(qreal dx) {
        const auto &c = AppTheme::colors();
        const bool pulled = dx < 0;
        setStyleSheet(pulled ? m_base + QStringLiteral(" #%1 { background: %2; }").arg(objectName(), css(c.errorContainer)) : m_base);
        setContentsMargins(0, 0, int(-dx), 0);
        if (!m_deleteIcon) m_deleteIcon = Kit::iconLabel(QStringLiteral("delete"), c.onErrorContainer, 18, this);
        m_deleteIcon->move(width() - 30, (height() - 18) / 2);
        m_deleteIcon->setVisible(pulled);
        m_deleteIcon->raise();
    }
    QString m_base;
    QLabel *m_deleteIcon = nullptr;
    qreal m_pressX = -1;
    bool m_dragged = false;
};

QWidget *panelHeader(const QString &icon, const QString &title, QWidget *right) {
    const auto &c = AppTheme::colors();
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(12, 10, 10, 6);
    row->setSpacing(6);
    row->addWidget(Kit::iconLabel(icon, c.primary, 15));
    row->addWidget(Kit::label(title, c.onSurface, Kit::pt(9), 700), 1);
    if (right) row->addWidget(right);
    return head;
}

QWidget *emptyNote(const QString &text, const QString &name) {
    auto *l = Kit::label(text, AppTheme::colors().onSurfaceVariant, Kit::pt(9.5));
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QScrollArea *cardList(QVBoxLayout *&into) {
    auto *box = new QWidget;
    into = new QVBoxLayout(box);
    into->setContentsMargins(10, 4, 10, 10);
    into->setSpacing(6);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(box);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

} // namespace

// --- editing ---

void CustomQueryScreen::insertSnippet(const QString &code) {
    QTextDocument *doc = m_tabs[m_active].document;
    const int caret = m_editor->document() == doc ? m_editor->textCursor().position() : m_tabs[m_active].position;
    const SqlAssist::Edit e = SqlAssist::insertSnippet(doc->toPlainText(), caret, code);
    QTextCursor c(doc);
    c.setPosition(e.replaceFrom);
    c.insertText(e.inserted);
    c.setPosition(e.caret);
    if (m_editor->document() == doc) m_editor->setTextCursor(c);
    showSnackBar(tr_("cq_snippet_inserted"), false);
}

void CustomQueryScreen::loadIntoEditor(const QString &sql) {
    replaceText(sql);
    // The caret starts over: the next snippet goes after a line feed at the end.
    QTextCursor c(m_tabs[m_active].document);
    c.movePosition(QTextCursor::End);
    if (m_editor->document() == m_tabs[m_active].document) m_editor->setTextCursor(c);
    refresh();
}

QString CustomQueryScreen::formatDateTime(const QDateTime &time, const QDateTime &now) {
    const qint64 seconds = time.secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 1) return tr_("cq_just_now");
    if (minutes < 60) return QString::number(minutes) + tr_("cq_minutes_ago");
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + tr_("cq_hours_ago");
    const QDateTime local = time.toLocalTime();
    return QString::number(local.date().day()) + u'/' + QString::number(local.date().month()) + u' ' +
           QString::number(local.time().hour()) + u':' + QStringLiteral("%1").arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

// --- side panels ---

void CustomQueryScreen::refreshSidePanel() {
    if (!m_sidePanelBox || m_disposed) return;
    auto *side = static_cast<QVBoxLayout *>(m_sidePanelBox->layout());
    Kit::clearLayout(side);
    if (m_sidePanel == QLatin1String("snippet"))
        side->addWidget(buildSnippetPanel());
    else if (m_sidePanel == QLatin1String("history"))
        side->addWidget(buildHistoryPanel());
}

QWidget *CustomQueryScreen::buildSnippetPanel() {
    const auto &c = AppTheme::colors();
    QList<Snippet> sql;
    for (const Snippet &s : stores<SnippetProvider>().snippets())
        if (s.snippetType == SnippetType::sql) sql << s;
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("cqSnippetPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *count = Kit::label(QString::number(sql.size()), c.onSurfaceVariant, Kit::pt(8.5), 600);
    count->setObjectName(QStringLiteral("cqSnippetCount"));
    col->addWidget(panelHeader(QStringLiteral("code"), tr_("cq_snippets_header"), count));
    if (sql.isEmpty()) {
        col->addWidget(emptyNote(tr_("cq_no_sql_snippet"), QStringLiteral("cqSnippetEmpty")), 1);
        return panel;
    }
    QVBoxLayout *list = nullptr;
    col->addWidget(cardList(list), 1);
    for (const Snippet &s : sql) {
        const CategoryLook look = categoryLook(s.category);
        auto *card = new PanelCard(QStringLiteral("cqSnippetCard"), look.color);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(10, 7, 8, 7);
        inner->setSpacing(4);
        auto *top = new QHBoxLayout;
        auto *title = new ElidedLabel(s.title);
        Kit::applyStyle(title, c.onSurface, Kit::pt(9), 600);
        top->addWidget(title, 1);
        Kit::BadgeLook badgeLook;
        badgeLook.tint = 0.12;
        top->addWidget(Kit::badge(look.label, look.color, Kit::pt(6.5), 700, badgeLook));
        inner->addLayout(top);
        inner->addWidget(clippedLines(s.code, 2, AppTheme::monospaceFont(10), c.onSurfaceVariant));
        const QString code = s.code;
        card->onTap = [this, code] { insertSnippet(code); };
        list->addWidget(card);
    }
    list->addStretch(1);
    return panel;
}

QWidget *CustomQueryScreen::buildHistoryPanel() {
    const auto &c = AppTheme::colors();
    const QList<QueryHistory> history = stores<QueryHistoryProvider>().history();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("cqHistoryPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPushButton *clear = nullptr;
    if (!history.isEmpty()) {
        clear = Kit::textButton(tr_("cq_clear"));
        clear->setObjectName(QStringLiteral("cqHistoryClear"));
        clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 6px;"
                                            " font-weight: 600; } QPushButton:hover { background: %2; border-radius: 6px; }")
                                 .arg(css(c.error), css(withOpacity(c.error, 0.10))));
        connect(clear, &QPushButton::clicked, this, [this] {
            ConfirmSpec spec;
            spec.title = tr_("cq_clear_all_history");
            spec.cancelText = tr_("cq_cancel");
            spec.confirmText = tr_("cq_delete");
            spec.destructive = true;
            askConfirm(this, spec).then(this, [](bool yes) {
                if (yes) (void)stores<QueryHistoryProvider>().clearAll();
            });
        });
    }
    col->addWidget(panelHeader(QStringLiteral("history"), tr_("cq_history_header"), clear));
    if (history.isEmpty()) {
        col->addWidget(emptyNote(tr_("cq_no_history"), QStringLiteral("cqHistoryEmpty")), 1);
        return panel;
    }
    QVBoxLayout *list = nullptr;
    col->addWidget(cardList(list), 1);
    const QColor green(0xFF10B981);
    for (const QueryHistory &h : history) {
        auto *card = new PanelCard(QStringLiteral("cqHistoryCard"), h.success ? green : c.error);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(10, 7, 8, 7);
        inner->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(5);
        top->addWidget(Kit::iconLabel(h.success ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                                      h.success ? green : c.error, 13));
        auto *duration = Kit::label(QString::number(h.durationMs) + QStringLiteral("ms"), c.onSurfaceVariant, Kit::pt(8));
        duration->setObjectName(QStringLiteral("cqHistoryDuration"));
        top->addWidget(duration, 1);
        if (h.rowsAffected > 0) {
            auto *rows = Kit::label(trCount_(h.rowsAffected, "cq_rows"), c.onSurfaceVariant, Kit::pt(8));
            rows->setObjectName(QStringLiteral("cqHistoryRows"));
            top->addWidget(rows);
        }
        inner->addLayout(top);
        inner->addWidget(clippedLines(h.query, 3, AppTheme::monospaceFont(10), c.onSurface));
        auto *bottom = new QHBoxLayout;
        auto *age = Kit::label(formatDateTime(h.executedAt), c.onSurfaceVariant, Kit::pt(7.5));
        age->setObjectName(QStringLiteral("cqHistoryAge"));
        bottom->addWidget(age, 1);
        const QString query = h.query;
        auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("cq_copied"), 13);
        copy->setObjectName(QStringLiteral("cqHistoryCopy"));
        connect(copy, &QPushButton::clicked, this, [this, query] {
            QApplication::clipboard()->setText(query);
            showSnackBar(tr_("cq_copied"), false);
        });
        bottom->addWidget(copy);
        inner->addLayout(bottom);
        card->onTap = [this, query] { loadIntoEditor(query); };
        list->addWidget(card);
    }
    list->addStretch(1);
    return panel;
}

// --- bookmarks ---

void CustomQueryScreen::showBookmarkSheet() {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(900, 4000), 0.55, 24);
    sheet->setObjectName(QStringLiteral("cqBookmarkSheet"));
    auto *layout = sheet->bodyLayout();
    layout->addWidget(new SheetHandle(sheet, 0.30, 0.90), 0, Qt::AlignHCenter);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 1);
    QPointer<OverlayPanel> guard(sheet);
    auto rebuild = [this, col, guard] {
        const auto &colors = AppTheme::colors();
        Kit::clearLayout(col);
        const QList<QueryBookmark> bookmarks = stores<BookmarkProvider>().bookmarks();
        auto *count = Kit::badge(QString::number(bookmarks.size()), colors.primary, Kit::pt(8), 700);
        count->setObjectName(QStringLiteral("cqBookmarkCount"));
        col->addWidget(panelHeader(QStringLiteral("bookmarks"), tr_("cq_bookmarks"), count));
        if (bookmarks.isEmpty()) {
            col->addWidget(emptyNote(tr_("cq_no_bookmark"), QStringLiteral("cqBookmarkEmpty")), 1);
            return;
        }
        QVBoxLayout *list = nullptr;
        col->addWidget(cardList(list), 1);
        list->setSpacing(8);
        for (const QueryBookmark &b : bookmarks) {
            auto *card = new PanelCard(QStringLiteral("cqBookmarkCard"), colors.primary);
            card->setProperty("bookmarkId", b.id);
            auto *inner = new QVBoxLayout(card);
            inner->setContentsMargins(12, 8, 10, 8);
            inner->setSpacing(3);
            auto *title = new ElidedLabel(b.title);
            Kit::applyStyle(title, colors.onSurface, Kit::pt(10), 600);
            inner->addWidget(title);
            inner->addWidget(clippedLines(b.sql, 2, AppTheme::monospaceFont(11), colors.onSurfaceVariant));
            const QString sql = b.sql, id = b.id;
            card->onTap = [this, sql, guard] {
                loadIntoEditor(sql);
                if (guard) guard->close();
            };
            card->removeText = tr_("cq_delete");
            card->onRemove = [id] { (void)stores<BookmarkProvider>().remove(id); };
            list->addWidget(card);
        }
        list->addStretch(1);
    };
    rebuild();
    connect(&stores<BookmarkProvider>(), &Store::changed, content, rebuild);
    Q_UNUSED(c);
    sheet->open();
}

void CustomQueryScreen::saveBookmark() {
    const QString sql = m_tabs[m_active].document->toPlainText().trimmed();
    if (sql.isEmpty()) {
        showSnackBar(tr_("cq_query_empty"), true);
        return;
    }
    QPointer<CustomQueryScreen> self(this);
    SqlEditorDialogs::askBookmarkName(this).then(this, [self, sql](const std::optional<QString> &typed) {
        if (!typed || !self) return;
        QString name = typed->trimmed();
        if (name.isEmpty()) {
            const QLocale locale(stores<LocaleProvider>().isEnglish() ? QLocale::English : QLocale::Indonesian);
            name = tr_("cq_query_label") + u' ' + locale.toString(QTime::currentTime(), QLocale::ShortFormat);
        }
        (void)stores<BookmarkProvider>().add(name, sql);
        self->showSnackBar(tr_("cq_bookmark_saved"), false);
    });
}

bool CustomQueryScreen::saveTabQuery(int index) {
    if (!m_onSaveQuery) {
        showSnackBar(kNotSaved, true);
        return false;
    }
    Tab &t = m_tabs[index];
    const QString sql = t.document->toPlainText();
    const QString name = tabQueryName(index);
    const QString database = m_core->chosenDatabase().value_or(m_database.value_or(QString()));
    if (!m_onSaveQuery(name, sql.trimmed(), database)) {
        showSnackBar(kNotSaved, true);
        return false;
    }
    t.savedText = sql;
    t.savedName = name;
    return true;
}

QFuture<void> CustomQueryScreen::saveCurrentQuery() {
    if (!m_onSaveQuery || m_tabs.isEmpty()) return async::ready();
    const QString sql = m_tabs[m_active].document->toPlainText().trimmed();
    if (sql.isEmpty()) return async::ready();
    const QString title = m_tabs[m_active].title;
    const QString defaultName = title == QLatin1String("Tab 1") ? QStringLiteral("My Query") : title;
    QPointer<CustomQueryScreen> self(this);
    const QString tabId = m_tabs[m_active].id;
    const QString typedText = m_tabs[m_active].document->toPlainText();
    return async::ended(SqlEditorDialogs::askQueryName(this, defaultName, sql)
                            .then(this, [self, sql, tabId, typedText](const std::optional<QString> &typed) {
                                if (!typed || !self || self->m_disposed) return;
                                const QString name = typed->trimmed();
                                if (name.isEmpty()) return;
                                const QString database =
                                    self->m_core->chosenDatabase().value_or(self->m_database.value_or(QString()));
                                if (!self->m_onSaveQuery(name, sql, database)) {
                                    self->showSnackBar(kNotSaved, true);
                                    return;
                                }
                                for (Tab &t : self->m_tabs)
                                    if (t.id == tabId) {
                                        t.savedText = typedText;
                                        t.savedName = name;
                                    }
                                FloatingMessage::show(self, QStringLiteral("✓  ") + tr_("cq_query_label") +
                                                                QStringLiteral(" \"") + name + QStringLiteral("\" ") +
                                                                tr_("cq_saved_suffix"),
                                                      2000, QColor(0xFF10B981));
                            }));
}
