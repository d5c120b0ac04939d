#include "presentation/screens/sql_notebook/sql_notebook_screen.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/sql_notebook/sql_notebook_store.h"
#include "presentation/screens/sql_notebook/cell_view.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {



} // namespace

// --- _NameDialog ---

_NameDialog::_NameDialog(QWidget *host, const QString &name) : CardDialog(host, 400, QStringLiteral("notebookNameDialog")) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("save"), QStringLiteral("Save Notebook"));
    content()->addWidget(Kit::label(QStringLiteral("Notebook name"), c.onSurfaceVariant, 12, QFont::DemiBold));
    m_field = new QLineEdit(name);
    m_field->setObjectName(QStringLiteral("notebookNameField"));
    content()->addWidget(m_field);
    auto *cancel = Kit::textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *save = Kit::filledButton(c.primary, QString(), QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("dialogConfirm"));
    actions()->addWidget(cancel);
    actions()->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    auto submit = [this] {
        Q_EMIT answered(m_field->text());
        close();
    };
    connect(save, &QPushButton::clicked, this, submit);
    connect(m_field, &QLineEdit::returnPressed, this, submit);
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
}

QFuture<std::optional<QString>> _NameDialog::ask(QWidget *host, const QString &name) {
    auto promise = async::startedPromise<std::optional<QString>>();
    auto *dialog = new _NameDialog(host, name);
    connect(dialog, &_NameDialog::answered, dialog, [promise](const std::optional<QString> &text) { async::settleOnce(promise, text); });
    dialog->open();
    dialog->field()->setFocus();
    dialog->field()->selectAll();
    return promise->future();
}

// --- _OpenNotebookSheet ---

_OpenNotebookSheet::_OpenNotebookSheet(QWidget *host, QList<SqlNotebook> notebooks, Remove remove)
    : OverlayPanel(host, Placement::bottomSheet, QSize(900, 4000), 0.55, 24), m_notebooks(std::move(notebooks)),
      m_remove(std::move(remove)) {
    setObjectName(QStringLiteral("notebookOpenSheet"));
    const auto &c = AppTheme::colors();
    bodyLayout()->addWidget(new SheetHandle(this, 0.30, 0.90), 0, Qt::AlignHCenter);
    auto *heading = Kit::label(QStringLiteral("Saved Notebooks"), c.onSurface, 17, QFont::Bold);
    heading->setObjectName(QStringLiteral("notebookSheetTitle"));
    heading->setContentsMargins(16, 4, 16, 8);
    bodyLayout()->addWidget(heading);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *host2 = new QWidget;
    host2->setObjectName(QStringLiteral("notebookSheetList"));
    host2->setStyleSheet(QStringLiteral("QWidget#notebookSheetList { background: transparent; }"));
    m_list = new QVBoxLayout(host2);
    m_list->setContentsMargins(8, 0, 8, 8);
    m_list->setSpacing(0);
    scroll->setWidget(host2);
    bodyLayout()->addWidget(scroll, 1);
    rebuild();
}

void _OpenNotebookSheet::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list);
    if (m_notebooks.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("No saved notebooks yet."), c.onSurfaceVariant, 14, QFont::Normal);
        none->setObjectName(QStringLiteral("notebookSheetEmpty"));
        none->setAlignment(Qt::AlignCenter);
        m_list->addSpacing(24);
        m_list->addWidget(none);
        m_list->addStretch(1);
        return;
    }
    for (int i = 0; i < m_notebooks.size(); ++i) {
        const SqlNotebook nb = m_notebooks[i];
        if (i > 0) m_list->addWidget(Kit::divider(nullptr, QColor(), Qt::Horizontal, 44));
        auto *row = new Kit::TapRow([this, nb] { Q_EMIT chosen(nb); }, nullptr);
        row->setObjectName(QStringLiteral("notebookRow:") + nb.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 4, 8);
        line->setSpacing(12);
        line->addWidget(Kit::iconLabel(QStringLiteral("menu_book"), c.primary, 22, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(nb.name, row);
        Kit::applyStyle(name, c.onSurface, 14, QFont::DemiBold);
        name->setObjectName(QStringLiteral("notebookRowName"));
        texts->addWidget(name);
        auto *sub = Kit::label(QString::number(nb.cells.size()) + QStringLiteral(" cell · ") + nb.database, c.onSurfaceVariant, 12,
                               QFont::Normal, row);
        sub->setObjectName(QStringLiteral("notebookRowInfo"));
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        auto *remove = Kit::iconButton(QStringLiteral("delete"), c.error, QStringLiteral("Delete"), 20, row);
        remove->setObjectName(QStringLiteral("notebookRowDelete"));
        connect(remove, &QPushButton::clicked, this, [this, id = nb.id] {
            if (!m_remove) return;
            const QFuture<void> done = m_remove(id);
            async::ended(done).then(this, [this, id] {
                m_notebooks.removeIf([&](const SqlNotebook &n) { return n.id == id; });
                rebuild();
            });
        });
        line->addWidget(remove);
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}

QFuture<std::optional<SqlNotebook>> _OpenNotebookSheet::ask(QWidget *host, QList<SqlNotebook> notebooks, Remove remove) {
    auto promise = async::startedPromise<std::optional<SqlNotebook>>();
    auto *sheet = new _OpenNotebookSheet(host, std::move(notebooks), std::move(remove));
    connect(sheet, &_OpenNotebookSheet::chosen, sheet, [sheet, promise](const SqlNotebook &nb) {
        async::settleOnce(promise, std::optional<SqlNotebook>(nb));
        sheet->close();
    });
    connect(sheet, &ModalOverlay::closed, sheet, [promise] { async::settleOnce(promise, std::optional<SqlNotebook>()); });
    sheet->open();
    return promise->future();
}

// --- the screen ---

SqlNotebookScreen::SqlNotebookScreen(std::shared_ptr<BaseSession> session, QString database, QString engine, QString connectionId,
                                     QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_engine(std::move(engine)),
      m_connectionId(std::move(connectionId)),
      m_notebook(std::make_shared<SqlNotebook>(SqlNotebook::blank(m_connectionId, m_database, m_engine))) {
    setObjectName(QStringLiteral("sqlNotebookScreen"));
    setAutoFillBackground(true);
    markSaved();
    build();
    rebuild();
}

SqlNotebookScreen::~SqlNotebookScreen() = default;

Json SqlNotebookScreen::storedForm(const SqlNotebook &notebook) {
    Json j = notebook.toJson();
    j.erase("updatedAt"); // a save stamps it; the work itself is the rest
    return j;
}

void SqlNotebookScreen::markSaved() { m_savedForm = storedForm(*m_notebook); }

void SqlNotebookScreen::build() {
    const auto &c = AppTheme::colors();
    m_builtDark = c.dark;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.surface);
    setPalette(pal);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildAppBar());
    col->addWidget(Kit::divider(this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("notebookScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_listHost = new QWidget;
    m_listHost->setObjectName(QStringLiteral("notebookCells"));
    m_listHost->setStyleSheet(QStringLiteral("QWidget#notebookCells { background: transparent; }"));
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(16, 12, 16, 12);
    m_list->setSpacing(12);
    m_scroll->setWidget(m_listHost);
    col->addWidget(m_scroll, 1);
    m_empty = _emptyState();
    col->addWidget(m_empty, 1);

    m_fab = Kit::filledButton(c.primary, QStringLiteral("add"), QStringLiteral("Add cell"), this);
    m_fab->setObjectName(QStringLiteral("notebookAddCell"));
    m_fab->setFixedHeight(44);
    connect(m_fab, &QPushButton::clicked, this, [this] { _addCellBelow(int(m_notebook->cells.size()) - 1, NotebookCellType::sql); });
    m_fab->raise();
}

QPushButton *SqlNotebookScreen::_appbarBtn(const QString &icon, const QString &label, std::function<void()> op,
                                           const QString &name) {
    const auto &c = AppTheme::colors();
    auto *b = Kit::textButton(label, this);
    Kit::setButtonIcon(b, icon, c.primary);
    b->setObjectName(name);
    b->setEnabled(bool(op));
    if (op) connect(b, &QPushButton::clicked, this, [op] { op(); });
    return b;
}

QWidget *SqlNotebookScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("notebookAppBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QStringLiteral("Back"), 22, bar);
    back->setObjectName(QStringLiteral("notebookBack"));
    connect(back, &QPushButton::clicked, this, &SqlNotebookScreen::requestBack);
    row->addWidget(back);
    row->addWidget(Kit::iconLabel(QStringLiteral("menu_book"), c.primary, 22, bar));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new ElidedLabel(m_notebook->name, bar);
    Kit::applyStyle(title, c.onSurface, 16, QFont::Bold);
    title->setObjectName(QStringLiteral("notebookTitle"));
    m_title = title;
    titles->addWidget(title);
    auto *sub = Kit::label(m_engine + QStringLiteral(" · ") + m_database, c.onSurfaceVariant, 12, QFont::Normal, bar);
    sub->setObjectName(QStringLiteral("notebookSubtitle"));
    titles->addWidget(sub);
    row->addLayout(titles, 1);
    m_runAll = _appbarBtn(QStringLiteral("playlist_play"), QStringLiteral("Run all"), [this] { (void)_runAll(); },
                          QStringLiteral("notebookRunAll"));
    row->addWidget(m_runAll);
    row->addWidget(_appbarBtn(QStringLiteral("folder_open"), QStringLiteral("Open"), [this] { (void)_openNotebook(); },
                              QStringLiteral("notebookOpen")));
    row->addWidget(_appbarBtn(QStringLiteral("note_add"), QStringLiteral("New"), [this] { _newNotebook(); },
                              QStringLiteral("notebookNew")));
    row->addWidget(_appbarBtn(QStringLiteral("save"), QStringLiteral("Save"), [this] { (void)_saveNotebook(); },
                              QStringLiteral("notebookSave")));
    return bar;
}

QWidget *SqlNotebookScreen::_emptyState() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("notebookEmpty"));
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    col->addWidget(Kit::iconLabel(QStringLiteral("menu_book"), AppTheme::withAlpha(c.onSurfaceVariant, 0.5), 64, w), 0,
                   Qt::AlignHCenter);
    auto *text = Kit::label(QStringLiteral("Notebook is empty"), c.onSurfaceVariant, 15, QFont::Normal, w);
    text->setObjectName(QStringLiteral("notebookEmptyText"));
    col->addWidget(text, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    auto *add = Kit::filledButton(c.primary, QStringLiteral("add"), QStringLiteral("Add cell"), w);
    add->setObjectName(QStringLiteral("notebookEmptyAdd"));
    connect(add, &QPushButton::clicked, this, [this] { _addCellBelow(int(m_notebook->cells.size()) - 1, NotebookCellType::sql); });
    col->addWidget(add, 0, Qt::AlignHCenter);
    col->addStretch(2);
    return w;
}

void SqlNotebookScreen::rebuild() {
    m_title->setText(m_notebook->name);
    Kit::setButtonIcon(m_runAll, m_runningAll ? QStringLiteral("hourglass_empty") : QStringLiteral("playlist_play"),
                       AppTheme::colors().primary);
    m_runAll->setEnabled(!m_runningAll);

    const QList<NotebookCell> &cells = m_notebook->cells;
    const bool empty = cells.isEmpty();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);

    while (QLayoutItem *item = m_list->takeAt(0)) delete item; // the views stay; spacers go
    QHash<QString, QPointer<_CellView>> shown;
    for (int i = 0; i < cells.size(); ++i) {
        const NotebookCell &cell = cells[i];
        QPointer<_CellView> view = m_views.value(cell.id);
        if (!view) {
            const QString id = cell.id;
            _CellView::Ops ops;
            ops.textChanged = [this, id](const QString &text) {
                const int at = positionOf(id);
                if (at >= 0) m_notebook->cells[at].source = text;
            };
            ops.run = [this, id] { (void)_runCell(id); };
            ops.stop = [this, id] { _stopCell(id); };
            ops.remove = [this, id] { _deleteCell(id); };
            ops.moveUp = [this, id] { _moveCell(positionOf(id), -1); };
            ops.moveDown = [this, id] { _moveCell(positionOf(id), +1); };
            ops.switchType = [this, id] { _toggleType(id); };
            ops.addBelow = [this, id](NotebookCellType type) { _addCellBelow(positionOf(id), type); };
            view = new _CellView(cell, std::move(ops), m_listHost);
        }
        view->refresh(cell, i, int(cells.size()), m_running.contains(cell.id));
        m_list->addWidget(view);
        view->show();
        shown.insert(cell.id, view);
    }
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it)
        if (it.value() && !shown.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
        }
    m_views = shown;
    m_list->addSpacing(72); // room for the floating button
    m_list->addStretch(1);
    placeFloatingButton();
}

_CellView *SqlNotebookScreen::cellView(const QString &cellId) const { return m_views.value(cellId); }

int SqlNotebookScreen::positionOf(const QString &cellId) const {
    for (int i = 0; i < m_notebook->cells.size(); ++i)
        if (m_notebook->cells[i].id == cellId) return i;
    return -1;
}

void SqlNotebookScreen::_addCellBelow(int position, NotebookCellType type) {
    NotebookCell cell = type == NotebookCellType::markdown ? NotebookCell::markdown() : NotebookCell::sql();
    const int at = qBound(0, position + 1, int(m_notebook->cells.size()));
    m_notebook->cells.insert(at, std::move(cell));
    rebuild();
}

void SqlNotebookScreen::_toggleType(const QString &cellId) {
    const int at = positionOf(cellId);
    if (at < 0) return;
    NotebookCell &cell = m_notebook->cells[at];
    cell.type = cell.type == NotebookCellType::sql ? NotebookCellType::markdown : NotebookCellType::sql;
    cell.lastResult.reset();
    rebuild();
}

void SqlNotebookScreen::_moveCell(int position, int step) {
    const int target = position + step;
    if (position < 0 || position >= m_notebook->cells.size() || target < 0 || target >= m_notebook->cells.size()) return;
    m_notebook->cells.move(position, target);
    rebuild();
}

void SqlNotebookScreen::_deleteCell(const QString &cellId) {
    m_notebook->cells.removeIf([&](const NotebookCell &c) { return c.id == cellId; });
    m_running.remove(cellId);
    m_tickets.remove(cellId);
    rebuild();
}

QFuture<void> SqlNotebookScreen::_runCell(const QString &cellId) {
    const int at = positionOf(cellId);
    if (at < 0 || !m_session) return async::ready();
    const QString sql = m_notebook->cells[at].source.trimmed();
    if (sql.isEmpty()) return async::ready();
    m_running.insert(cellId);
    rebuild();

    auto done = async::startedPromise<void>();
    std::shared_ptr<SqlNotebook> started = m_notebook;
    auto land = [this, started, cellId, done](NotebookCellResult result) {
        for (NotebookCell &c : started->cells)
            if (c.id == cellId) c.lastResult = std::move(result);
        if (started == m_notebook) {
            m_running.remove(cellId);
            m_tickets.remove(cellId);
            rebuild();
        }
        done->finish();
    };
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    const BaseSession::CappedCall capped = m_session->startCapped(sql, kKeptRows);
    const QFuture<BaseSession::CappedRows> call = capped.rows;
    m_tickets.insert(cellId, capped.ticket);
    // Ends also when the call is cancelled (the session went), so "Run all" never hangs.
    async::ended(call).then(this, [call, timer, land, done] {
        const qint64 elapsed = timer->elapsed();
        try {
            QFuture<BaseSession::CappedRows>(call).waitForFinished(); // rethrows the session's failure
            if (call.isCanceled()) throw AppException(tr_("nb_cancelled"));
            BaseSession::CappedRows rows = call.result();
            land(notebookResult(std::move(rows.rows), rows.total, elapsed));
        } catch (const std::exception &e) {
            land(NotebookCellResult::failure(displayMessage(e), elapsed));
        }
    });
    return done->future();
}

void SqlNotebookScreen::_stopCell(const QString &cellId) {
    const auto it = m_tickets.constFind(cellId);
    if (it == m_tickets.constEnd() || !m_session) return;
    (void)m_session->cancelStatement(*it);
}

QFuture<void> SqlNotebookScreen::_runAll() {
    if (m_runningAll) return async::ready();
    m_runningAll = true;
    rebuild();
    QStringList ids;
    for (const NotebookCell &c : m_notebook->cells) ids << c.id;
    auto done = async::startedPromise<void>();
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, ids, done, step](int index) {
        for (int i = index; i < ids.size(); ++i) {
            const int at = positionOf(ids[i]);
            if (at < 0) continue; // removed meanwhile, or another notebook is shown
            const NotebookCell &cell = m_notebook->cells[at];
            if (cell.type != NotebookCellType::sql || cell.source.trimmed().isEmpty()) continue;
            const QFuture<void> run = _runCell(ids[i]);
            async::ended(run).then(this, [step, i] { (*step)(i + 1); });
            return;
        }
        m_runningAll = false;
        rebuild();
        done->finish();
        *step = nullptr; // the walk holds itself until here
    };
    (*step)(0);
    return done->future();
}

QFuture<std::optional<QString>> SqlNotebookScreen::_promptName(const QString &current) { return _NameDialog::ask(this, current); }

QFuture<bool> SqlNotebookScreen::_saveNotebook() {
    auto done = async::startedPromise<bool>();
    std::shared_ptr<SqlNotebook> target = m_notebook;
    _promptName(m_notebook->name).then(this, [this, target, done](const std::optional<QString> &text) {
        const QString name = text ? text->trimmed() : QString();
        if (name.isEmpty()) {
            async::settleOnce(done, false);
            return;
        }
        target->name = name;
        QFuture<void> saved = SqlNotebookStore::save(*target);
        async::ended(saved).then(this, [this, saved, target, name, done]() mutable {
            bool ok = !saved.isCanceled();
            try {
                if (ok) saved.waitForFinished(); // rethrows a failed write
            } catch (const std::exception &e) {
                ok = false;
                FloatingMessage::show(this, displayMessage(e), 4000, AppTheme::colors().error);
            }
            if (ok && target == m_notebook) {
                markSaved();
                rebuild();
                FloatingMessage::show(this, QStringLiteral("Notebook \"") + name + QStringLiteral("\" saved"), 2500);
            }
            async::settleOnce(done, ok);
        });
    });
    return done->future();
}

void SqlNotebookScreen::replaceNotebook(SqlNotebook notebook) {
    m_notebook = std::make_shared<SqlNotebook>(std::move(notebook));
    m_running.clear();
    m_tickets.clear();
    // Every cell of the new notebook gets a fresh view.
    for (const QPointer<_CellView> &view : std::as_const(m_views))
        if (view) {
            view->hide();
            view->deleteLater();
        }
    m_views.clear();
    markSaved();
    rebuild();
}

void SqlNotebookScreen::_newNotebook() { replaceNotebook(SqlNotebook::blank(m_connectionId, m_database, m_engine)); }

QFuture<void> SqlNotebookScreen::_openNotebook() {
    auto done = async::startedPromise<void>();
    SqlNotebookStore::loadForDatabase(m_connectionId, m_database).then(this, [this, done](const QList<SqlNotebook> &list) {
        _OpenNotebookSheet::ask(this, list, [](const QString &id) { return SqlNotebookStore::delete_(id); })
            .then(this, [this, done](const std::optional<SqlNotebook> &chosen) {
                if (chosen) replaceNotebook(*chosen);
                done->finish();
            });
    });
    return done->future();
}

void SqlNotebookScreen::requestBack() {
    QPointer<SqlNotebookScreen> self(this);
    Unsaved::leaveAsking(this, [self] {
        if (self) Q_EMIT self->backRequested();
    });
}

bool SqlNotebookScreen::hasUnsavedChanges() const { return storedForm(*m_notebook) != m_savedForm; }

QString SqlNotebookScreen::unsavedSummary() const { return tr_("nb_unsaved_summary") + QLatin1Char(' ') + m_notebook->name; }

QFuture<bool> SqlNotebookScreen::saveUnsavedChanges() { return _saveNotebook(); }

void SqlNotebookScreen::discardUnsavedChanges() { markSaved(); }

void SqlNotebookScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void SqlNotebookScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_builtDark)) return;
    // The views are drawn from the theme when made: make them again, keeping nothing else.
    delete layout();
    for (QObject *child : children())
        if (auto *w = qobject_cast<QWidget *>(child)) w->deleteLater();
    m_views.clear();
    build();
    rebuild();
}

void SqlNotebookScreen::placeFloatingButton() {
    if (!m_fab) return;
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 20);
    m_fab->raise();
}
