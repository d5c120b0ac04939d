#include "presentation/screens/query_builder/query_builder_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/query_builder/cond_value_field.h"
#include "presentation/screens/query_builder/query_builder_canvas.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/modal_overlay.h"

namespace {

// The builder as a page over the whole window; it ends only through the screen.
class QueryBuilderPage : public ModalOverlay {
public:
    QueryBuilderPage(QWidget *host, QueryBuilderScreen *screen) : ModalOverlay(host) {
        setObjectName(QStringLiteral("queryBuilderPage"));
        setDismissible(false);
        setEnterConfirms(false);
        setPanel(screen);
    }

protected:
    QRect panelGeometry(const QRect &area) const override { return area; }
};

// A palette entry: dragging starts as soon as the pointer moves on it; the entry stays at 40 %
// while a chip with the name follows the pointer by its top-left corner.
class PaletteDragFilter : public QObject {
public:
    PaletteDragFilter(QWidget *entry, QString table) : QObject(entry), m_entry(entry), m_table(std::move(table)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease) m_pressed = false;
        if (event->type() != QEvent::MouseMove || !m_pressed) return false;
        m_pressed = false;
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(QueryBuilderCanvas::kTableMime), m_table.toUtf8());
        mime->setText(m_table);
        auto *drag = new QDrag(m_entry);
        drag->setMimeData(mime);
        drag->setPixmap(chip());
        drag->setHotSpot(QPoint(0, 0));
        auto *fade = new QGraphicsOpacityEffect(m_entry);
        fade->setOpacity(0.4);
        m_entry->setGraphicsEffect(fade);
        QPointer<QWidget> entry(m_entry);
        drag->exec(Qt::CopyAction);
        if (entry) entry->setGraphicsEffect(nullptr);
        return true;
    }

private:
    QPixmap chip() const {
        const auto &c = AppTheme::colors();
        QFont f = Kit::labelFont(Kit::pt(9), QFont::DemiBold);
        const QFontMetrics fm(f);
        const QSize size(fm.horizontalAdvance(m_table) + 20, fm.height() + 10);
        const qreal dpr = m_entry->devicePixelRatioF();
        QPixmap pm(size * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
        p.setPen(c.onPrimary);
        p.setFont(f);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, m_table);
        return pm;
    }

    QWidget *m_entry;
    QString m_table;
    bool m_pressed = false;
};


} // namespace

QFuture<std::optional<QString>> QueryBuilderScreen::open(QWidget *host, std::shared_ptr<BaseSession> session,
                                                         const QString &database, const QString &engine,
                                                         const QString &initialSql) {
    auto promise = async::startedPromise<std::optional<QString>>();
    auto *screen = new QueryBuilderScreen(std::move(session), database, engine, initialSql);
    auto *page = new QueryBuilderPage(host, screen);
    auto settle = [promise](const std::optional<QString> &result) {
        if (promise->future().isFinished()) return;
        promise->addResult(result);
        promise->finish();
    };
    connect(screen, &QueryBuilderScreen::finished, page, [page, settle](const std::optional<QString> &result) {
        settle(result);
        page->close();
    });
    connect(page, &ModalOverlay::closed, page, [settle] { settle(std::nullopt); });
    // The page goes with the screen that opened it (a tab closed under it).
    connect(host, &QObject::destroyed, page, &QWidget::close);
    page->open();
    return promise->future();
}

QueryBuilderScreen::QueryBuilderScreen(std::shared_ptr<BaseSession> session, QString database, QString engine,
                                       QString initialSql, QWidget *parent)
    : QueryBuilderScreen(QueryBuilderSource{std::move(session), std::move(engine), std::move(database), {}, {}},
                         std::move(initialSql), parent) {}

QueryBuilderScreen::QueryBuilderScreen(QueryBuilderSource source, QString initialSql, QWidget *parent)
    : QWidget(parent), m_engine(source.engine), m_initialSql(std::move(initialSql)) {
    setObjectName(QStringLiteral("queryBuilderScreen"));
    setAutoFillBackground(true);
    m_state = std::make_unique<_QueryBuilderScreenState>(
        std::move(source), _QueryBuilderScreenState::Hooks{[this] { rebuild(); },
                                                           [this](const QString &m) { FloatingMessage::show(this, m, 3000); }});
    build();
    // initState: the table list and the reading of the initial text run side by side.
    (void)m_state->_loadTables();
    if (!m_initialSql.trimmed().isEmpty()) (void)m_state->_hydrateFromSql(m_initialSql);
    rebuild();
}

QueryBuilderScreen::~QueryBuilderScreen() = default;

void QueryBuilderScreen::build() {
    const auto &c = AppTheme::colors();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.surface);
    setPalette(pal);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildAppBar());
    col->addWidget(Kit::divider(this));
    auto *upper = new QHBoxLayout;
    upper->setSpacing(0);
    upper->addWidget(_buildPalette());
    m_canvas = new QueryBuilderCanvas(this, this);
    upper->addWidget(m_canvas, 1);
    upper->addWidget(_buildClausePanel());
    col->addLayout(upper, 1);
    col->addWidget(_buildPreview());
}

QWidget *QueryBuilderScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("qbAppBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(8);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurface, QStringLiteral("Tutup"), 20, bar);
    close->setObjectName(QStringLiteral("qbClose"));
    connect(close, &QPushButton::clicked, this, &QueryBuilderScreen::requestClose);
    row->addWidget(close);
    row->addWidget(Kit::iconLabel(QStringLiteral("account_tree"), c.primary, 20, bar));
    auto *title = Kit::label(QStringLiteral("Visual Query Builder"), c.onSurface, Kit::pt(12), QFont::DemiBold, bar);
    title->setObjectName(QStringLiteral("qbTitle"));
    row->addWidget(title);
    auto *chip = new QLabel(m_state->database(), bar);
    chip->setObjectName(QStringLiteral("qbDatabaseChip"));
    chip->setFont(AppTheme::monospaceFont(9));
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 8px; }")
                            .arg(AppTheme::css(c.onSecondaryContainer), AppTheme::css(c.secondaryContainer)));
    row->addWidget(chip);
    row->addStretch(1);
    m_clear = Kit::textButton(QStringLiteral("Clear"), bar);
    Kit::setButtonIcon(m_clear, QStringLiteral("clear_all"), c.primary);
    m_clear->setObjectName(QStringLiteral("qbClear"));
    connect(m_clear, &QPushButton::clicked, this, &QueryBuilderScreen::_clearAll);
    row->addWidget(m_clear);
    m_copy = Kit::outlinedButton(c.primary, QStringLiteral("content_copy"), QStringLiteral("Copy SQL"), bar);
    m_copy->setObjectName(QStringLiteral("qbCopy"));
    connect(m_copy, &QPushButton::clicked, this, &QueryBuilderScreen::_copySql);
    row->addWidget(m_copy);
    m_insert = Kit::filledButton(c.primary, QStringLiteral("download"), QStringLiteral("Insert to Editor"), bar);
    m_insert->setObjectName(QStringLiteral("qbInsert"));
    connect(m_insert, &QPushButton::clicked, this, &QueryBuilderScreen::_insertToEditor);
    row->addWidget(m_insert);
    return bar;
}

QWidget *QueryBuilderScreen::_buildPalette() {
    const auto &c = AppTheme::colors();
    auto *palette = new QWidget(this);
    palette->setObjectName(QStringLiteral("qbPalette"));
    palette->setFixedWidth(kPaletteWidth);
    palette->setAttribute(Qt::WA_StyledBackground);
    palette->setStyleSheet(QStringLiteral("QWidget#qbPalette { background: %1; border-right: 1px solid %2; }")
                               .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    auto *col = new QVBoxLayout(palette);
    col->setContentsMargins(10, 10, 10, 6);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), c.primary, 16, palette));
    head->addWidget(Kit::label(QStringLiteral("TABLES"), c.onSurfaceVariant, Kit::pt(8.5), QFont::Bold, palette));
    head->addStretch(1);
    m_tableCount = Kit::label(QStringLiteral("0"), c.onSurfaceVariant, Kit::pt(8.5), QFont::DemiBold, palette);
    m_tableCount->setObjectName(QStringLiteral("qbTableCount"));
    head->addWidget(m_tableCount);
    col->addLayout(head);
    m_search = new QLineEdit(palette);
    m_search->setObjectName(QStringLiteral("qbSearch"));
    m_search->setPlaceholderText(QStringLiteral("Cari tabel…"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state->_search = text;
        refreshPalette();
    });
    col->addWidget(m_search);
    auto *scroll = new QScrollArea(palette);
    scroll->setObjectName(QStringLiteral("qbTableList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paletteBody = new QWidget;
    m_paletteBody->setObjectName(QStringLiteral("qbPaletteBody"));
    m_paletteBody->setStyleSheet(QStringLiteral("QWidget#qbPaletteBody { background: transparent; }"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *rows = new QVBoxLayout(m_paletteBody);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    scroll->setWidget(m_paletteBody);
    col->addWidget(scroll, 1);
    return palette;
}

void QueryBuilderScreen::refreshPalette() {
    const auto &c = AppTheme::colors();
    QStringList shown;
    for (const QString &t : m_state->_tables)
        if (t.toLower().contains(m_state->_search.toLower())) shown << t;
    m_tableCount->setText(QString::number(shown.size()));
    auto *rows = static_cast<QVBoxLayout *>(m_paletteBody->layout());
    Kit::clearLayout(rows, Kit::ClearMode::Detach);
    if (m_state->_loadingTables) {
        auto *spinner = new BusySpinner(20, c.primary, m_paletteBody);
        spinner->setObjectName(QStringLiteral("qbTablesSpinner"));
        rows->addSpacing(16);
        rows->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (shown.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("Tidak ada tabel"), c.onSurfaceVariant, Kit::pt(9), QFont::Normal, m_paletteBody);
        none->setObjectName(QStringLiteral("qbNoTables"));
        none->setAlignment(Qt::AlignCenter);
        rows->addSpacing(16);
        rows->addWidget(none);
    } else {
        for (const QString &t : shown) {
            auto *entry = new QWidget(m_paletteBody);
            entry->setObjectName(QStringLiteral("qbTable:") + t);
            entry->setCursor(Qt::OpenHandCursor);
            auto *line = new QHBoxLayout(entry);
            line->setContentsMargins(4, 2, 0, 2);
            line->setSpacing(6);
            line->addWidget(Kit::iconLabel(QStringLiteral("grid_on"), c.onSurfaceVariant, 14, entry));
            auto *name = new ElidedLabel(t, entry);
            name->setFont(Kit::labelFont(Kit::pt(9)));
            Kit::setTextColor(name, c.onSurface);
            line->addWidget(name, 1);
            auto *add = Kit::iconButton(QStringLiteral("add_circle_outline"), c.primary, QString(), 16, entry);
            add->setObjectName(QStringLiteral("qbAddTable"));
            connect(add, &QPushButton::clicked, this, [this, t] { (void)m_state->_addTable(t); });
            line->addWidget(add);
            entry->installEventFilter(new PaletteDragFilter(entry, t));
            rows->addWidget(entry);
        }
    }
    rows->addStretch(1);
}

QWidget *QueryBuilderScreen::_buildPreview() {
    // The code panel stays dark in both themes.
    const QColor background(0x1E, 0x1E, 0x1E), text(0xD4, 0xD4, 0xD4);
    auto *preview = new QWidget(this);
    preview->setObjectName(QStringLiteral("qbPreview"));
    preview->setFixedHeight(kPreviewHeight);
    preview->setAttribute(Qt::WA_StyledBackground);
    preview->setStyleSheet(QStringLiteral("QWidget#qbPreview { background: %1; }").arg(AppTheme::css(background)));
    auto *col = new QVBoxLayout(preview);
    col->setContentsMargins(12, 6, 12, 6);
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(Kit::iconLabel(QStringLiteral("code"), QColor(0x9C, 0xDC, 0xFE), 15, preview));
    head->addWidget(Kit::label(QStringLiteral("LIVE SQL PREVIEW"), text, Kit::pt(8.5), QFont::Bold, preview));
    head->addStretch(1);
    auto *engine = Kit::label(m_engine, QColor(0x85, 0x85, 0x85), Kit::pt(8.5), QFont::Normal, preview);
    engine->setObjectName(QStringLiteral("qbPreviewEngine"));
    head->addWidget(engine);
    col->addLayout(head);
    auto *scroll = new QScrollArea(preview);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }").arg(AppTheme::css(background)));
    m_previewSql = new QLabel;
    m_previewSql->setObjectName(QStringLiteral("qbPreviewSql"));
    m_previewSql->setFont(AppTheme::monospaceFont(9.5));
    m_previewSql->setTextFormat(Qt::PlainText);
    m_previewSql->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_previewSql->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_previewSql->setWordWrap(true);
    m_previewSql->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }").arg(AppTheme::css(text), AppTheme::css(background)));
    scroll->setWidget(m_previewSql);
    col->addWidget(scroll, 1);
    return preview;
}

void QueryBuilderScreen::refreshPreview() { m_previewSql->setText(m_state->_generateSql()); }

void QueryBuilderScreen::refreshActions() {
    const bool any = !m_state->_nodes.isEmpty();
    for (QPushButton *b : {m_clear, m_copy, m_insert}) b->setEnabled(any);
}

void QueryBuilderScreen::rebuild() {
    refreshActions();
    refreshPalette();
    m_canvas->rebuildNodes();
    refreshPanel();
    refreshPreview();
}

void QueryBuilderScreen::dropTable(const QString &table, const QPointF &windowPoint) {
    const bool measurable = m_canvas->width() > 0 && m_canvas->height() > 0;
    const QPointF at = measurable ? QPointF(m_canvas->mapFrom(window(), windowPoint.toPoint())) : QPointF(60, 60);
    (void)m_state->_addTable(table, at);
}

void QueryBuilderScreen::setColumnSelected(const QString &nodeId, const QString &column, bool selected) {
    if (_ColumnDef *c = m_state->_findCol(nodeId, column)) {
        c->selected = selected;
        rebuild();
    }
}

void QueryBuilderScreen::toggleColumn(const QString &nodeId, const QString &column) {
    if (const _ColumnDef *c = m_state->_findCol(nodeId, column)) setColumnSelected(nodeId, column, !c->selected);
}

void QueryBuilderScreen::chooseAggregate(const QString &nodeId, const QString &column, _Agg agg) {
    _ColumnDef *c = m_state->_findCol(nodeId, column);
    if (!c) return;
    c->agg = agg;
    if (agg != _Agg::none) c->selected = true;
    rebuild();
}

QFuture<void> QueryBuilderScreen::_editAlias(const QString &nodeId, const QString &column) {
    const _ColumnDef *current = m_state->_findCol(nodeId, column);
    if (!current) return async::ready();
    const auto &c = AppTheme::colors();
    // The alias dialog: the answer is the trimmed text on "Simpan" or Enter, nothing otherwise.
    auto *card = new CardDialog(this, 360, QStringLiteral("qbAliasDialog"));
    card->setTitle(QStringLiteral("label"), QStringLiteral("Alias kolom \"") + column + u'"', c.primary);
    auto *field = new QLineEdit(current->alias.value_or(QString()));
    field->setObjectName(QStringLiteral("qbAliasField"));
    field->setPlaceholderText(QStringLiteral("mis. total_orders"));
    card->content()->addWidget(field);
    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("qbAliasCancel"));
    auto *save = Kit::filledButton(c.primary, QString(), QStringLiteral("Simpan"));
    save->setObjectName(QStringLiteral("qbAliasSave"));
    card->actions()->addStretch(1);
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(save);
    auto promise = async::startedPromise<void>();
    QPointer<QueryBuilderScreen> self(this);
    connect(cancel, &QPushButton::clicked, card, &CardDialog::close);
    connect(save, &QPushButton::clicked, card, [self, card, field, nodeId, column] {
        const QString answer = field->text().trimmed();
        if (self)
            if (_ColumnDef *col = self->m_state->_findCol(nodeId, column)) {
                col->alias = answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
                self->rebuild();
            }
        card->close();
    });
    connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
    connect(card, &ModalOverlay::closed, card, [promise] {
        promise->finish();
    });
    card->open();
    field->setFocus();
    return promise->future();
}

void QueryBuilderScreen::_copySql() {
    QApplication::clipboard()->setText(m_state->_generateSql());
    FloatingMessage::show(this, QStringLiteral("SQL disalin ke clipboard"), 1000);
}

void QueryBuilderScreen::_insertToEditor() { finish(m_state->_generateSql()); }

void QueryBuilderScreen::_clearAll() {
    auto &s = *m_state;
    s._nodes.clear();
    s._joins.clear();
    s._where.clear();
    s._having.clear();
    s._orders.clear();
    s._groupBy.clear();
    s._distinct = false;
    s._limitCtrl.text.clear();
    rebuild();
}

void QueryBuilderScreen::finish(const std::optional<QString> &result) {
    if (m_finished) return;
    m_finished = true;
    Q_EMIT finished(result);
}

bool QueryBuilderScreen::hasUnsavedChanges() const { return !m_finished && !m_state->_nodes.isEmpty(); }

QString QueryBuilderScreen::unsavedSummary() const {
    return tr_("qb_unsaved_summary") + u' ' + trCount_(m_state->_nodes.size(), "qb_tables");
}

QFuture<bool> QueryBuilderScreen::saveUnsavedChanges() {
    _insertToEditor();
    return async::ready(true);
}

void QueryBuilderScreen::discardUnsavedChanges() { finish(std::nullopt); }

void QueryBuilderScreen::requestClose() {
    if (!hasUnsavedChanges()) {
        finish(std::nullopt);
        return;
    }
    Unsaved::Question q;
    q.title = tr_("qb_unsaved_title");
    q.message = tr_("qb_unsaved_message");
    q.saveLabel = tr_("qb_insert_label");
    QPointer<QueryBuilderScreen> self(this);
    Unsaved::settle(this, {QPointer<QWidget>(this)}, q).then(this, [self](bool go) {
        if (self && go) self->finish(std::nullopt);
    });
}

void QueryBuilderScreen::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}
