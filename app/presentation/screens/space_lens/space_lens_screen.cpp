#include "presentation/screens/space_lens/space_lens_screen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/cleaner/cleaner.h"
#include "domain/services/cleaner/scanner_service.h"
#include "platform/file_reveal.h"
#include "presentation/screens/space_lens/space_lens_charts.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace {

const QString kLensRootName = QStringLiteral("Macintosh HD");
const QColor kLensRed(0xEF, 0x44, 0x44);

QString lensFolderTitle(const QString &path) {
    const QString p = SpaceLens::_trimSlash(path);
    return p == QLatin1String("/") ? kLensRootName : p.section(QLatin1Char('/'), -1);
}

// The thin bar of a share, filled to `fraction` (clamped) in the colour on a tint of it.
class LensShareBar : public QWidget {
public:
    LensShareBar(double fraction, QColor color) : m_fraction(std::clamp(fraction, 0.0, 1.0)), m_color(std::move(color)) {
        setFixedHeight(4);
        setObjectName(QStringLiteral("spaceLensBar"));
        setProperty("fraction", m_fraction);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withAlpha(m_color, 0.15));
        p.drawRoundedRect(rect(), 2, 2);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 2, 2);
    }

private:
    double m_fraction;
    QColor m_color;
};

// A row that answers a left click (tap) and a right click (menu at the pointer).
class LensRow : public QFrame {
public:
    std::function<void()> onTap;
    std::function<void(const QPoint &)> onMenu;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
    void contextMenuEvent(QContextMenuEvent *e) override {
        if (onMenu) onMenu(e->globalPos());
    }
};

// The violet-to-indigo square with the pie icon.
class LensEmblem : public QWidget {
public:
    LensEmblem() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x8B, 0x5C, 0xF6));
        g.setColorAt(1, QColor(0x63, 0x66, 0xF1));
        QPainterPath path;
        path.addRoundedRect(rect(), 10, 10);
        p.fillPath(path, g);
        MaterialIcons::paint(p, QRectF(9, 9, 22, 22), QStringLiteral("pie_chart"), Qt::white);
    }
};

// The loading layer: the surface at 92 %, everything centred.
class LensLoadingOverlay : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::withAlpha(AppTheme::colors().surface, 0.92));
    }
};

// The folder view's two parts: chart beside the list from 720 wide, above it below that.
class LensFolderPane : public QWidget {
public:
    LensFolderPane(QWidget *chart, QWidget *list) : m_chart(chart), m_list(list) {
        m_chart->setParent(this);
        m_list->setParent(this);
        m_across = Kit::divider(this);
        m_down = Kit::divider(this, QColor(), Qt::Vertical);
        m_down->setObjectName(QStringLiteral("spaceLensChartDivider"));
        m_across->setObjectName(QStringLiteral("spaceLensChartDivider"));
    }
    bool wide() const { return width() >= SpaceLensScreen::kWideFrom; }

protected:
    void resizeEvent(QResizeEvent *) override {
        const int w = width(), h = height();
        m_down->setVisible(wide());
        m_across->setVisible(!wide());
        if (wide()) {
            m_chart->setGeometry(0, 0, 380, h);
            m_down->setGeometry(380, 0, 1, h);
            m_list->setGeometry(381, 0, std::max(0, w - 381), h);
        } else {
            m_chart->setGeometry(0, 0, w, 300);
            m_across->setGeometry(0, 300, w, 1);
            m_list->setGeometry(0, 301, w, std::max(0, h - 301));
        }
    }

private:
    QWidget *m_chart, *m_list, *m_across, *m_down;
};

QLabel *lensNote(const QString &icon, const QString &text, const QString &name, QWidget *holder) {
    const auto &c = AppTheme::colors();
    auto *box = new QVBoxLayout(holder);
    box->addStretch();
    if (!icon.isEmpty()) box->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 40), 0, Qt::AlignHCenter);
    auto *label = Kit::label(text, c.onSurfaceVariant, 14);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    box->addWidget(label, 0, Qt::AlignHCenter);
    box->addStretch();
    return label;
}

// A view's one line of text in the middle of its column.
void centredLensText(QVBoxLayout *col, const QString &text, const QString &name) {
    col->addStretch();
    auto *label = Kit::label(text, AppTheme::colors().onSurfaceVariant, 14);
    label->setObjectName(name);
    col->addWidget(label, 0, Qt::AlignHCenter);
    col->addStretch();
}

// The scroll area's page, emptied for a new column of rows.
QVBoxLayout *freshLensColumn(QScrollArea *area) {
    auto *page = new QWidget;
    page->setObjectName(area->objectName() + QStringLiteral("Page"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(4);
    delete area->takeWidget();
    area->setWidget(page);
    return col;
}

} // namespace

SpaceLensScreen::SpaceLensScreen(QWidget *parent, const QString &start)
    : QWidget(parent), m_state(new SpaceLensState(this)) {
    setObjectName(QStringLiteral("spaceLensScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(_buildTopBar());
    m_root->addWidget(_buildViewSwitcher());

    m_crumbScroll = Kit::scrollPage(this, QStringLiteral("spaceLensBreadcrumb"), Qt::Horizontal).area;
    m_crumbScroll->setFixedHeight(36);
    m_crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_root->addWidget(m_crumbScroll);

    auto *bodyHolder = new QWidget;
    auto *bodyGrid = new QGridLayout(bodyHolder);
    bodyGrid->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("spaceLensPages"));
    m_pages->addWidget(_buildFolderView());
    m_treemapPage = new QWidget;
    m_treemapPage->setObjectName(QStringLiteral("spaceLensTreemapPage"));
    {
        auto *box = new QVBoxLayout(m_treemapPage);
        box->setContentsMargins(10, 10, 10, 10);
        m_treemap = new _Treemap;
        box->addWidget(m_treemap, 1);
        m_treemapEmpty = Kit::label(tr_("splens_folder_empty"), AppTheme::colors().onSurfaceVariant, 14);
        m_treemapEmpty->setObjectName(QStringLiteral("spaceLensTreemapEmpty"));
        m_treemapEmpty->setAlignment(Qt::AlignCenter);
        box->addWidget(m_treemapEmpty, 1);
        m_treemap->onTap = [this](const LensEntryPtr &e) { _openEntry(e); };
        m_treemap->onHover = [this](const LensEntryPtr &e) { m_state->setHighlighted(e); };
    }
    m_pages->addWidget(m_treemapPage);
    m_largestPage = Kit::scrollPage(this, QStringLiteral("spaceLensLargest")).area;
    m_pages->addWidget(m_largestPage);
    m_typesPage = Kit::scrollPage(this, QStringLiteral("spaceLensTypes")).area;
    m_pages->addWidget(m_typesPage);
    bodyGrid->addWidget(m_pages, 0, 0);
    m_overlay = _buildLoadingOverlay();
    bodyGrid->addWidget(m_overlay, 0, 0);
    m_root->addWidget(bodyHolder, 1);

    m_selectionBar = new QFrame;
    m_selectionBar->setObjectName(QStringLiteral("spaceLensSelectionBar"));
    m_root->addWidget(m_selectionBar);
    _buildSelectionBar();

    connect(m_state, &SpaceLensState::changed, this, &SpaceLensScreen::rebuild);
    connect(m_state, &SpaceLensState::progressed, this, &SpaceLensScreen::updateProgress);
    rebuild();
    m_state->_scan(start.isEmpty() ? ScannerService::home() : start);
}

SpaceLensScreen::~SpaceLensScreen() {
    // The state goes first, with du; nothing it reports reaches the half-destroyed widgets.
    m_state->disconnect(this);
    delete m_state;
    m_state = nullptr;
}

void SpaceLensScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_state && !m_building) QTimer::singleShot(0, this, &SpaceLensScreen::rebuild);
}

// ---- static rules ---------------------------------------------------------------------------

QList<QPair<QString, QString>> SpaceLensScreen::crumbsOf(const QString &folder) {
    QList<QPair<QString, QString>> crumbs{{kLensRootName, QStringLiteral("/")}};
    QString built;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        crumbs.append({part, built});
    }
    return crumbs;
}

QString SpaceLensScreen::shareText(qint64 part, qint64 whole) {
    const double pct = double(part) / double(whole > 0 ? whole : 1) * 100.0;
    return QString::number(pct, 'f', pct < 1 ? 1 : 0) + QLatin1Char('%');
}

QColor SpaceLensScreen::_categoryColor(const QString &label) {
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("Video"), QColor(0xEF, 0x44, 0x44)},  {QStringLiteral("Audio"), QColor(0xF5, 0x9E, 0x0B)},
        {QStringLiteral("Gambar"), QColor(0x10, 0xB9, 0x81)}, {QStringLiteral("Arsip"), QColor(0x8B, 0x5C, 0xF6)},
        {QStringLiteral("Dokumen"), QColor(0x3B, 0x82, 0xF6)}, {QStringLiteral("Code"), QColor(0x06, 0xB6, 0xD4)},
        {QStringLiteral("Aplikasi/Biner"), QColor(0xEC, 0x48, 0x99)},
    };
    return colors.value(label, QColor(0x6B, 0x72, 0x80));
}

QString SpaceLensScreen::_categoryIcon(const QString &label) {
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Video"), QStringLiteral("movie")},        {QStringLiteral("Audio"), QStringLiteral("music_note")},
        {QStringLiteral("Gambar"), QStringLiteral("image")},       {QStringLiteral("Arsip"), QStringLiteral("folder_zip")},
        {QStringLiteral("Dokumen"), QStringLiteral("description")}, {QStringLiteral("Code"), QStringLiteral("code")},
        {QStringLiteral("Aplikasi/Biner"), QStringLiteral("apps")},
    };
    return icons.value(label, QStringLiteral("insert_drive_file"));
}

// ---- the fixed parts ------------------------------------------------------------------------

QWidget *SpaceLensScreen::_buildTopBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("spaceLensTopBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 16, 8);
    row->setSpacing(12);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("splens_back"), 20);
    back->setObjectName(QStringLiteral("spaceLensBack"));
    connect(back, &QPushButton::clicked, this, &SpaceLensScreen::backRequested);
    row->addWidget(back);
    row->addWidget(new LensEmblem);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = Kit::label(QStringLiteral("Vorud Oruv"), c.onSurface, 18, QFont::Bold);
    title->setObjectName(QStringLiteral("spaceLensTitle"));
    titles->addWidget(title);
    titles->addWidget(Kit::label(tr_("splens_subtitle"), c.onSurfaceVariant, 12));
    row->addLayout(titles, 1);

    m_topActions = new QWidget;
    auto *actions = new QHBoxLayout(m_topActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    auto *rescan = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), QStringLiteral("Rescan"));
    rescan->setObjectName(QStringLiteral("spaceLensRescan"));
    connect(rescan, &QPushButton::clicked, this, &SpaceLensScreen::_rescan);
    auto *pick = Kit::filledButton(c.primary, QStringLiteral("folder_open"), tr_("splens_pick_folder"));
    pick->setObjectName(QStringLiteral("spaceLensPickFolder"));
    connect(pick, &QPushButton::clicked, this, &SpaceLensScreen::_pickRoot);
    actions->addWidget(rescan);
    actions->addWidget(pick);
    row->addWidget(m_topActions);
    return bar;
}

QWidget *SpaceLensScreen::_buildViewSwitcher() {
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("spaceLensViewSwitcher"));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 4, 16, 8);
    row->setSpacing(6);
    const struct {
        QString label, icon;
        _ViewMode mode;
    } segments[] = {
        {tr_("splens_folder"), QStringLiteral("donut_large"), _ViewMode::folder},
        {QStringLiteral("Treemap"), QStringLiteral("grid_view"), _ViewMode::treemap},
        {tr_("splens_largest_files"), QStringLiteral("trending_up"), _ViewMode::largest},
        {tr_("splens_file_types"), QStringLiteral("category"), _ViewMode::types},
    };
    for (const auto &s : segments) {
        const auto &c = AppTheme::colors();
        auto *b = Kit::outlinedButton(c.onSurfaceVariant, s.icon, s.label);
        b->setObjectName(QStringLiteral("spaceLensSegment%1").arg(int(s.mode)));
        b->setProperty("segmentIcon", s.icon);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 10px;"
                                        " padding: 6px 14px; }"
                                        "QPushButton:hover { background: %3; }"
                                        "QPushButton:checked { color: %4; background: %5; border-color: %6; }")
                             .arg(AppTheme::css(c.onSurfaceVariant), AppTheme::css(c.outlineVariant),
                                  AppTheme::css(AppTheme::withAlpha(c.onSurface, 0.05)), AppTheme::css(c.primary),
                                  AppTheme::css(AppTheme::withAlpha(c.primary, 0.12)),
                                  AppTheme::css(AppTheme::withAlpha(c.primary, 0.55))));
        const _ViewMode mode = s.mode;
        connect(b, &QPushButton::clicked, this, [this, mode] { m_state->setView(mode); });
        m_segments << b;
        row->addWidget(b);
    }
    row->addStretch();
    return holder;
}

QWidget *SpaceLensScreen::_buildFolderView() {
    m_folderPage = new QWidget;
    m_folderPage->setObjectName(QStringLiteral("spaceLensFolderPage"));
    auto *stack = new QStackedWidget(m_folderPage);
    auto *box = new QVBoxLayout(m_folderPage);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(stack);

    m_donut = new _DonutChart;
    m_donut->onTap = [this](const LensEntryPtr &e) { _openEntry(e); };
    m_donut->onHover = [this](const LensEntryPtr &e) { m_state->setHighlighted(e); };
    auto *chartHolder = new QWidget;
    auto *chartBox = new QVBoxLayout(chartHolder);
    chartBox->setContentsMargins(16, 16, 16, 16);
    chartBox->addWidget(m_donut);

    auto *listColumn = new QWidget;
    auto *col = new QVBoxLayout(listColumn);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildListToolbar());
    m_listScroll = Kit::scrollPage(this, QStringLiteral("spaceLensList")).area;
    col->addWidget(m_listScroll, 1);

    m_folderPane = new LensFolderPane(chartHolder, listColumn);
    m_folderPane->setObjectName(QStringLiteral("spaceLensFolderPane"));
    stack->addWidget(m_folderPane);
    m_folderEmpty = new QWidget;
    lensNote(QStringLiteral("folder_off"), tr_("splens_folder_empty_unreadable"), QStringLiteral("spaceLensFolderEmpty"),
                m_folderEmpty);
    stack->addWidget(m_folderEmpty);
    return m_folderPage;
}

QWidget *SpaceLensScreen::_buildListToolbar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("spaceLensListToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 8);
    row->setSpacing(8);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("spaceLensSearch"));
    m_search->setPlaceholderText(tr_("splens_search_hint"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state->filter = text;
        _buildList();
    });
    row->addWidget(m_search, 1);
    m_selectButton = Kit::iconButton(QStringLiteral("checklist"), c.onSurfaceVariant, tr_("splens_select_multiple"), 20);
    m_selectButton->setObjectName(QStringLiteral("spaceLensSelectMode"));
    connect(m_selectButton, &QPushButton::clicked, this, [this] { m_state->setSelecting(!m_state->selecting); });
    row->addWidget(m_selectButton);
    return bar;
}

QWidget *SpaceLensScreen::_buildLoadingOverlay() {
    const auto &c = AppTheme::colors();
    auto *overlay = new LensLoadingOverlay;
    overlay->setObjectName(QStringLiteral("spaceLensOverlay"));
    auto *col = new QVBoxLayout(overlay);
    col->addStretch();
    auto *ring = new QWidget;
    ring->setFixedSize(88, 88);
    auto *spinner = new BusySpinner(88, c.primary, ring);
    spinner->setStrokeWidth(5);
    auto *pie = Kit::iconLabel(QStringLiteral("pie_chart"), c.primary, 32, ring);
    pie->move(28, 28);
    col->addWidget(ring, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto *text = Kit::label(tr_("splens_visualizing"), c.onSurface, 15, QFont::DemiBold);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    auto *line = new ElidedLabel(QString());
    line->setObjectName(QStringLiteral("spaceLensProgress"));
    Kit::applyStyle(line, c.onSurfaceVariant, 12);
    line->setAlignment(Qt::AlignCenter);
    line->setMaximumWidth(420);
    m_progressLine = line;
    col->addWidget(line, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *stop = Kit::outlinedButton(c.error, QStringLiteral("stop"), QStringLiteral("Stop"));
    stop->setObjectName(QStringLiteral("spaceLensStop"));
    connect(stop, &QPushButton::clicked, this, [this] { m_state->_stopScan(); });
    col->addWidget(stop, 0, Qt::AlignHCenter);
    col->addStretch();
    return overlay;
}

void SpaceLensScreen::updateProgress() {
    static_cast<ElidedLabel *>(m_progressLine)->setFullText(m_state->progressText);
}

// ---- drawing the state ----------------------------------------------------------------------

void SpaceLensScreen::rebuild() {
    if (!m_state || m_building) return;
    m_building = true;
    const SpaceLensState &s = *m_state;
    m_topActions->setVisible(!s.loading);
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool chosen = int(s.view) == i;
        m_segments[i]->setChecked(chosen);
        const auto &c = AppTheme::colors();
        Kit::setButtonIcon(m_segments[i], m_segments[i]->property("segmentIcon").toString(), chosen ? c.primary : c.onSurfaceVariant);
    }
    const bool crumbs = s.view == _ViewMode::folder || s.view == _ViewMode::treemap;
    m_crumbScroll->setVisible(crumbs);
    if (crumbs) _buildBreadcrumb();
    m_pages->setCurrentIndex(int(s.view));
    switch (s.view) {
    case _ViewMode::folder:
        _buildChart();
        _buildList();
        break;
    case _ViewMode::treemap: _buildTreemapView(); break;
    case _ViewMode::largest: _buildLargestView(); break;
    case _ViewMode::types: _buildTypesView(); break;
    }
    m_overlay->setVisible(s.loading);
    if (s.loading) m_overlay->raise();
    updateProgress();
    _buildSelectionBar();
    m_building = false;
}

void SpaceLensScreen::_buildBreadcrumb() {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("spaceLensCrumbs"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(2);
    const QString shown = SpaceLens::_trimSlash(m_state->_current);
    const auto crumbs = crumbsOf(m_state->_current);
    for (qsizetype i = 0; i < crumbs.size(); ++i) {
        if (i > 0) line->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 16));
        const auto &[text, path] = crumbs[i];
        auto *crumb = new QPushButton(Kit::buttonText(text));
        crumb->setObjectName(QStringLiteral("spaceLensCrumb"));
        crumb->setProperty("path", path);
        crumb->setFlat(true);
        crumb->setCursor(Qt::PointingHandCursor);
        const bool here = path == shown;
        crumb->setEnabled(!here);
        crumb->setFont(Kit::bodyFont(13, here ? QFont::Bold : QFont::Medium));
        crumb->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 6px; color: %1; background: transparent; }"
                                            "QPushButton:hover { text-decoration: underline; }")
                                 .arg(AppTheme::css(here ? c.onSurface : c.primary)));
        if (!here) connect(crumb, &QPushButton::clicked, this, [this, path] { m_state->_scan(path); });
        line->addWidget(crumb);
    }
    line->addStretch();
    delete m_crumbScroll->takeWidget();
    m_crumbScroll->setWidget(row);
    m_crumbs = row;
    QTimer::singleShot(0, m_crumbScroll, [area = QPointer<QScrollArea>(m_crumbScroll)] {
        if (area) area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    });
}

void SpaceLensScreen::_buildChart() {
    const SpaceLensState &s = *m_state;
    auto *stack = static_cast<QStackedWidget *>(m_folderPane->parentWidget());
    stack->setCurrentWidget(s.loading || !s.entries.isEmpty() ? m_folderPane : m_folderEmpty);
    m_donut->set(s.entries, s.total, s.highlighted, lensFolderTitle(s._current), humanSize(s.total));
}

void SpaceLensScreen::_buildList() {
    const auto &c = AppTheme::colors();
    const SpaceLensState &s = *m_state;
    m_selectButton->setToolTip(tr_(s.selecting ? "splens_done_selecting" : "splens_select_multiple"));
    Kit::setButtonIcon(m_selectButton, QStringLiteral("checklist"), s.selecting ? c.primary : c.onSurfaceVariant, 20);
    if (m_search->text() != s.filter) m_search->setText(s.filter);
    QVBoxLayout *col = freshLensColumn(m_listScroll);
    col->setContentsMargins(8, 0, 8, 12);
    col->setSpacing(0);
    const QList<LensEntryPtr> rows = s._filteredEntries();
    if (rows.isEmpty() && !s.entries.isEmpty()) {
        auto *none = Kit::label(tr_("splens_no_match"), c.onSurfaceVariant, 13);
        none->setObjectName(QStringLiteral("spaceLensNoMatch"));
        none->setAlignment(Qt::AlignCenter);
        col->addSpacing(24);
        col->addWidget(none);
    }
    for (const LensEntryPtr &e : rows) {
        auto *row = new LensRow;
        row->setObjectName(QStringLiteral("spaceLensRow"));
        row->setProperty("path", e->path);
        row->setProperty("name", e->name);
        const bool tinted = s.selected.contains(e->path) || e == s.highlighted;
        row->setStyleSheet(QStringLiteral("#spaceLensRow { border-radius: 8px; background: %1; }")
                               .arg(tinted ? AppTheme::css(AppTheme::withAlpha(c.primary, 0.10)) : QStringLiteral("transparent")));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(10);
        const bool can = SpaceLensState::selectable(*e);
        if (s.selecting) {
            const QString box = !can ? QStringLiteral("indeterminate_check_box")
                                : s.selected.contains(e->path) ? QStringLiteral("check_box")
                                                               : QStringLiteral("check_box_outline_blank");
            auto *tick = Kit::iconLabel(box, can ? c.primary : c.outlineVariant, 20);
            tick->setObjectName(QStringLiteral("spaceLensTick"));
            tick->setProperty("icon", box);
            line->addWidget(tick);
        }
        auto *square = new QLabel;
        square->setFixedSize(10, 10);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(AppTheme::css(e->color)));
        line->addWidget(square);
        line->addWidget(Kit::iconLabel(e->isOther ? QStringLiteral("more_horiz")
                                       : e->isDir ? QStringLiteral("folder")
                                                  : QStringLiteral("insert_drive_file"),
                                       e->isDir ? c.primary : c.onSurfaceVariant, 20));
        auto *nameCol = new QVBoxLayout;
        nameCol->setSpacing(4);
        auto *name = new ElidedLabel(e->name);
        Kit::applyStyle(name, c.onSurface, 13, QFont::Medium);
        nameCol->addWidget(name);
        nameCol->addWidget(new LensShareBar(double(e->size) / double(s.total > 0 ? s.total : 1), e->color));
        line->addLayout(nameCol, 1);
        auto *sizeCol = new QVBoxLayout;
        sizeCol->setSpacing(0);
        auto *size = Kit::label(humanSize(e->size), c.onSurface, 13, QFont::DemiBold);
        size->setAlignment(Qt::AlignRight);
        auto *share = Kit::label(shareText(e->size, s.total), c.onSurfaceVariant, 11);
        share->setObjectName(QStringLiteral("spaceLensShare"));
        share->setAlignment(Qt::AlignRight);
        sizeCol->addWidget(size);
        sizeCol->addWidget(share);
        // One width for every row, so the bars end in one line.
        size->setMinimumWidth(84);
        line->addLayout(sizeCol);
        if (e->isDir) line->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18));
        row->onTap = [this, e] {
            if (m_state->selecting && SpaceLensState::selectable(*e))
                m_state->toggleSelected(e);
            else
                _openEntry(e);
        };
        if (!e->isOther) row->onMenu = [this, e](const QPoint &at) { _showEntryMenu(at, e); };
        col->addWidget(row);
    }
    col->addStretch();
}

void SpaceLensScreen::_buildTreemapView() {
    const SpaceLensState &s = *m_state;
    QList<LensEntryPtr> sized;
    for (const LensEntryPtr &e : s.entries)
        if (e->size > 0) sized << e;
    const bool show = s.loading || !sized.isEmpty();
    m_treemap->setVisible(show);
    m_treemapEmpty->setVisible(!show);
    m_treemap->setEntries(sized);
    m_treemap->setHighlighted(s.highlighted);
}

void SpaceLensScreen::_buildLargestView() {
    const auto &c = AppTheme::colors();
    const SpaceLensState &s = *m_state;
    QVBoxLayout *col = freshLensColumn(m_largestPage);
    if (s.loading) return;
    const QList<LensEntryPtr> &files = s.index.largestFiles;
    if (files.isEmpty()) {
        centredLensText(col, tr_("splens_no_big_files"), QStringLiteral("spaceLensNoBigFiles"));
        return;
    }
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("trending_up"), c.primary, 20));
    const QString rootName = s.index.root ? lensFolderTitle(*s.index.root) : QString();
    auto *title = Kit::label(QString::number(files.size()) + QLatin1Char(' ') + tr_("splens_largest_files_in") +
                                 QStringLiteral(" \"") + rootName + QLatin1Char('"'),
                             c.onSurface, 14, QFont::DemiBold);
    title->setObjectName(QStringLiteral("spaceLensLargestTitle"));
    head->addWidget(title, 1);
    col->addLayout(head);
    col->addSpacing(6);
    const double largest = double(std::max<qint64>(files.first()->size, 1));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const LensEntryPtr &e = files[i];
        auto *row = new LensRow;
        row->setObjectName(QStringLiteral("spaceLensLargestRow"));
        row->setProperty("path", e->path);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(10);
        line->addWidget(Kit::iconLabel(QStringLiteral("insert_drive_file"), c.onSurfaceVariant, 20));
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *name = new ElidedLabel(e->name);
        Kit::applyStyle(name, c.onSurface, 13, QFont::Medium);
        auto *rel = new ElidedLabel(s._relPath(e->path));
        rel->setElideMode(Qt::ElideMiddle);
        Kit::applyStyle(rel, c.onSurfaceVariant, 11);
        text->addWidget(name);
        text->addWidget(rel);
        text->addWidget(new LensShareBar(double(e->size) / largest, SpaceLens::paletteAt(i)));
        line->addLayout(text, 1);
        line->addWidget(Kit::label(humanSize(e->size), c.onSurface, 13, QFont::DemiBold));
        auto *trash = Kit::iconButton(QStringLiteral("delete_outline"), kLensRed, tr_("splens_move_to_trash"), 18);
        trash->setObjectName(QStringLiteral("spaceLensLargestTrash"));
        connect(trash, &QPushButton::clicked, this, [this, e] { _moveToTrash(e); });
        line->addWidget(trash);
        row->onTap = [this, path = e->path] { _revealInFinder(path); };
        row->onMenu = [this, e](const QPoint &at) { _showEntryMenu(at, e); };
        col->addWidget(row);
    }
    col->addStretch();
}

void SpaceLensScreen::_buildTypesView() {
    const auto &c = AppTheme::colors();
    const SpaceLensState &s = *m_state;
    QVBoxLayout *col = freshLensColumn(m_typesPage);
    if (s.loading) return;
    if (s.index.typeStats.isEmpty()) {
        centredLensText(col, tr_("splens_no_file_data"), QStringLiteral("spaceLensNoFileData"));
        return;
    }
    QList<QPair<QString, _TypeStat>> rows;
    qint64 all = 0;
    for (auto it = s.index.typeStats.cbegin(); it != s.index.typeStats.cend(); ++it) {
        rows.append({it.key(), it.value()});
        all += it.value().bytes;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.bytes > b.second.bytes; });
    for (const auto &[label, stat] : rows) {
        const QColor color = _categoryColor(label);
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("spaceLensTypeRow"));
        row->setProperty("label", label);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(12);
        line->addWidget(Kit::iconTile(_categoryIcon(label), color, 20, 36, 10));
        auto *text = new QVBoxLayout;
        text->setSpacing(3);
        auto *head = new QHBoxLayout;
        head->addWidget(Kit::label(label, c.onSurface, 13, QFont::DemiBold));
        head->addWidget(Kit::label(QString::number(stat.count) + QStringLiteral(" file"), c.onSurfaceVariant, 11));
        head->addStretch();
        text->addLayout(head);
        text->addWidget(new LensShareBar(double(stat.bytes) / double(all > 0 ? all : 1), color));
        line->addLayout(text, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(0);
        auto *size = Kit::label(humanSize(stat.bytes), c.onSurface, 13, QFont::DemiBold);
        size->setAlignment(Qt::AlignRight);
        size->setMinimumWidth(84);
        auto *pct = Kit::label(shareText(stat.bytes, all), c.onSurfaceVariant, 11);
        pct->setAlignment(Qt::AlignRight);
        right->addWidget(size);
        right->addWidget(pct);
        line->addLayout(right);
        col->addWidget(row);
    }
    col->addStretch();
}

void SpaceLensScreen::_buildSelectionBar() {
    const auto &c = AppTheme::colors();
    const SpaceLensState &st = *m_state;
    if (!m_selectionText) {
        m_selectionBar->setStyleSheet(QStringLiteral("#spaceLensSelectionBar { background: %1; border-top: 1px solid %2; }")
                                          .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
        auto *row = new QHBoxLayout(m_selectionBar);
        row->setContentsMargins(16, 10, 16, 10);
        m_selectionText = Kit::label(QString(), c.onSurface, 13, QFont::DemiBold);
        m_selectionText->setObjectName(QStringLiteral("spaceLensSelectionText"));
        row->addWidget(m_selectionText, 1);
        auto *cancel = Kit::textButton(tr_("splens_cancel"));
        cancel->setObjectName(QStringLiteral("spaceLensSelectionCancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { m_state->clearSelection(); });
        auto *trash = Kit::filledButton(kLensRed, QStringLiteral("delete"), tr_("splens_move_to_trash"));
        trash->setObjectName(QStringLiteral("spaceLensSelectionTrash"));
        connect(trash, &QPushButton::clicked, this, [this] { _trashSelected(m_state->selectedEntries()); });
        row->addWidget(cancel);
        row->addWidget(trash);
    }
    const bool show = st.selecting && !st.selected.isEmpty();
    m_selectionBar->setVisible(show);
    if (!show) return;
    qint64 bytes = 0;
    for (const LensEntryPtr &e : st.selectedEntries()) bytes += e->size;
    m_selectionText->setText(QString::number(st.selected.size()) + QLatin1Char(' ') + tr_("splens_selected") +
                             QStringLiteral(" · ") + humanSize(bytes));
}

// ---- actions --------------------------------------------------------------------------------

void SpaceLensScreen::_rescan() {
    m_state->dropCached(m_state->_current);
    m_state->_scan(m_state->_current, true);
}

void SpaceLensScreen::_pickRoot() {
    FilePicker::chooseFolder(this, tr_("splens_pick_folder_title"), m_state->_current)
        .then(this, [this](const std::optional<QString> &chosen) {
            if (!chosen || chosen->isEmpty()) return;
            m_state->clearCache();
            m_state->_scan(*chosen, true);
        });
}

void SpaceLensScreen::_openEntry(const LensEntryPtr &entry) {
    if (!entry || entry->isOther) return;
    if (entry->isDir) {
        m_state->_scan(entry->path);
        return;
    }
    m_state->setHighlighted(m_state->highlighted == entry ? nullptr : entry);
}

void SpaceLensScreen::_revealInFinder(const QString &path) {
    // What the file manager answers changes nothing here.
    (void)FileReveal::reveal(path);
}

QMenu *SpaceLensScreen::_showEntryMenu(const QPoint &globalPos, const LensEntryPtr &entry) {
    if (!entry || entry->isOther || entry->path.isEmpty()) return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("spaceLensEntryMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (entry->isDir) {
        QAction *open = menu->addAction(MaterialIcons::icon(QStringLiteral("folder_open"), AppTheme::colors().onSurface, 18),
                                        Kit::buttonText(tr_("splens_open_folder")));
        open->setObjectName(QStringLiteral("spaceLensMenuOpen"));
        connect(open, &QAction::triggered, this, [this, entry] { _openEntry(entry); });
    }
    QAction *reveal = menu->addAction(MaterialIcons::icon(QStringLiteral("folder"), AppTheme::colors().onSurface, 18),
                                      Kit::buttonText(tr_("splens_reveal_finder")));
    reveal->setObjectName(QStringLiteral("spaceLensMenuReveal"));
    connect(reveal, &QAction::triggered, this, [this, path = entry->path] { _revealInFinder(path); });
    QAction *trash =
        menu->addAction(MaterialIcons::icon(QStringLiteral("delete_outline"), kLensRed, 18), Kit::buttonText(tr_("splens_move_to_trash")));
    trash->setObjectName(QStringLiteral("spaceLensMenuTrash"));
    connect(trash, &QAction::triggered, this, [this, entry] { _moveToTrash(entry); });
    menu->popup(globalPos);
    return menu;
}

void SpaceLensScreen::confirm(const QString &body, const std::function<void()> &onConfirm) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 420, QStringLiteral("spaceLensTrashDialog"));
    dialog->setTitle(QStringLiteral("delete_outline"), tr_("splens_move_to_trash_q"), kLensRed);
    auto *text = Kit::paragraph(body, c.onSurface, 13);
    text->setObjectName(QStringLiteral("dialogText"));
    dialog->content()->addWidget(text);
    auto *cancel = Kit::textButton(tr_("splens_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(kLensRed, QString(), tr_("splens_move_to_trash"));
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    // The screen as context: a dialog answered after the screen has gone does nothing.
    connect(ok, &QPushButton::clicked, this, [dialog, onConfirm] {
        dialog->close();
        onConfirm();
    });
    dialog->open();
}

void SpaceLensScreen::_moveToTrash(const LensEntryPtr &entry) {
    if (!entry || entry->path.isEmpty() || entry->isOther) return;
    confirm(entry->name + QLatin1Char('\n') + humanSize(entry->size) + QLatin1Char(' ') + tr_("splens_will_move_to_trash"),
            [this, entry] {
                Cleaner::moveToTrash({entry->path}).then(this, [this, entry](const CleanOutcome &outcome) {
                    if (!outcome.ok()) {
                        FloatingMessage::show(this, tr_("splens_failed") + QStringLiteral(": ") + outcome.failures.first(), 4000,
                                              kLensRed);
                        return;
                    }
                    FloatingMessage::show(this, entry->name + QLatin1Char(' ') + tr_("splens_moved_to_trash") +
                                                    QStringLiteral(" — ") + humanSize(entry->size) + QLatin1Char(' ') +
                                                    tr_("splens_freed"));
                    _rescan();
                });
            });
}

void SpaceLensScreen::_trashSelected(const QList<LensEntryPtr> &entries) {
    if (entries.isEmpty()) return;
    qint64 bytes = 0;
    QStringList paths;
    for (const LensEntryPtr &e : entries) {
        bytes += e->size;
        paths << e->path;
    }
    const QString count = QString::number(entries.size());
    confirm(count + QStringLiteral(" item (") + humanSize(bytes) + QStringLiteral(") ") + tr_("splens_will_move_to_trash"),
            [this, paths, count, bytes] {
                Cleaner::moveToTrash(paths).then(this, [this, count, bytes](const CleanOutcome &outcome) {
                    m_state->selected.clear();
                    m_state->selecting = false;
                    if (outcome.ok())
                        FloatingMessage::show(this, count + QStringLiteral(" item ") + tr_("splens_moved_to_trash") +
                                                        QStringLiteral(" — ") + humanSize(bytes) + QLatin1Char(' ') +
                                                        tr_("splens_freed"));
                    else
                        FloatingMessage::show(this,
                                              tr_("splens_partial_failed") + QStringLiteral(": ") + outcome.failures.first(),
                                              4000, kLensRed);
                    _rescan();
                });
            });
}
