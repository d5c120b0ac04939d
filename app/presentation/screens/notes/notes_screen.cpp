#include "presentation/screens/notes/notes_screen.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

// The event loop's timers, for a screen that is given none.
class ScreenQtTimers final : public PoolTimerSource {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const Handle h = ++m_next;
        auto *t = new QTimer;
        t->setSingleShot(true);
        m_live.insert(h, t);
        QObject::connect(t, &QTimer::timeout, t, [this, h, fire = std::move(fire)] {
            if (QTimer *done = m_live.take(h)) done->deleteLater();
            fire();
        });
        t->start(int(delay.count()));
        return h;
    }
    void cancel(Handle handle) override {
        if (QTimer *t = m_live.take(handle)) {
            t->stop();
            t->deleteLater();
        }
    }
    ~ScreenQtTimers() override {
        for (QTimer *t : std::as_const(m_live)) delete t;
    }

private:
    Handle m_next = 0;
    QHash<Handle, QTimer *> m_live;
};

QString draggedPageId(const QMimeData *mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(NotesScreen::kDragMime))) return {};
    return QString::fromUtf8(mime->data(QString::fromLatin1(NotesScreen::kDragMime)));
}

QToolButton *smallIconButton(const QString &icon, const QColor &color, int size, const QString &tooltip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setIcon(MaterialIcons::icon(icon, color, size));
    b->setIconSize(QSize(size, size));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    if (!tooltip.isEmpty()) b->setToolTip(tooltip);
    return b;
}

// A row of the page tree (or of the favourites): tap selects, a secondary click opens the page
// menu, a long press starts the drag; rows of the pages section take drops.
class TreeRow : public QWidget {
public:
    TreeRow(NotesScreen *screen, const Note &page, bool dragSource, bool dropTarget, bool selected, QWidget *parent)
        : QWidget(parent), m_screen(screen), m_id(page.id), m_dragSource(dragSource), m_selected(selected) {
        setAcceptDrops(dropTarget);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
    }
    std::function<void()> onTap, onMenu;
    std::function<void(const QString &)> onDrop;
    std::function<void()> onLongPress;
    std::shared_ptr<PoolTimerSource> timers;
    bool dropHover() const { return m_dropHover; }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 1, -4, -1);
        if (m_dropHover) {
            p.setPen(QPen(cs.primary, 1.5));
            p.setBrush(AppTheme::withOpacity(cs.primary, 0.14));
            p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        } else if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(cs.primary, 0.12));
            p.drawRoundedRect(r, 6, 6);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(cs.onSurface, 0.05));
            p.drawRoundedRect(r, 6, 6);
        }
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::RightButton) {
            if (onMenu) onMenu();
            return;
        }
        if (e->button() != Qt::LeftButton) return;
        m_pressed = true;
        m_longFired = false;
        if (m_dragSource && timers) {
            QPointer<TreeRow> self(this);
            m_longPress = timers->schedule(std::chrono::milliseconds(500), [self] {
                if (!self || !self->m_pressed) return;
                self->m_longPress.reset();
                self->m_longFired = true;
                if (self->onLongPress) self->onLongPress();
            });
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton || !m_pressed) return;
        m_pressed = false;
        cancelLongPress();
        if (!m_longFired && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        const QString id = draggedPageId(e->mimeData());
        if (id.isEmpty() || id == m_id) return e->ignore();
        e->acceptProposedAction();
        m_dropHover = true;
        update();
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        const QString id = draggedPageId(e->mimeData());
        if (id.isEmpty() || id == m_id) return e->ignore();
        e->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override {
        m_dropHover = false;
        update();
    }
    void dropEvent(QDropEvent *e) override {
        m_dropHover = false;
        update();
        const QString id = draggedPageId(e->mimeData());
        if (id.isEmpty() || id == m_id) return e->ignore();
        e->acceptProposedAction();
        if (onDrop) onDrop(id);
    }

private:
    void cancelLongPress() {
        if (m_longPress && timers) timers->cancel(*m_longPress);
        m_longPress.reset();
    }
    NotesScreen *m_screen;
    QString m_id;
    bool m_dragSource;
    bool m_selected;
    bool m_pressed = false;
    bool m_longFired = false;
    bool m_dropHover = false;
    std::optional<PoolTimerSource::Handle> m_longPress;
};

// A thin drop target between rows: 4 pixels idle (14 for the last), 12 with an accent line
// while a drag hovers.
class DropGap : public QWidget {
public:
    DropGap(bool isLast, QWidget *parent) : QWidget(parent), m_last(isLast) {
        setAcceptDrops(true);
        setFixedHeight(idle());
    }
    std::function<void(const QString &)> onDrop;
    bool hovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_hover) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::colors().primary);
        p.drawRoundedRect(QRectF(8, (height() - 2.5) / 2.0, width() - 16, 2.5), 1.25, 1.25);
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (draggedPageId(e->mimeData()).isEmpty()) return e->ignore();
        e->acceptProposedAction();
        setHover(true);
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        if (draggedPageId(e->mimeData()).isEmpty()) return e->ignore();
        e->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { setHover(false); }
    void dropEvent(QDropEvent *e) override {
        setHover(false);
        const QString id = draggedPageId(e->mimeData());
        if (id.isEmpty()) return e->ignore();
        e->acceptProposedAction();
        if (onDrop) onDrop(id);
    }

private:
    int idle() const { return m_last ? 14 : 4; }
    void setHover(bool on) {
        m_hover = on;
        setFixedHeight(on ? 12 : idle());
        update();
    }
    bool m_last;
    bool m_hover = false;
};

// The search results: painted rows, only those in view, so a search over thousands of pages
// builds no widget per page.
class PageResultsView : public QWidget {
public:
    static constexpr int kRowHeight = 52;
    PageResultsView(QList<Note> pages, std::optional<QString> selected, std::function<QString(const NoteTime &)> date,
                    QWidget *parent)
        : QWidget(parent), m_pages(std::move(pages)), m_selected(std::move(selected)), m_date(std::move(date)) {
        setObjectName(QStringLiteral("searchResults"));
        setFixedHeight(int(m_pages.size()) * kRowHeight + 8);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void(const QString &)> onTap, onMenu;
    const QList<Note> &pages() const { return m_pages; }

protected:
    void paintEvent(QPaintEvent *e) override {
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int first = std::max(0, (e->rect().top() - 4) / kRowHeight);
        const int last = std::min(int(m_pages.size()) - 1, (e->rect().bottom() - 4) / kRowHeight);
        QFont titleFont = Kit::bodyFont(13, QFont::Medium);
        QFont small = Kit::bodyFont(11);
        const QFontMetrics tm(titleFont), sm(small);
        for (int i = first; i <= last; ++i) {
            const Note &n = m_pages[i];
            const QRect row(4, 4 + i * kRowHeight, width() - 8, kRowHeight - 2);
            const bool sel = m_selected && *m_selected == n.id;
            if (sel) {
                p.setPen(Qt::NoPen);
                p.setBrush(AppTheme::withOpacity(cs.primary, 0.12));
                p.drawRoundedRect(row, 6, 6);
            }
            QFont iconFont = font();
            iconFont.setPixelSize(16);
            p.setFont(iconFont);
            p.setPen(cs.onSurface);
            p.drawText(QRect(row.left() + 8, row.top(), 22, row.height()), Qt::AlignVCenter | Qt::AlignLeft, n.icon);
            const QString date = m_date(n.updatedAt);
            const int dateW = sm.horizontalAdvance(date) + 4;
            const int textLeft = row.left() + 34;
            const int textW = row.width() - 34 - dateW - 12;
            const QString preview = n.preview();
            titleFont.setWeight(sel ? QFont::Bold : QFont::Medium);
            p.setFont(titleFont);
            p.setPen(sel ? cs.primary : cs.onSurface);
            const int titleY = preview.isEmpty() ? row.top() + (row.height() - tm.height()) / 2 : row.top() + 8;
            p.drawText(QRect(textLeft, titleY, textW, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       tm.elidedText(pageTitleOf(n), Qt::ElideRight, textW));
            p.setFont(small);
            p.setPen(cs.secondaryText);
            if (!preview.isEmpty())
                p.drawText(QRect(textLeft, titleY + tm.height() + 2, textW, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                           sm.elidedText(QString(preview).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, textW));
            p.drawText(QRect(row.right() - dateW - 6, row.top(), dateW, row.height()), Qt::AlignRight | Qt::AlignVCenter, date);
        }
    }
    void mousePressEvent(QMouseEvent *e) override {
        const int i = (int(e->position().y()) - 4) / kRowHeight;
        if (i < 0 || i >= m_pages.size()) return;
        if (e->button() == Qt::RightButton) {
            if (onMenu) onMenu(m_pages[i].id);
        } else if (e->button() == Qt::LeftButton && onTap) {
            onTap(m_pages[i].id);
        }
    }

private:
    QList<Note> m_pages;
    std::optional<QString> m_selected;
    std::function<QString(const NoteTime &)> m_date;
};

// The drawer's backdrop: a tap closes the drawer.
class DrawerLayer : public QWidget {
public:
    explicit DrawerLayer(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("notesDrawer")); }
    std::function<void()> onBackdrop;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }
    void mousePressEvent(QMouseEvent *) override {
        if (onBackdrop) onBackdrop();
    }
};

} // namespace

QString pageTitleOf(const Note &n) { return n.title.isEmpty() ? QStringLiteral("Untitled") : n.title; }

// ---------------------------------------------------------------------------------------------

NotesScreen::NotesScreen(NotesProvider &provider, bool showBack, std::shared_ptr<PoolTimerSource> timers, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_showBack(showBack),
      m_timers(timers ? std::move(timers) : std::make_shared<ScreenQtTimers>()),
      m_clock([] { return QDateTime::currentDateTime(); }), m_runDrag([](QDrag *d) { d->exec(Qt::MoveAction); }) {
    setObjectName(QStringLiteral("notesScreen"));
    m_dark = AppTheme::isDark();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebarBox = new QWidget(this);
    m_sidebarBox->setObjectName(QStringLiteral("sidebarBox"));
    m_sidebarBox->setFixedWidth(260);
    auto *boxLayout = new QVBoxLayout(m_sidebarBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_sidebarBox);
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("sidebarDivider"));
    m_divider->setFixedWidth(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(m_divider);
    m_editorArea = new QWidget(this);
    m_editorArea->setObjectName(QStringLiteral("editorArea"));
    m_editorLayout = new QVBoxLayout(m_editorArea);
    m_editorLayout->setContentsMargins(0, 0, 0, 0);
    m_editorLayout->setSpacing(0);
    row->addWidget(m_editorArea, 1);

    // The sidebar: header, notice banner, search, body, footer.
    m_sidebar = new QWidget;
    m_sidebar->setObjectName(QStringLiteral("notesSidebar"));
    m_sidebar->setAttribute(Qt::WA_StyledBackground);
    auto *sv = new QVBoxLayout(m_sidebar);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);
    m_header = new QWidget(m_sidebar);
    m_header->setObjectName(QStringLiteral("sidebarHeader"));
    m_header->setFixedHeight(48);
    new QHBoxLayout(m_header);
    sv->addWidget(m_header);
    m_banner = new QLabel(m_sidebar);
    m_banner->setObjectName(QStringLiteral("notesBanner"));
    m_banner->setWordWrap(true);
    m_banner->hide();
    sv->addWidget(m_banner);
    auto *searchBox = new QWidget(m_sidebar);
    auto *sh = new QHBoxLayout(searchBox);
    sh->setContentsMargins(10, 4, 10, 6);
    _searchCtrl = new QLineEdit(searchBox);
    _searchCtrl->setObjectName(QStringLiteral("notesSearch"));
    _searchCtrl->setPlaceholderText(tr_("notes_search_pages"));
    _searchCtrl->setClearButtonEnabled(false);
    _searchCtrl->addAction(MaterialIcons::icon(QStringLiteral("search"), AppTheme::colors().secondaryText, 16),
                           QLineEdit::LeadingPosition);
    sh->addWidget(_searchCtrl);
    m_clearSearch = smallIconButton(QStringLiteral("close"), AppTheme::colors().secondaryText, 16, QString(), searchBox);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->hide();
    sh->addWidget(m_clearSearch);
    sv->addWidget(searchBox);
    connect(_searchCtrl, &QLineEdit::textChanged, this, [this](const QString &t) {
        _query = t; // as typed: no trim, no delay
        build();
    });
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { _searchCtrl->clear(); });
    m_body = new QScrollArea(m_sidebar);
    m_body->setObjectName(QStringLiteral("sidebarBody"));
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_body->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_body->verticalScrollBar()->maximum() - 2 * m_body->viewport()->height()) _buildMoreRows();
    });
    sv->addWidget(m_body, 1);
    sv->addWidget(_buildSidebarFooter());

    m_drawer = new DrawerLayer(this);
    static_cast<DrawerLayer *>(m_drawer)->onBackdrop = [this] { closeDrawer(); };
    m_drawer->hide();
    m_drawerPanel = new QWidget(m_drawer);
    m_drawerPanel->setObjectName(QStringLiteral("drawerPanel"));
    m_drawerPanel->setAttribute(Qt::WA_StyledBackground);
    auto *dl = new QVBoxLayout(m_drawerPanel);
    dl->setContentsMargins(0, 0, 0, 0);

    m_collapse = new QVariantAnimation(this);
    m_collapse->setDuration(200);
    m_collapse->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_collapse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_sidebarBox->setFixedWidth(v.toInt());
    });
    connect(m_collapse, &QVariantAnimation::finished, this, [this] {
        if (_sidebarCollapsed && !isNarrow()) build();
    });

    // The first build waits for the first resize event (sent before the screen first shows):
    // built at the default size, a wide screen would build its narrow form and then all again.
    connect(&m_provider, &Store::changed, this, [this] {
        if (m_builtNarrow) build();
    });
}

NotesScreen::~NotesScreen() {
    // The editor's final commit runs while the store is still here.
    delete m_editor;
    m_editor = nullptr;
    if (m_sidebar && !m_sidebar->parent()) delete m_sidebar;
}

bool NotesScreen::isDrawerOpen() const { return m_drawer && m_drawer->isVisible(); }

QWidget *NotesScreen::part(const QString &objectName) const { return findChild<QWidget *>(objectName); }

QStringList NotesScreen::resultTitles() const {
    QStringList out;
    if (auto *v = m_bodyContent ? m_bodyContent->findChild<QWidget *>(QStringLiteral("searchResults")) : nullptr)
        for (const Note &n : static_cast<PageResultsView *>(v)->pages()) out << pageTitleOf(n);
    return out;
}

QString NotesScreen::_formatDate(const NoteTime &time, const QDateTime &now) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(time.msecsSinceEpoch());
    const qint64 secs = at.secsTo(now);
    const qint64 d = secs / 86400;
    if (d == 0) {
        const qint64 h = secs / 3600;
        if (h < 1) return tr_("notes_just_now");
        return QString::number(h) + tr_("notes_hours_suffix");
    }
    if (d == 1) return tr_("notes_yesterday");
    if (d >= 2 && d <= 6) return QString::number(d) + tr_("notes_days_suffix");
    return QStringLiteral("%1/%2").arg(at.date().day()).arg(at.date().month());
}

// ---------------------------------------------------------------------------------------------
// Build

void NotesScreen::build() {
    if (m_building) return;
    m_building = true;
    const QList<Note> pages = m_provider.notes();
    const bool narrow = isNarrow();
    QList<Note> listed = pages;
    if (!_query.isEmpty()) {
        listed.clear();
        const QString q = _query.trimmed().toLower();
        QHash<QString, SearchText> fresh;
        for (const Note &n : pages) {
            // Each page's lower-cased text is kept while the page is unchanged, so a keystroke
            // searches without lower-casing every page again; the test is matchesQuery's.
            SearchText text = m_searchText.value(n.id);
            if (text.updatedAt != n.updatedAt || text.blocks != n.blocks.size() || text.title != n.title || text.text.isNull()) {
                text.updatedAt = n.updatedAt;
                text.blocks = n.blocks.size();
                text.title = n.title;
                text.text = n.title.toLower();
                for (const NoteBlock &b : n.blocks) {
                    text.text += QChar(0) + b.content.toLower();
                    if (b.data) text.text += QChar(0) + b.data->toLower();
                }
            }
            if (q.isEmpty() || text.text.contains(q)) listed << n;
            fresh.insert(n.id, std::move(text));
        }
        m_searchText = std::move(fresh);
    }
    auto live = [&](const QString &id) {
        return std::any_of(pages.begin(), pages.end(), [&](const Note &n) { return n.id == id; });
    };
    if (_selectedId && !live(*_selectedId)) _selectedId = pages.isEmpty() ? std::nullopt : std::optional(pages.first().id);
    if (!narrow && !_selectedId && !pages.isEmpty()) _selectedId = pages.first().id;
    std::optional<Note> selected;
    if (_selectedId)
        for (const Note &n : pages)
            if (n.id == *_selectedId) selected = n;

    placeSidebar();
    const bool sidebarShown = narrow || !_sidebarCollapsed || m_collapse->state() == QAbstractAnimation::Running;
    if (sidebarShown) {
        _buildSidebarHeader();
        if (!_updateTreeRowsInPlace()) _buildSidebarBody(listed);
    }
    const auto &cs = AppTheme::colors();
    const std::optional<QString> &notice = m_provider.loadNotice() ? m_provider.loadNotice() : m_provider.saveError();
    m_banner->setVisible(notice.has_value());
    if (notice) {
        m_banner->setText(*notice);
        m_banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 8px 12px; font-size: 12px; }")
                                    .arg(AppTheme::css(AppTheme::withOpacity(cs.error, 0.12)), AppTheme::css(cs.error)));
    }
    m_clearSearch->setVisible(!_query.isEmpty());
    // A new sheet polishes every row again: set only when the colours changed.
    const QString sidebarSheet = QStringLiteral("#notesSidebar { background: %1; }").arg(AppTheme::css(cs.surface));
    if (m_sidebar->styleSheet() != sidebarSheet) m_sidebar->setStyleSheet(sidebarSheet);
    const QString dividerSheet = QStringLiteral("background: %1;").arg(AppTheme::css(cs.outlineVariant));
    if (m_divider->styleSheet() != dividerSheet) m_divider->setStyleSheet(dividerSheet);
    _buildEditorArea(selected);
    m_building = false;
    Q_EMIT rebuilt();
}

void NotesScreen::placeSidebar() {
    const bool narrow = isNarrow();
    if (m_builtNarrow != narrow) {
        m_builtNarrow = narrow;
        if (narrow) {
            m_drawerPanel->layout()->addWidget(m_sidebar);
            m_sidebarBox->hide();
            m_divider->hide();
        } else {
            m_sidebarBox->layout()->addWidget(m_sidebar);
            m_drawer->hide();
        }
        m_sidebar->show();
    }
    if (!narrow) {
        const bool running = m_collapse->state() == QAbstractAnimation::Running;
        m_sidebarBox->setVisible(!_sidebarCollapsed || running);
        m_divider->setVisible(!_sidebarCollapsed);
        if (!running) m_sidebarBox->setFixedWidth(_sidebarCollapsed ? 0 : 260);
    }
    if (isDrawerOpen()) {
        m_drawer->setGeometry(rect());
        const int w = std::clamp(int(width() * 0.85), 260, 340);
        m_drawerPanel->setGeometry(0, 0, w, height());
        m_drawer->raise();
    }
}

void NotesScreen::_buildSidebarHeader() {
    const auto &cs = AppTheme::colors();
    auto *h = static_cast<QHBoxLayout *>(m_header->layout());
    Kit::clearLayout(h);
    h->setContentsMargins(6, 0, 8, 0);
    h->setSpacing(4);
    const bool narrow = isNarrow();
    if (narrow) {
        auto *close = smallIconButton(QStringLiteral("close"), cs.onSurface, 20, QString(), m_header);
        close->setObjectName(QStringLiteral("drawerClose"));
        connect(close, &QToolButton::clicked, this, [this] { closeDrawer(); });
        h->addWidget(close);
    } else if (m_showBack) {
        auto *back = smallIconButton(QStringLiteral("arrow_back"), cs.onSurface, 20, QString(), m_header);
        back->setObjectName(QStringLiteral("notesBack"));
        connect(back, &QToolButton::clicked, this, &NotesScreen::backRequested);
        h->addWidget(back);
    }
    QLabel *title = Kit::label(QStringLiteral("Notes"), cs.onSurface, 16, QFont::Bold, m_header);
    title->setContentsMargins(6, 0, 0, 0);
    h->addWidget(title);
    QLabel *pill = Kit::label(QString::number(m_provider.notes().size()), cs.primary, 11, QFont::DemiBold, m_header);
    pill->setObjectName(QStringLiteral("pageCount"));
    pill->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 7px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(cs.primary, 0.12))));
    pill->setFixedHeight(18);
    h->addWidget(pill, 0, Qt::AlignVCenter);
    h->addStretch(1);
    const int trashed = int(m_provider.trash().size());
    if (trashed > 0) {
        auto *trash = smallIconButton(QStringLiteral("delete_outline"), cs.secondaryText, 19, tr_("notes_trash"), m_header);
        trash->setObjectName(QStringLiteral("trashButton"));
        trash->setFixedSize(32, 32);
        auto *badge = new QLabel(QString::number(trashed), trash);
        badge->setObjectName(QStringLiteral("trashBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 7px; font-size: 9px; "
                                            "font-weight: 700; padding: 0 3px; }")
                                 .arg(AppTheme::css(cs.error)));
        badge->adjustSize();
        badge->setMinimumWidth(14);
        badge->setFixedHeight(14);
        badge->move(32 - badge->width(), 0);
        connect(trash, &QToolButton::clicked, this, [this] { _showTrashSheet(); });
        h->addWidget(trash);
    }
    if (!narrow) {
        auto *collapse = smallIconButton(QStringLiteral("keyboard_double_arrow_left"), cs.secondaryText, 19, QString(), m_header);
        collapse->setObjectName(QStringLiteral("collapseSidebar"));
        connect(collapse, &QToolButton::clicked, this, [this] { setSidebarCollapsed(!_sidebarCollapsed); });
        h->addWidget(collapse);
    }
}

bool NotesScreen::_updateTreeRowsInPlace() {
    const QList<Note> pages = m_provider.notes();
    const auto &cs = AppTheme::colors();
    QString head = QStringLiteral("%1|%2|%3|%4|%5|").arg(_query, _selectedId.value_or(QString())).arg(int(_favoritesExpanded))
                       .arg(cs.primary.rgba()).arg(cs.onSurface.rgba());
    QStringList open(_expanded.begin(), _expanded.end());
    open.sort();
    head += open.join(QLatin1Char(','));
    // Each page's place is looked up, not written out as text and sorted: a save in a store of
    // thousands of pages checks the shape without a string per page.
    const auto placeOf = [](const Note &n) { return TreePlace{n.parentId, n.sortOrder, n.favorite}; };
    bool same = _query.isEmpty() && m_bodyContent && head == m_treeHead && pages.size() == m_treePlaces.size();
    for (qsizetype i = 0; same && i < pages.size(); ++i) {
        const auto known = m_treePlaces.constFind(pages[i].id);
        same = known != m_treePlaces.cend() && *known == placeOf(pages[i]);
    }
    if (!same) {
        m_treeHead = _query.isEmpty() ? head : QString();
        m_treePlaces.clear();
        if (_query.isEmpty())
            for (const Note &n : pages) m_treePlaces.insert(n.id, placeOf(n));
        return false;
    }
    for (const Note &n : pages) {
        const QPair<QString, QString> look{pageTitleOf(n), n.icon};
        auto known = m_rowLook.find(n.id);
        if (known == m_rowLook.end() || *known == look) continue;
        *known = look;
        for (const QPointer<QWidget> &row : m_rowsOf.value(n.id)) {
            if (!row) continue;
            if (auto *title = row->findChild<ElidedLabel *>(QStringLiteral("rowTitle"))) title->setFullText(look.first);
            if (auto *icon = row->findChild<QLabel *>(QStringLiteral("rowIcon"))) icon->setText(look.second);
        }
    }
    if (!m_pendingRows.isEmpty()) {
        // Rows not made yet take the pages as they are now.
        QHash<QString, qsizetype> where;
        for (qsizetype i = 0; i < pages.size(); ++i) where.insert(pages[i].id, i);
        for (PendingRow &row : m_pendingRows)
            if (const auto at = where.constFind(row.page.id); at != where.cend()) row.page = pages[*at];
    }
    return true;
}

void NotesScreen::_buildSidebarBody(const QList<Note> &listed) {
    const int scroll = m_body->verticalScrollBar()->value();
    m_rowLook.clear();
    m_rowsOf.clear();
    m_pendingRows.clear();
    m_lastGap.clear();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sidebarContent"));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(4, 2, 4, 8);
    v->setSpacing(0);
    if (!_query.isEmpty()) {
        if (listed.isEmpty()) {
            v->addWidget(_buildSidebarEmpty());
        } else {
            auto *results = new PageResultsView(
                listed, _selectedId, [this](const NoteTime &t) { return _formatDate(t, m_clock()); }, content);
            results->onTap = [this](const QString &id) {
                _selectedId = id;
                if (isNarrow()) closeDrawer();
                build();
            };
            results->onMenu = [this](const QString &id) { _showPageContextMenu(id); };
            v->addWidget(results);
        }
    } else {
        _buildWorkspaceTree(v);
    }
    v->addStretch(1);
    QWidget *old = m_body->takeWidget();
    m_body->setWidget(content);
    m_bodyContent = content;
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_body->verticalScrollBar()->setValue(scroll);
}

QWidget *NotesScreen::_buildSidebarFooter() {
    const auto &cs = AppTheme::colors();
    auto *footer = new QWidget(m_sidebar);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(10, 6, 10, 10);
    h->setSpacing(6);
    QPushButton *add = Kit::outlinedButton(cs.primary, QStringLiteral("add"), tr_("notes_new_page"), footer);
    add->setObjectName(QStringLiteral("newPage"));
    connect(add, &QPushButton::clicked, this, [this] {
        _createNewPage();
        if (isNarrow()) closeDrawer();
    });
    h->addWidget(add, 1);
    h->addWidget(_buildTemplateMenuButton(footer));
    return footer;
}

QToolButton *NotesScreen::_buildTemplateMenuButton(QWidget *parent) {
    const auto &cs = AppTheme::colors();
    auto *button = smallIconButton(QStringLiteral("arrow_drop_down"), cs.primary, 20, QStringLiteral("Create from template"), parent);
    button->setObjectName(QStringLiteral("templateMenu"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("templateMenuList"));
    const struct {
        const char *emoji, *label, *key;
    } entries[] = {{"📝", "Meeting Notes", "notulen"},
                   {"☀️", "Daily Standup", "standup"},
                   {"📋", "PRD (Product Requirement)", "prd"},
                   {nullptr, nullptr, nullptr},
                   {"📄", "Blank", "blank"}};
    for (const auto &e : entries) {
        if (!e.key) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf8(e.emoji) + QStringLiteral("  ") + QString::fromUtf8(e.label));
        const QString key = QString::fromLatin1(e.key);
        a->setData(key);
        connect(a, &QAction::triggered, this, [this, key] {
            QPointer<NotesScreen> self(this);
            _createFromTemplate(key).then(this, [self] {
                if (self && self->isNarrow()) self->closeDrawer();
            });
        });
    }
    button->setMenu(menu);
    return button;
}

void NotesScreen::_buildWorkspaceTree(QVBoxLayout *into) {
    if (m_provider.notes().isEmpty()) {
        into->addWidget(_buildSidebarEmpty());
        return;
    }
    // One pass over the pages for the whole tree instead of a scan per row.
    m_childrenOf = m_provider.childrenByParent();
    const QList<Note> favorites = m_provider.favorites();
    if (!favorites.isEmpty()) {
        into->addWidget(_buildSectionHeader(tr_("notes_favorites"), _favoritesExpanded));
        if (_favoritesExpanded)
            for (const Note &n : favorites) into->addWidget(_buildTreeRow(n, 0, true));
        into->addSpacing(8);
    }
    into->addWidget(_buildSectionHeader(tr_("notes_pages"), std::nullopt));
    m_pendingRows.clear();
    _collectTreeRows(std::nullopt, 0);
    m_treeColumn = into;
    m_lastGap = _dropGap(std::nullopt, int(m_childrenOf.value(QString()).size()), true);
    into->addWidget(m_lastGap);
    _buildMoreRows();
}

// The tree's rows in their order: each page after its drop gap, its children after it when open.
void NotesScreen::_collectTreeRows(const std::optional<QString> &parentId, int depth) {
    const QList<Note> kids = m_childrenOf.value(parentId.value_or(QString()));
    for (int i = 0; i < kids.size(); ++i) {
        m_pendingRows.append({kids[i], parentId, i, depth});
        if (_expanded.contains(kids[i].id) && m_childrenOf.contains(kids[i].id)) _collectTreeRows(kids[i].id, depth + 1);
    }
}

void NotesScreen::_buildMoreRows() {
    // Rows for two heights of the screen at a time (a row and its gap take 34 pixels): a store
    // of thousands of pages opens at once, and the first screen is always full, so the list
    // can scroll to ask for more.
    constexpr int kRowPitch = 34;
    const int rowsAtOnce = std::max(30, 2 * height() / kRowPitch);
    if (m_pendingRows.isEmpty() || !m_treeColumn || !m_lastGap) return;
    int at = m_treeColumn->indexOf(m_lastGap);
    for (int n = 0; n < rowsAtOnce && !m_pendingRows.isEmpty(); ++n) {
        const PendingRow row = m_pendingRows.takeFirst();
        m_treeColumn->insertWidget(at++, _dropGap(row.parentId, row.index, false));
        m_treeColumn->insertWidget(at++, _buildTreeRow(row.page, row.depth, false));
    }
}

QWidget *NotesScreen::_buildSectionHeader(const QString &text, std::optional<bool> open) {
    const auto &cs = AppTheme::colors();
    auto *w = new QPushButton;
    w->setObjectName(open ? QStringLiteral("favoritesHeader") : QStringLiteral("pagesHeader"));
    w->setFlat(true);
    w->setEnabled(open.has_value());
    w->setFixedHeight(26);
    w->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(2);
    if (open) {
        QLabel *chev = Kit::iconLabel(*open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), cs.secondaryText, 14);
        chev->setObjectName(QStringLiteral("sectionChevron"));
        h->addWidget(chev);
        w->setCursor(Qt::PointingHandCursor);
        connect(w, &QPushButton::clicked, this, [this] { setFavoritesExpanded(!_favoritesExpanded); });
    }
    QLabel *l = Kit::label(text, cs.secondaryText, 10, QFont::Bold, w);
    h->addWidget(l);
    h->addStretch(1);
    for (QLabel *c : w->findChildren<QLabel *>()) c->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

QWidget *NotesScreen::_buildTreeRow(const Note &page, int depth, bool inFavorites) {
    const auto &cs = AppTheme::colors();
    const bool selected = _selectedId && *_selectedId == page.id;
    auto *row = new TreeRow(this, page, !inFavorites, !inFavorites, selected, nullptr);
    row->setObjectName((inFavorites ? QStringLiteral("favRow_") : QStringLiteral("treeRow_")) + page.id);
    row->timers = m_timers;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(14 * (inFavorites ? 0 : depth) + 4, 0, 6, 0);
    h->setSpacing(4);
    const QString id = page.id;
    m_rowsOf[id] << row;
    m_rowLook.insert(id, {pageTitleOf(page), page.icon});
    if (!inFavorites) {
        if (m_childrenOf.contains(id)) {
            auto *chev = smallIconButton(_expanded.contains(id) ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                         cs.secondaryText, 16, QString(), row);
            chev->setObjectName(QStringLiteral("chevron"));
            chev->setFixedSize(18, 18);
            connect(chev, &QToolButton::clicked, this, [this, id] { toggleExpanded(id); });
            h->addWidget(chev);
        } else {
            h->addSpacing(18);
        }
    }
    QLabel *icon = Kit::label(page.icon, cs.onSurface, 14, QFont::Normal, row);
    icon->setObjectName(QStringLiteral("rowIcon"));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(icon);
    auto *title = new ElidedLabel(pageTitleOf(page), row);
    title->setObjectName(QStringLiteral("rowTitle"));
    title->setFont(Kit::bodyFont(13, selected ? QFont::Bold : QFont::Normal));
    Kit::setTextColor(title, selected ? cs.primary : cs.onSurface);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(title, 1);
    if (inFavorites) {
        QLabel *star = Kit::iconLabel(QStringLiteral("star"), QColor(0xF5, 0x9E, 0x0B), 12, row);
        star->setObjectName(QStringLiteral("favStar"));
        star->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(star);
    }
    auto *plus = smallIconButton(QStringLiteral("add"), cs.secondaryText, 15, QString(), row);
    plus->setObjectName(QStringLiteral("rowAdd"));
    plus->setFixedSize(20, 20);
    connect(plus, &QToolButton::clicked, this, [this, id] { _addSubpage(id); });
    h->addWidget(plus);
    auto *more = smallIconButton(QStringLiteral("more_horiz"), cs.secondaryText, 15, QString(), row);
    more->setObjectName(QStringLiteral("rowMore"));
    more->setFixedSize(20, 20);
    connect(more, &QToolButton::clicked, this, [this, id] { _showPageContextMenu(id); });
    h->addWidget(more);
    row->onTap = [this, id] {
        _selectedId = id;
        if (isNarrow()) closeDrawer();
        build();
    };
    row->onMenu = [this, id] { _showPageContextMenu(id); };
    if (!inFavorites) {
        row->onDrop = [this, id](const QString &dragged) { _dropOnRow(dragged, id); };
        row->onLongPress = [this, id, row] { _startDrag(id, row); };
    }
    return row;
}

QWidget *NotesScreen::_dropGap(const std::optional<QString> &parentId, int index, bool isLast) {
    auto *gap = new DropGap(isLast, nullptr);
    gap->setObjectName(QStringLiteral("gap_%1_%2").arg(parentId.value_or(QStringLiteral("root"))).arg(index));
    gap->onDrop = [this, parentId, index](const QString &dragged) { _dropOnGap(dragged, parentId, index); };
    return gap;
}

QWidget *NotesScreen::_buildSidebarEmpty() {
    const auto &cs = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("sidebarEmpty"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 40, 0, 0);
    v->addWidget(Kit::iconLabel(QStringLiteral("description"), AppTheme::withOpacity(cs.secondaryText, 0.35), 40, w), 0,
                 Qt::AlignHCenter);
    QLabel *l = Kit::label(tr_("notes_no_pages"), cs.secondaryText, 13, QFont::Normal, w);
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    return w;
}

void NotesScreen::_startDrag(const QString &pageId, QWidget *row) {
    const std::optional<Note> page = m_provider.byId(pageId);
    if (!page || !row) return;
    auto *drag = new QDrag(row);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), pageId.toUtf8());
    drag->setMimeData(mime);
    // The chip: the page's icon and title.
    const auto &cs = AppTheme::colors();
    QLabel chip(page->icon + QStringLiteral("  ") + pageTitleOf(*page));
    chip.setFont(Kit::bodyFont(13, QFont::Medium));
    chip.setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 10px; }")
                           .arg(AppTheme::css(cs.surface), AppTheme::css(cs.onSurface), AppTheme::css(cs.primary)));
    chip.adjustSize();
    drag->setPixmap(chip.grab());
    auto *fx = new QGraphicsOpacityEffect(row);
    fx->setOpacity(0.4);
    row->setGraphicsEffect(fx);
    m_dragRow = row;
    m_runDrag(drag);
    if (m_dragRow) m_dragRow->setGraphicsEffect(nullptr);
    drag->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// Editor area

void NotesScreen::_buildEditorArea(const std::optional<Note> &page) {
    if (m_topbar) {
        m_topbar->hide();
        m_topbar->deleteLater();
        m_topbar = nullptr;
        m_breadcrumb = nullptr;
    }
    if (m_welcome) {
        m_welcome->hide();
        m_welcome->deleteLater();
        m_welcome = nullptr;
    }
    if (!page) {
        if (m_editor) {
            delete m_editor;
            m_editor = nullptr;
            m_editorPageId.clear();
        }
        m_welcome = _buildWelcomeArea();
        m_editorLayout->addWidget(m_welcome);
        return;
    }
    m_topbar = _buildEditorTopbar(*page);
    m_editorLayout->insertWidget(0, m_topbar);
    if (!m_editor || m_editorPageId != page->id) {
        // A fresh editor per page: the old one makes its final commit as it goes.
        delete m_editor;
        const QString id = page->id;
        QPointer<NotesScreen> self(this);
        m_editor = new BlockPageEditor(
            *page,
            [this, id](const QString &title, const QList<NoteBlock> &blocks, const QString &icon,
                       const std::optional<QString> &cover, bool coverSet) {
                return m_provider.updateBlocks(id, blocks, {title, icon, cover, coverSet});
            },
            [self](const QString &pageId) {
                if (self) self->_select(pageId);
            },
            &_renameSignal, &m_provider, m_timers, m_editorArea);
        m_editorPageId = id;
        m_editorLayout->addWidget(m_editor, 1);
        m_editor->show();
    }
}

QWidget *NotesScreen::_buildEditorTopbar(const Note &page) {
    const auto &cs = AppTheme::colors();
    auto *bar = new QWidget(m_editorArea);
    bar->setObjectName(QStringLiteral("editorTopbar"));
    bar->setFixedHeight(44);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#editorTopbar { border-bottom: 1px solid %1; }").arg(AppTheme::css(cs.outlineVariant)));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(4);
    const bool narrow = isNarrow();
    if (narrow) {
        auto *menu = smallIconButton(QStringLiteral("menu"), cs.onSurface, 20, tr_("notes_page_list"), bar);
        menu->setObjectName(QStringLiteral("openDrawer"));
        connect(menu, &QToolButton::clicked, this, [this] { openDrawer(); });
        h->addWidget(menu);
    } else if (_sidebarCollapsed) {
        auto *menu = smallIconButton(QStringLiteral("menu"), cs.onSurface, 20, QString(), bar);
        menu->setObjectName(QStringLiteral("expandSidebar"));
        connect(menu, &QToolButton::clicked, this, [this] { setSidebarCollapsed(false); });
        h->addWidget(menu);
    }
    m_breadcrumb = _buildBreadcrumb(page);
    h->addWidget(m_breadcrumb, 1);
    auto *more = smallIconButton(QStringLiteral("more_horiz"), cs.secondaryText, 20, QString(), bar);
    more->setObjectName(QStringLiteral("topbarMore"));
    const QString id = page.id;
    connect(more, &QToolButton::clicked, this, [this, id] { _showPageContextMenu(id); });
    h->addWidget(more);
    return bar;
}

QScrollArea *NotesScreen::_buildBreadcrumb(const Note &page) {
    const auto &cs = AppTheme::colors();
    const bool narrow = isNarrow();
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("breadcrumb"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    const int size = narrow ? 13 : 11;
    bool any = false;
    if (!narrow) {
        QLabel *root = Kit::label(QStringLiteral("Notes"), cs.secondaryText, size, QFont::Normal, row);
        root->setObjectName(QStringLiteral("crumbRoot"));
        h->addWidget(root);
        any = true;
    }
    const QList<Note> chain = m_provider.ancestry(page.id);
    for (int i = 0; i < chain.size(); ++i) {
        const Note &n = chain[i];
        const bool last = i == chain.size() - 1;
        if (any) h->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), cs.secondaryText, 14, row));
        any = true;
        auto *crumb = new QPushButton(row);
        crumb->setObjectName(QStringLiteral("crumb_") + n.id);
        crumb->setFlat(true);
        crumb->setEnabled(!last);
        crumb->setCursor(last ? Qt::ArrowCursor : Qt::PointingHandCursor);
        crumb->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px 4px; }"));
        auto *ch = new QHBoxLayout(crumb);
        ch->setContentsMargins(2, 0, 2, 0);
        ch->setSpacing(4);
        ch->addWidget(Kit::label(n.icon, cs.onSurface, size, QFont::Normal, crumb));
        auto *t = new ElidedLabel(pageTitleOf(n), crumb);
        t->setObjectName(QStringLiteral("crumbTitle"));
        t->setFont(Kit::bodyFont(size, last ? QFont::Bold : QFont::Normal));
        Kit::setTextColor(t, last ? cs.onSurface : cs.secondaryText);
        t->setMaximumWidth(180);
        t->setMinimumWidth(std::min(180, QFontMetrics(t->font()).horizontalAdvance(pageTitleOf(n)) + 2));
        ch->addWidget(t);
        for (QLabel *l : crumb->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        crumb->setMinimumSize(ch->sizeHint());
        if (!last) {
            const QString id = n.id;
            connect(crumb, &QPushButton::clicked, this, [this, id] { _select(id); });
        }
        h->addWidget(crumb);
    }
    h->addStretch(1);
    area->setWidget(row);
    // Starts at its end, so the current page is in view however deep it sits.
    QPointer<QScrollArea> guard(area);
    auto toEnd = [guard] {
        if (guard) guard->horizontalScrollBar()->setValue(guard->horizontalScrollBar()->maximum());
    };
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, area, [guard](int, int max) {
        if (guard && !guard->property("userScrolled").toBool()) guard->horizontalScrollBar()->setValue(max);
    });
    QTimer::singleShot(0, area, toEnd);
    return area;
}

QWidget *NotesScreen::_buildWelcomeArea() {
    const auto &cs = AppTheme::colors();
    auto *w = new QWidget(m_editorArea);
    w->setObjectName(QStringLiteral("welcomeArea"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(8, 8, 8, 8);
    if (isNarrow()) {
        auto *menu = smallIconButton(QStringLiteral("menu"), cs.onSurface, 22, tr_("notes_page_list"), w);
        menu->setObjectName(QStringLiteral("openDrawer"));
        connect(menu, &QToolButton::clicked, this, [this] { openDrawer(); });
        v->addWidget(menu, 0, Qt::AlignLeft);
    }
    v->addStretch(1);
    QLabel *emoji = Kit::label(QStringLiteral("📝"), cs.onSurface, 56, QFont::Normal, w);
    emoji->setAlignment(Qt::AlignCenter);
    v->addWidget(emoji);
    QLabel *head = Kit::label(tr_("notes_select_or_create"), cs.onSurface, 20, QFont::Bold, w);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head);
    QLabel *text = Kit::label(isNarrow() ? tr_("notes_welcome_mobile") : tr_("notes_welcome_desktop"), cs.secondaryText, 13,
                              QFont::Normal, w);
    text->setObjectName(QStringLiteral("welcomeText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    v->addWidget(text);
    v->addSpacing(16);
    QPushButton *create = Kit::filledButton(cs.primary, QStringLiteral("add"), tr_("notes_create_first_page"), w);
    create->setObjectName(QStringLiteral("createFirstPage"));
    connect(create, &QPushButton::clicked, this, [this] { _createNewPage(); });
    v->addWidget(create, 0, Qt::AlignHCenter);
    v->addStretch(2);
    return w;
}

// ---------------------------------------------------------------------------------------------
// Actions

void NotesScreen::_select(const QString &id) {
    const QList<Note> chain = m_provider.ancestry(id);
    for (const Note &n : chain)
        if (n.id != id) _expanded.insert(n.id);
    _selectedId = id;
    build();
}

QFuture<void> NotesScreen::_createNewPage() {
    QPointer<NotesScreen> self(this);
    return m_provider.create().then(this, [self](const Note &n) {
        if (!self) return;
        self->_selectedId = n.id;
        self->build();
    });
}

QFuture<void> NotesScreen::_addSubpage(const QString &parentId) {
    QPointer<NotesScreen> self(this);
    return m_provider.create(parentId).then(this, [self, parentId](const Note &n) {
        if (!self) return;
        self->_expanded.insert(parentId);
        self->_selectedId = n.id;
        self->build();
    });
}

QFuture<void> NotesScreen::_createFromTemplate(const QString &key) {
    QPointer<NotesScreen> self(this);
    return m_provider.createFromTemplate(key).then(this, [self](const Note &n) {
        if (!self) return;
        self->_selectedId = n.id;
        self->build();
    });
}

void NotesScreen::_dropOnRow(const QString &draggedId, const QString &targetId) {
    if (draggedId.isEmpty() || draggedId == targetId) return;
    // The row opens even when the store refuses the move.
    _expanded.insert(targetId);
    m_provider.move(draggedId, targetId, int(m_provider.children(targetId).size()));
    build();
}

void NotesScreen::_dropOnGap(const QString &draggedId, const std::optional<QString> &parentId, int index) {
    if (draggedId.isEmpty()) return;
    m_provider.move(draggedId, parentId, index);
}

void NotesScreen::setSidebarCollapsed(bool collapsed) {
    if (_sidebarCollapsed == collapsed) return;
    _sidebarCollapsed = collapsed;
    if (!isNarrow() && isVisible()) {
        m_collapse->stop();
        m_collapse->setStartValue(m_sidebarBox->width());
        m_collapse->setEndValue(collapsed ? 0 : 260);
        m_sidebarBox->show();
        m_collapse->start();
    }
    build();
}

void NotesScreen::toggleExpanded(const QString &id) {
    if (!_expanded.remove(id)) _expanded.insert(id);
    build();
}

void NotesScreen::setFavoritesExpanded(bool open) {
    _favoritesExpanded = open;
    build();
}

void NotesScreen::openDrawer() {
    if (!isNarrow()) return;
    m_drawer->show();
    placeSidebar();
    m_drawer->raise();
}

void NotesScreen::closeDrawer() {
    if (m_drawer) m_drawer->hide();
}

// ---------------------------------------------------------------------------------------------

void NotesScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_builtNarrow != isNarrow()) build();
    else placeSidebar();
}

void NotesScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_dark)) {
        m_dark = AppTheme::isDark();
        build();
    }
}

bool NotesScreen::eventFilter(QObject *watched, QEvent *event) { return QWidget::eventFilter(watched, event); }

WF_TOOL_SCREEN(notes, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new NotesScreen(stores<NotesProvider>(), ctx.host == ToolScreenContext::Host::page);
    return screen;
});
