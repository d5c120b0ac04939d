#include "presentation/widgets/global_search_panel.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/busy_spinner.h"

namespace {

struct Palette {
    QColor background, text, muted, accent, hover, border, badge;
};

Palette paletteFor(bool dark) {
    if (dark)
        return {QColor(0x111827), QColor(0xE5E7EB), QColor(0x9CA3AF), QColor(0x60A5FA),
                QColor(0x1F2937), QColor(0x374151), QColor(0x1E3A5F)};
    return {QColor(0xF9FAFB), QColor(0x111827), QColor(0x6B7280), QColor(0x2563EB),
            QColor(0xEEF2FF), QColor(0xE5E7EB), QColor(0xDBEAFE)};
}

enum Role { FileIndexRole = Qt::UserRole + 1, MatchIndexRole };

} // namespace

// One row per file, followed by its match rows unless the file is collapsed.
class GlobalSearchResultModel : public QAbstractListModel {
public:
    explicit GlobalSearchResultModel(GlobalSearchPanel *panel) : QAbstractListModel(panel), m_panel(panel) {}

    void rebuild() {
        beginResetModel();
        m_rows.clear();
        const auto &files = m_panel->results();
        for (int f = 0; f < files.size(); ++f) {
            m_rows.push_back({f, -1});
            if (m_panel->isCollapsed(files[f].path)) continue;
            for (int m = 0; m < files[f].matches.size(); ++m) m_rows.push_back({f, m});
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
        const auto [f, m] = m_rows[size_t(index.row())];
        if (role == FileIndexRole) return f;
        if (role == MatchIndexRole) return m;
        if (role == Qt::DisplayRole) {
            const auto &file = m_panel->results()[f];
            if (m < 0) return m_panel->relativePath(file.path);
            return file.matches[m].lineText;
        }
        return {};
    }

private:
    GlobalSearchPanel *m_panel;
    std::vector<std::pair<int, int>> m_rows;
};

namespace {

class ResultDelegate : public QStyledItemDelegate {
public:
    ResultDelegate(GlobalSearchPanel *panel, Palette pal) : QStyledItemDelegate(panel), m_panel(panel), m_pal(pal) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, 24}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const int f = index.data(FileIndexRole).toInt();
        const int m = index.data(MatchIndexRole).toInt();
        const auto &file = m_panel->results()[f];
        const QRect r = option.rect;
        p->save();
        if (option.state & QStyle::State_MouseOver) p->fillRect(r, m_pal.hover);
        QFont font = option.font;
        if (m < 0) {
            const bool collapsed = m_panel->isCollapsed(file.path);
            p->drawPixmap(r.left() + 4, r.top() + 4,
                          MaterialIcons::pixmap(collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"),
                                                m_pal.muted, 16));
            p->drawPixmap(r.left() + 22, r.top() + 4,
                          MaterialIcons::pixmap(GlobalSearchPanel::fileIcon(file.path), m_pal.accent, 16));
            const QString count = QString::number(file.matches.size());
            font.setPointSizeF(font.pointSizeF() * 0.85);
            font.setBold(true);
            const int badgeW = QFontMetrics(font).horizontalAdvance(count) + 12;
            const QRect badge(r.right() - badgeW - 6, r.top() + 4, badgeW, r.height() - 8);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(m_pal.badge);
            p->drawRoundedRect(badge, 7, 7);
            p->setFont(font);
            p->setPen(m_pal.accent);
            p->drawText(badge, Qt::AlignCenter, count);
            QFont pathFont = option.font;
            p->setFont(pathFont);
            p->setPen(m_pal.text);
            const QRect textRect(r.left() + 42, r.top(), badge.left() - r.left() - 48, r.height());
            p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(pathFont).elidedText(m_panel->relativePath(file.path), Qt::ElideRight, textRect.width()));
        } else {
            const GlobalSearchMatch &match = file.matches[m];
            const QFont mono = AppTheme::monospaceFont(font.pointSizeF() * 0.95);
            p->setFont(mono);
            p->setPen(m_pal.muted);
            const QRect lineRect(r.left() + 20, r.top(), 40, r.height());
            p->drawText(lineRect, Qt::AlignVCenter | Qt::AlignRight, QString::number(match.line));
            const QString &text = match.lineText;
            QString before = text.left(match.column);
            qsizetype lead = 0;
            while (lead < before.size() && before[lead].isSpace()) ++lead;
            before = before.mid(lead);
            const QString hit = text.mid(match.column, match.length);
            const QString after = text.mid(match.column + match.length);
            QFontMetrics fm(mono);
            QFont bold = mono;
            bold.setBold(true);
            QFontMetrics bm(bold);
            int x = lineRect.right() + 10;
            const int right = r.right() - 6;
            auto drawPart = [&](const QString &part, const QFont &fnt, const QFontMetrics &metrics, bool highlight) {
                if (x >= right || part.isEmpty()) return;
                const QString shown = metrics.elidedText(part, Qt::ElideRight, right - x);
                const int w = metrics.horizontalAdvance(shown);
                if (highlight) p->fillRect(QRect(x, r.top() + 3, w, r.height() - 6), AppTheme::withOpacity(m_pal.accent, 0.25));
                p->setFont(fnt);
                p->setPen(m_pal.text);
                p->drawText(QRect(x, r.top(), w + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
                x += w;
            };
            drawPart(before, mono, fm, false);
            drawPart(hit, bold, bm, true);
            drawPart(after, mono, fm, false);
        }
        p->restore();
    }

private:
    GlobalSearchPanel *m_panel;
    Palette m_pal;
};

} // namespace

GlobalSearchPanel::GlobalSearchPanel(std::optional<QString> rootPath, OpenResult onOpenResult, std::function<void()> onClose,
                                     bool isDark, QWidget *parent)
    : QWidget(parent), m_rootPath(std::move(rootPath)), m_onOpenResult(std::move(onOpenResult)), m_onClose(std::move(onClose)),
      m_isDark(isDark) {
    setObjectName(QStringLiteral("globalSearchPanel"));
    const Palette pal = paletteFor(isDark);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#globalSearchPanel { background: %1; }").arg(AppTheme::css(pal.background)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("search"), pal.muted, 16));
    header->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("SEARCH"), this);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px;").arg(AppTheme::css(pal.muted)));
    header->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("searchClose"));
    close->setToolTip(QStringLiteral("Tutup"));
    close->setAutoRaise(true);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), pal.muted, 16));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose) m_onClose();
    });
    header->addWidget(close);
    column->addLayout(header);

    const QString fieldCss = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                            "border-radius: 6px; padding: 4px 6px; }")
                                 .arg(AppTheme::css(isDark ? QColor(0x1F2937) : QColor(Qt::white)), AppTheme::css(pal.text),
                                      AppTheme::css(pal.border));
    auto *queryRow = new QHBoxLayout;
    queryRow->setSpacing(2);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("searchQuery"));
    m_query->setFont(AppTheme::monospaceFont(10));
    m_query->setPlaceholderText(QStringLiteral("Cari di semua file…"));
    m_query->setStyleSheet(fieldCss);
    connect(m_query, &QLineEdit::returnPressed, this, &GlobalSearchPanel::runSearch);
    queryRow->addWidget(m_query, 1);
    m_matchCase = optionButton(QStringLiteral("text_fields"), QStringLiteral("Match Case"), &m_caseSensitive,
                               QStringLiteral("optionMatchCase"));
    m_wholeWord = optionButton(QStringLiteral("space_bar"), QStringLiteral("Whole Word"), &m_wholeWordOn,
                               QStringLiteral("optionWholeWord"));
    m_regex = optionButton(QStringLiteral("code"), QStringLiteral("Regex"), &m_useRegex, QStringLiteral("optionRegex"));
    queryRow->addWidget(m_matchCase);
    queryRow->addWidget(m_wholeWord);
    queryRow->addWidget(m_regex);
    column->addLayout(queryRow);

    auto *filterRow = new QHBoxLayout;
    auto *filterIcon = new QLabel(this);
    filterIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("filter_list"), pal.muted, 16));
    filterRow->addWidget(filterIcon);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("searchFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Ext filter (opsional): dart, php, js"));
    m_filter->setStyleSheet(fieldCss);
    connect(m_filter, &QLineEdit::returnPressed, this, &GlobalSearchPanel::runSearch);
    filterRow->addWidget(m_filter, 1);
    column->addLayout(filterRow);

    auto *statusRow = new QHBoxLayout;
    m_spinner = new BusySpinner(12, pal.accent, this);
    m_spinner->hide();
    statusRow->addWidget(m_spinner);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("searchStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(pal.muted)));
    statusRow->addWidget(m_status, 1);
    column->addLayout(statusRow);

    m_model = new GlobalSearchResultModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ResultDelegate(this, pal));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_list, &QListView::clicked, this, &GlobalSearchPanel::activateRow);
    column->addWidget(m_list, 1);
    updateStatus();
}

GlobalSearchPanel::~GlobalSearchPanel() {
    if (m_cancel) m_cancel->store(true);
}

QToolButton *GlobalSearchPanel::optionButton(const QString &icon, const QString &tooltip, bool *flag, const QString &objectName) {
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    b->setProperty("iconName", icon);
    b->setFixedSize(26, 26);
    b->setIconSize(QSize(16, 16));
    updateOptionButton(b, *flag);
    connect(b, &QToolButton::clicked, this, [this, b, flag] {
        *flag = !*flag;
        updateOptionButton(b, *flag);
        runSearch();
    });
    return b;
}

void GlobalSearchPanel::updateOptionButton(QToolButton *button, bool on) {
    const Palette pal = paletteFor(m_isDark);
    button->setProperty("active", on);
    button->setIcon(MaterialIcons::icon(button->property("iconName").toString(), on ? pal.accent : pal.muted, 16));
    button->setStyleSheet(on ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 5px; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(pal.accent, 0.18)))
                             : QStringLiteral("QToolButton { background: transparent; border: none; }"));
}

void GlobalSearchPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_focusedOnce) return;
    m_focusedOnce = true;
    QTimer::singleShot(0, this, [this] { m_query->setFocus(); });
}

void GlobalSearchPanel::focusInput() {
    m_query->setFocus();
    m_query->setSelection(0, int(m_query->text().size()));
}

int GlobalSearchPanel::totalMatches() const {
    int total = 0;
    for (const auto &f : m_results) total += int(f.matches.size());
    return total;
}

QString GlobalSearchPanel::statusText() const {
    if (!m_rootPath) return QStringLiteral("Belum ada folder project terbuka. Buka folder via menu File → Open Folder.");
    if (m_searching) return QStringLiteral("Mencari…");
    if (!m_query->text().isEmpty()) {
        if (m_results.isEmpty()) return QStringLiteral("Tidak ada hasil");
        return QStringLiteral("%1 match di %2 file").arg(totalMatches()).arg(m_results.size());
    }
    return QStringLiteral("Ketik untuk mencari, lalu tekan Enter");
}

void GlobalSearchPanel::updateStatus() {
    m_status->setText(statusText());
    m_spinner->setVisible(m_rootPath && m_searching);
}

QString GlobalSearchPanel::relativePath(const QString &path) const {
    if (!m_rootPath) return path;
    const QString rel = QDir(*m_rootPath).relativeFilePath(path);
    if (rel.isEmpty() || rel == QLatin1String(".")) return QFileInfo(path).fileName();
    return rel;
}

QString GlobalSearchPanel::fileIcon(const QString &path) {
    const QString ext = GlobalSearch::extensionOf(QFileInfo(path).fileName());
    static const QHash<QString, QString> icons{
        {".dart", "flutter_dash"}, {".js", "javascript"},   {".ts", "javascript"},    {".jsx", "javascript"},
        {".tsx", "javascript"},    {".php", "water_drop"},  {".html", "web"},         {".htm", "web"},
        {".css", "brush"},         {".scss", "brush"},      {".sass", "brush"},       {".json", "data_object"},
        {".yaml", "data_object"},  {".yml", "data_object"}, {".toml", "data_object"}, {".md", "description"},
        {".py", "code"},           {".go", "house"},        {".rs", "memory"},        {".sql", "storage"}};
    return icons.value(ext, QStringLiteral("insert_drive_file"));
}

void GlobalSearchPanel::toggleCollapsed(const QString &path) {
    if (!m_collapsed.remove(path)) m_collapsed.insert(path);
    m_model->rebuild();
}

void GlobalSearchPanel::activateRow(const QModelIndex &index) {
    const int f = index.data(FileIndexRole).toInt();
    const int m = index.data(MatchIndexRole).toInt();
    if (f < 0 || f >= m_results.size()) return;
    const GlobalSearchFileResult file = m_results[f];
    if (m < 0) {
        toggleCollapsed(file.path);
        return;
    }
    const GlobalSearchMatch &match = file.matches[m];
    if (m_onOpenResult) m_onOpenResult(file.path, match.line, match.column, match.length);
}

void GlobalSearchPanel::runSearch() {
    if (!m_rootPath) return;
    ++m_generation;
    if (m_cancel) m_cancel->store(true);
    m_cancel.reset();
    const QString query = m_query->text();
    m_results.clear();
    if (query.isEmpty()) {
        m_searching = false;
        m_model->rebuild();
        updateStatus();
        return;
    }
    m_searching = true;
    m_model->rebuild();
    updateStatus();

    GlobalSearchParams params;
    params.rootPath = *m_rootPath;
    params.query = query;
    params.caseSensitive = m_caseSensitive;
    params.wholeWord = m_wholeWordOn;
    params.useRegex = m_useRegex;
    params.extensions = GlobalSearch::parseExtensionFilter(m_filter->text());
    m_cancel = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = m_generation;
    startGlobalSearch(params, m_cancel)
        .then(this,
              [this, generation](const GlobalSearchOutcome &outcome) {
                  if (generation != m_generation) return;
                  m_results = outcome.files;
                  m_searching = false;
                  m_model->rebuild();
                  updateStatus();
                  Q_EMIT searchFinished();
              })
        .onFailed(this, [this, generation] {
            if (generation != m_generation) return;
            m_results.clear();
            m_searching = false;
            m_model->rebuild();
            updateStatus();
            Q_EMIT searchFinished();
        });
}
