#include "presentation/screens/markdown/markdown_viewer_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/url_launcher.h"
#include "presentation/screens/markdown/markdown_converters.h"
#include "presentation/screens/markdown/markdown_preview.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/table_tool_support.h"

using namespace mdview;

namespace {

const QColor kMdAccent(0x6366F1);
const QColor kMdAmber(0xF59E0B);
const QColor kMdSuccess(0x10B981);
constexpr int kMdHandle = 6;
constexpr int kMdRecentShown = 10;
const QString kMdOpenValue = QStringLiteral("__open__");

std::function<DiscardChoice(const QString &)> &mdDiscardAnswer() {
    static std::function<DiscardChoice(const QString &)> answer;
    return answer;
}

QString mdKey(QKeyCombination keys) { return KeyHint::of(keys); }

// A 7 by 7 amber circle.
class MdMarker : public QWidget {
public:
    explicit MdMarker(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("mdModifiedMarker"));
        setFixedSize(7, 7);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kMdAmber);
        p.drawEllipse(rect());
    }
};

// The divider handle of split mode: a strip with a 2 by 30 grip, dragged sideways.
class MdSplitHandle : public QWidget {
public:
    MdSplitHandle(QWidget *parent, std::function<void(int)> onDrag) : QWidget(parent), m_onDrag(std::move(onDrag)) {
        setObjectName(QStringLiteral("mdSplitHandle"));
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::colors().outlineVariant.lighter(AppTheme::isDark() ? 80 : 110));
        p.fillRect(QRect(width() / 2 - 1, height() / 2 - 15, 2, 30), AppTheme::colors().outline);
    }
    void mousePressEvent(QMouseEvent *e) override { m_last = e->globalPosition().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const int x = e->globalPosition().toPoint().x();
        const int dx = x - m_last;
        m_last = x;
        if (dx) m_onDrag(dx);
    }

private:
    std::function<void(int)> m_onDrag;
    int m_last = 0;
};

// The editing area: lays the editor, the handle and the preview out by the mode and ratio.
class MdArea : public QWidget {
public:
    MdArea(QWidget *parent, std::function<void()> relayout) : QWidget(parent), m_relayout(std::move(relayout)) {
        setObjectName(QStringLiteral("mdEditingArea"));
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_relayout(); }

private:
    std::function<void()> m_relayout;
};

QPushButton *mdIconBtn(QWidget *parent, const QString &icon, const QString &tooltip) {
    auto *b = new QPushButton(parent);
    b->setFixedSize(30, 28);
    b->setFlat(true);
    b->setToolTip(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("mdIcon", icon);
    return b;
}

void mdPaintIconBtn(QPushButton *b, bool active = false) {
    const QString icon = b->property("mdIcon").toString();
    QColor c = active ? kMdAccent : AppTheme::colors().onSurfaceVariant;
    if (!b->isEnabled()) c = AppTheme::withOpacity(c, 0.35);
    b->setIcon(MaterialIcons::icon(icon, c, 16));
    b->setIconSize(QSize(16, 16));
    b->setStyleSheet(active ? QStringLiteral("QPushButton { background: %1; border: none; border-radius: 6px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(kMdAccent, 0.15)))
                            : QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 6px; }"
                                             "QPushButton:hover { background: %1; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(AppTheme::colors().onSurface, 0.08))));
}

QPushButton *mdHeaderBtn(QWidget *parent, const QString &icon, const QString &label) {
    auto *b = new QPushButton(Kit::buttonText(label), parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("mdIcon", icon);
    QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
    f.setPointSizeF(12 * 0.75);
    b->setFont(f);
    return b;
}

void mdPaintHeaderBtn(QPushButton *b, const QString &iconOverride = {}) {
    const QColor c = b->isEnabled() ? AppTheme::colors().onSurface : AppTheme::withOpacity(AppTheme::colors().onSurface, 0.4);
    b->setIcon(MaterialIcons::icon(iconOverride.isEmpty() ? b->property("mdIcon").toString() : iconOverride, c, 15));
    b->setIconSize(QSize(15, 15));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; border-radius: 6px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(AppTheme::css(c), AppTheme::css(AppTheme::withOpacity(AppTheme::colors().onSurface, 0.08))));
}

} // namespace

namespace mdview {

QString starterDocument() {
    return QStringLiteral("# Judul Dokumen\n"
                          "\n"
                          "> Tulis ringkasan dokumen di sini.\n"
                          "\n"
                          "## Pendahuluan\n"
                          "\n"
                          "Isi paragraf di sini. Gunakan tombol toolbar di atas untuk memformat teks.\n"
                          "\n"
                          "## Daftar\n"
                          "\n"
                          "- Item pertama\n"
                          "- Item kedua\n"
                          "- [x] Tugas selesai\n"
                          "- [ ] Tugas belum selesai\n"
                          "\n"
                          "## Kode\n"
                          "\n"
                          "```dart\n"
                          "void main() {\n"
                          "  print('Hello Markdown!');\n"
                          "}\n"
                          "```\n"
                          "\n"
                          "## Tabel\n"
                          "\n"
                          "| Format     | Contoh           |\n"
                          "|------------|------------------|\n"
                          "| **Tebal**  | `**teks**`       |\n"
                          "| *Miring*   | `*teks*`         |\n"
                          "| `Code`     | `` `kode` ``     |\n");
}

ViewModeToggle::ViewModeToggle(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mdViewModeToggle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    const QList<std::tuple<ViewMode, QString, QString>> segments = {
        {ViewMode::editor, QStringLiteral("edit"), tr_("mdview_editor_only")},
        {ViewMode::split, QStringLiteral("vertical_split"), QStringLiteral("Split")},
        {ViewMode::preview, QStringLiteral("visibility"), tr_("mdview_preview_only")},
    };
    for (const auto &[mode, icon, tip] : segments) {
        auto *b = new QPushButton(this);
        b->setFixedSize(30, 26);
        b->setFlat(true);
        b->setToolTip(tip);
        b->setProperty("mdIcon", icon);
        b->setCursor(Qt::PointingHandCursor);
        const ViewMode m = mode;
        connect(b, &QPushButton::clicked, this, [this, m] { Q_EMIT changed(m); });
        row->addWidget(b);
        m_segments.append({mode, b});
    }
    setMode(ViewMode::split);
}

void ViewModeToggle::setMode(ViewMode mode) {
    for (const auto &[m, b] : m_segments) {
        const bool on = m == mode;
        const QColor c = on ? kMdAccent : AppTheme::colors().onSurfaceVariant;
        b->setIcon(MaterialIcons::icon(b->property("mdIcon").toString(), c, 15));
        b->setIconSize(QSize(15, 15));
        b->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; border: none; border-radius: 6px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(kMdAccent, 0.15)))
                            : QStringLiteral("QPushButton { background: transparent; border: none; }"));
        b->setProperty("active", on);
    }
}

QPushButton *ViewModeToggle::segment(ViewMode mode) const {
    for (const auto &[m, b] : m_segments)
        if (m == mode) return b;
    return nullptr;
}

} // namespace mdview

// --- construction ------------------------------------------------------------------------------

MarkdownViewerScreen::MarkdownViewerScreen(QWidget *parent, Timings timings) : QWidget(parent), m_timings(timings) {
    setObjectName(QStringLiteral("markdownViewerScreen"));
    m_previewText = starterDocument();
    m_editCtrl = new CodeTextController(starterDocument(), this);
    m_previewDebounce = new QTimer(this);
    m_previewDebounce->setSingleShot(true);
    m_previewDebounce->setInterval(m_timings.previewMs);
    connect(m_previewDebounce, &QTimer::timeout, this, &MarkdownViewerScreen::runPreviewTimerNow);
    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setSingleShot(true);
    m_autosaveTimer->setInterval(m_timings.autosaveMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, &MarkdownViewerScreen::runAutosaveTimerNow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    buildToolbar(column);
    buildBody(column);

    connect(m_editCtrl, &CodeTextController::changed, this, [this, last = m_editCtrl->revision()]() mutable {
        // A change of the selection alone is no edit.
        if (m_editCtrl->revision() == last) return;
        last = m_editCtrl->revision();
        _onTextChanged();
    });

    // Focus elsewhere in the screen (a toolbar button): the same keys as shortcuts; in the
    // editor the event filter takes them first.
    for (const Qt::Key key : {Qt::Key_B, Qt::Key_I, Qt::Key_K, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_S}) {
        auto *sc = new QShortcut(QKeySequence(Qt::ControlModifier | key), this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        sc->setAutoRepeat(true);
        connect(sc, &QShortcut::activated, this, [this, key] { runChord(key); });
    }

    _refreshRecent();
    restyle();
    rebuild();
}

MarkdownViewerScreen::~MarkdownViewerScreen() {
    // A write still pending runs now rather than dropping the last edits.
    const bool pending = m_autosaveTimer->isActive();
    m_previewDebounce->stop();
    m_autosaveTimer->stop();
    if (pending) _autosave();
    disconnect(m_editCtrl, nullptr, this, nullptr);
}

void MarkdownViewerScreen::buildHeader(QVBoxLayout *column) {
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("mdHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(6);
    m_icon = new QLabel(m_header);
    m_icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("description"), kMdAccent, 18));
    row->addWidget(m_icon);
    auto *name = new ElidedLabel(m_doc.name, m_header);
    name->setObjectName(QStringLiteral("mdDocName"));
    m_name = name;
    QFont nf = AppTheme::font(AppTheme::TextRole::titleSmall);
    nf.setPointSizeF(14 * 0.75 * 1.0);
    nf.setPointSizeF(10.5);
    nf.setWeight(QFont::DemiBold);
    m_name->setFont(nf);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_name, 0);
    m_marker = new MdMarker(m_header);
    row->addWidget(m_marker);
    m_counts = new QLabel(m_header);
    m_counts->setObjectName(QStringLiteral("mdCounts"));
    m_counts->setFont(AppTheme::monospaceFont(11 * 0.75));
    row->addSpacing(6);
    row->addWidget(m_counts);
    row->addStretch(1);

    m_undoBtn = mdIconBtn(m_header, QStringLiteral("undo"), KeyHint::inText(QStringLiteral("Undo ⌘Z")));
    m_redoBtn = mdIconBtn(m_header, QStringLiteral("redo"), KeyHint::inText(QStringLiteral("Redo ⌘⇧Z")));
    m_outlineBtn = mdIconBtn(m_header, QStringLiteral("toc"), QStringLiteral("Outline"));
    m_findBtn = mdIconBtn(m_header, QStringLiteral("find_replace"), KeyHint::inText(QStringLiteral("Find & Replace ⌘F")));
    m_undoBtn->setObjectName(QStringLiteral("mdUndo"));
    m_redoBtn->setObjectName(QStringLiteral("mdRedo"));
    m_outlineBtn->setObjectName(QStringLiteral("mdOutlineButton"));
    m_findBtn->setObjectName(QStringLiteral("mdFind"));
    m_undoBtn->setEnabled(false);
    m_redoBtn->setEnabled(false);
    connect(m_undoBtn, &QPushButton::clicked, this, [this] { m_editor->undo(); });
    connect(m_redoBtn, &QPushButton::clicked, this, [this] { m_editor->redo(); });
    connect(m_outlineBtn, &QPushButton::clicked, this, [this] { setShowOutline(!m_showOutline); });
    connect(m_findBtn, &QPushButton::clicked, this, [this] {
        if (m_editor && m_editor->isVisible()) m_editor->openFindBar(true);
    });
    for (QPushButton *b : {m_undoBtn, m_redoBtn, m_outlineBtn, m_findBtn}) row->addWidget(b);

    m_toggle = new ViewModeToggle(m_header);
    connect(m_toggle, &ViewModeToggle::changed, this, &MarkdownViewerScreen::setViewMode);
    row->addWidget(m_toggle);

    m_newBtn = mdHeaderBtn(m_header, QStringLiteral("note_add"), tr_("mdview_new"));
    m_newBtn->setObjectName(QStringLiteral("mdNew"));
    connect(m_newBtn, &QPushButton::clicked, this, &MarkdownViewerScreen::_newDoc);
    row->addWidget(m_newBtn);

    m_openBtn = new QToolButton(m_header);
    m_openBtn->setObjectName(QStringLiteral("mdOpen"));
    m_openBtn->setText(tr_("mdview_open"));
    m_openBtn->setToolTip(tr_("mdview_open_recent_tooltip"));
    m_openBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_openBtn->setPopupMode(QToolButton::InstantPopup);
    m_openBtn->setCursor(Qt::PointingHandCursor);
    m_openBtn->setAutoRaise(true);
    auto *menu = new QMenu(m_openBtn);
    menu->setObjectName(QStringLiteral("mdOpenMenu"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const QColor ic = AppTheme::colors().onSurfaceVariant;
        const auto entries = openMenuEntries();
        for (int i = 0; i < entries.size(); ++i) {
            if (i == 1) menu->addSeparator();
            QAction *a = menu->addAction(MaterialIcons::icon(i == 0 ? QStringLiteral("folder_open") : QStringLiteral("history"), ic, 18),
                                         entries[i].first);
            const QString value = entries[i].second;
            connect(a, &QAction::triggered, this, [this, value] { chooseOpenEntry(value); });
        }
    });
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 8px; }"));
    m_openBtn->setMenu(menu);
    row->addWidget(m_openBtn);

    m_saveBtn = mdHeaderBtn(m_header, QStringLiteral("save"), tr_("mdview_save"));
    m_saveBtn->setObjectName(QStringLiteral("mdSave"));
    connect(m_saveBtn, &QPushButton::clicked, this, [this] { _save(); });
    row->addWidget(m_saveBtn);

    m_exportBtn = mdHeaderBtn(m_header, QStringLiteral("ios_share"), QStringLiteral("Export"));
    m_exportBtn->setObjectName(QStringLiteral("mdExport"));
    connect(m_exportBtn, &QPushButton::clicked, this, &MarkdownViewerScreen::_showExportMenu);
    row->addWidget(m_exportBtn);
    column->addWidget(m_header);
}

void MarkdownViewerScreen::buildToolbar(QVBoxLayout *column) {
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mdToolbar"));
    scroll->setFixedHeight(40);
    scroll->setFrameStyle(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget(scroll);
    strip->setObjectName(QStringLiteral("mdToolbarStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(2);
    auto text = [&](const QString &label, const QString &tip, std::function<void()> run) {
        auto *b = new QPushButton(label, strip);
        b->setFixedSize(30, 28);
        b->setFlat(true);
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
        f.setPointSizeF(9);
        f.setBold(true);
        b->setFont(f);
        b->setProperty("mdTb", true);
        connect(b, &QPushButton::clicked, this, run);
        row->addWidget(b);
    };
    auto icon = [&](const QString &name, const QString &tip, std::function<void()> run) {
        QPushButton *b = mdIconBtn(strip, name, tip);
        b->setProperty("mdTb", true);
        connect(b, &QPushButton::clicked, this, run);
        row->addWidget(b);
    };
    auto divider = [&] {
        auto *d = new QFrame(strip);
        d->setObjectName(QStringLiteral("mdToolbarDivider"));
        d->setFixedSize(1, 18);
        d->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::colors().outlineVariant)));
        row->addSpacing(4);
        row->addWidget(d);
        row->addSpacing(4);
    };
    const auto ctrl = [](Qt::Key k) { return mdKey(Qt::ControlModifier | k); };
    text(QStringLiteral("H1"), QStringLiteral("Heading 1 ") + ctrl(Qt::Key_1), [this] { _prefixLines(QStringLiteral("# ")); });
    text(QStringLiteral("H2"), QStringLiteral("Heading 2 ") + ctrl(Qt::Key_2), [this] { _prefixLines(QStringLiteral("## ")); });
    text(QStringLiteral("H3"), QStringLiteral("Heading 3 ") + ctrl(Qt::Key_3), [this] { _prefixLines(QStringLiteral("### ")); });
    divider();
    icon(QStringLiteral("format_bold"), QStringLiteral("Bold ") + ctrl(Qt::Key_B),
         [this] { _wrap(QStringLiteral("**"), QStringLiteral("**"), QStringLiteral("tebal")); });
    icon(QStringLiteral("format_italic"), QStringLiteral("Italic ") + ctrl(Qt::Key_I),
         [this] { _wrap(QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("miring")); });
    icon(QStringLiteral("format_strikethrough"), QStringLiteral("Strikethrough"),
         [this] { _wrap(QStringLiteral("~~"), QStringLiteral("~~"), QStringLiteral("coret")); });
    icon(QStringLiteral("code"), QStringLiteral("Inline code"), [this] { _wrap(QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("kode")); });
    divider();
    icon(QStringLiteral("format_list_bulleted"), QStringLiteral("Bullet list"), [this] { _prefixLines(QStringLiteral("- ")); });
    icon(QStringLiteral("format_list_numbered"), QStringLiteral("Numbered list"), [this] { _prefixLines(QString(), true); });
    icon(QStringLiteral("checklist"), QStringLiteral("Checklist"), [this] { _prefixLines(QStringLiteral("- [ ] ")); });
    icon(QStringLiteral("format_quote"), QStringLiteral("Quote"), [this] { _prefixLines(QStringLiteral("> ")); });
    divider();
    icon(QStringLiteral("data_object"), QStringLiteral("Code block"), [this] { _insertBlock(kCodeBlock); });
    icon(QStringLiteral("table_chart"), tr_("mdview_table"), [this] { _insertBlock(kTableBlock); });
    icon(QStringLiteral("horizontal_rule"), tr_("mdview_divider"), [this] { _insertBlock(QStringLiteral("---")); });
    icon(QStringLiteral("link"), QStringLiteral("Link ") + ctrl(Qt::Key_K),
         [this] { _wrap(QStringLiteral("["), QStringLiteral("](https://)"), QStringLiteral("teks link")); });
    icon(QStringLiteral("image"), tr_("mdview_image"), [this] { _insertBlock(QStringLiteral("![alt text](url)")); });
    row->addStretch(1);
    scroll->setWidget(strip);
    m_toolbar = scroll;
    column->addWidget(scroll);
}

void MarkdownViewerScreen::buildBody(QVBoxLayout *column) {
    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_outline = new QWidget(body);
    m_outline->setObjectName(QStringLiteral("mdOutline"));
    m_outline->setAttribute(Qt::WA_StyledBackground);
    m_outline->setFixedWidth(220);
    auto *oc = new QVBoxLayout(m_outline);
    oc->setContentsMargins(0, 0, 0, 0);
    oc->setSpacing(0);
    auto *top = new QWidget(m_outline);
    auto *tr = new QHBoxLayout(top);
    tr->setContentsMargins(12, 8, 6, 8);
    auto *ti = new QLabel(top);
    ti->setPixmap(MaterialIcons::pixmap(QStringLiteral("toc"), kMdAccent, 16));
    tr->addWidget(ti);
    auto *tt = new QLabel(QStringLiteral("Outline"), top);
    QFont tf = AppTheme::font(AppTheme::TextRole::titleSmall);
    tf.setPointSizeF(13 * 0.75);
    tf.setBold(true);
    tt->setFont(tf);
    tr->addWidget(tt, 1);
    QPushButton *close = mdIconBtn(top, QStringLiteral("close"), QString());
    close->setObjectName(QStringLiteral("mdOutlineClose"));
    connect(close, &QPushButton::clicked, this, [this] { setShowOutline(false); });
    tr->addWidget(close);
    oc->addWidget(top);
    auto *list = new QScrollArea(m_outline);
    list->setFrameStyle(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listBody = new QWidget(list);
    listBody->setObjectName(QStringLiteral("mdOutlineList"));
    m_outlineList = new QVBoxLayout(listBody);
    m_outlineList->setContentsMargins(0, 0, 0, 8);
    m_outlineList->setSpacing(0);
    list->setWidget(listBody);
    oc->addWidget(list, 1);
    m_outline->hide();
    row->addWidget(m_outline);

    m_area = new MdArea(body, [this] { layoutArea(); });
    SyntaxCodeEditor::Params p;
    p.controller = m_editCtrl;
    p.language = QStringLiteral("markdown");
    p.isDark = AppTheme::isDark();
    p.accentColor = kMdAccent;
    p.focusOnJump = true;
    p.onEnter = [this] { return _handleMarkdownEnter(); };
    m_editor = new SyntaxCodeEditor(p, m_area);
    m_editor->setObjectName(QStringLiteral("mdEditor"));
    m_handle = new MdSplitHandle(m_area, [this](int dx) { dragSplit(dx); });
    m_preview = new MarkdownPreviewPane(m_area);
    m_preview->setMarkdown(m_previewText);
    connect(m_preview, &MarkdownPreviewPane::linkActivated, this, &MarkdownViewerScreen::_openLink);
    connect(editorScroll(), &QScrollBar::valueChanged, this, &MarkdownViewerScreen::_syncFromEditor);
    connect(previewScroll(), &QScrollBar::valueChanged, this, &MarkdownViewerScreen::_syncFromPreview);
    if (QTextDocument *doc = m_editor->textArea()->document()) {
        connect(doc, &QTextDocument::undoAvailable, this, [this](bool on) {
            m_undoBtn->setEnabled(on);
            mdPaintIconBtn(m_undoBtn);
        });
        connect(doc, &QTextDocument::redoAvailable, this, [this](bool on) {
            m_redoBtn->setEnabled(on);
            mdPaintIconBtn(m_redoBtn);
        });
    }
    m_editor->textArea()->installEventFilter(this);
    row->addWidget(m_area, 1);
    column->addWidget(body, 1);
}

SyntaxCodeEditor *MarkdownViewerScreen::editor() const { return m_editor; }
MarkdownPreviewPane *MarkdownViewerScreen::preview() const { return m_preview; }
QScrollBar *MarkdownViewerScreen::editorScroll() const { return m_editor->textArea()->verticalScrollBar(); }
QScrollBar *MarkdownViewerScreen::previewScroll() const { return m_preview->verticalScrollBar(); }

void MarkdownViewerScreen::restyle() {
    const auto &c = AppTheme::colors();
    m_builtDark = AppTheme::isDark();
    const QColor bar = m_builtDark ? QColor(0x161B22) : QColor(0xF8FAFC);
    m_header->setStyleSheet(QStringLiteral("#mdHeader { background: %1; border-bottom: 1px solid %2; }").arg(AppTheme::css(bar), AppTheme::css(c.outlineVariant)));
    m_toolbar->setStyleSheet(QStringLiteral("#mdToolbar, #mdToolbarStrip { background: %1; border-bottom: 1px solid %2; }"
                                            "QPushButton { color: %3; background: transparent; border: none; border-radius: 6px; padding: 0px; min-width: 0px; }"
                                            "QPushButton:hover { background: %4; }")
                                 .arg(AppTheme::css(bar), AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface),
                                      AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08))));
    m_outline->setStyleSheet(QStringLiteral("#mdOutline { background: %1; border-right: 1px solid %2; } #mdOutlineList { background: %1; }")
                                 .arg(AppTheme::css(bar), AppTheme::css(c.outlineVariant)));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_counts->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    for (QPushButton *b : m_toolbar->findChildren<QPushButton *>())
        if (!b->property("mdIcon").toString().isEmpty()) mdPaintIconBtn(b);
    mdPaintIconBtn(m_undoBtn);
    mdPaintIconBtn(m_redoBtn);
    mdPaintIconBtn(m_outlineBtn, m_showOutline);
    mdPaintIconBtn(m_findBtn);
    mdPaintHeaderBtn(m_newBtn);
    mdPaintHeaderBtn(m_saveBtn, m_saving ? QStringLiteral("hourglass_empty") : QString());
    mdPaintHeaderBtn(m_exportBtn);
    m_openBtn->setIcon(MaterialIcons::icon(QStringLiteral("folder_open"), c.onSurface, 15));
    m_openBtn->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; font-size: 9pt; } QToolButton::menu-indicator { image: none; }")
                                 .arg(AppTheme::css(c.onSurface)));
    m_toggle->setMode(m_viewMode);
    SyntaxCodeEditor::Params p = m_editor->params();
    if (p.isDark != m_builtDark) {
        p.isDark = m_builtDark;
        m_editor->setParams(p);
    }
}

void MarkdownViewerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_builtDark)) {
        restyle();
        rebuild();
    }
}

void MarkdownViewerScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_recoveryChecked) return;
    m_recoveryChecked = true;
    QTimer::singleShot(0, this, &MarkdownViewerScreen::_checkRecovery);
}

// --- rebuilds ----------------------------------------------------------------------------------

void MarkdownViewerScreen::rebuild() {
    ++m_rebuilds;
    m_name->setText(m_doc.name);
    if (auto *e = dynamic_cast<ElidedLabel *>(m_name)) e->setFullText(m_doc.name);
    m_marker->setVisible(m_doc.dirty);
    const DocumentStats s = DocumentStats::of(m_editCtrl->text());
    m_counts->setText(QStringLiteral("%1 %2 · %3 char · %4m read").arg(s.wordCount).arg(tr_("mdview_words")).arg(s.charCount).arg(s.readingMinutes));
    m_saveBtn->setEnabled(!m_saving);
    mdPaintHeaderBtn(m_saveBtn, m_saving ? QStringLiteral("hourglass_empty") : QString());
    mdPaintIconBtn(m_outlineBtn, m_showOutline);
    m_toggle->setMode(m_viewMode);
    const bool previewShown = m_viewMode != ViewMode::editor;
    if (previewShown && m_preview->markdown() != m_previewText) m_preview->setMarkdown(m_previewText);
    m_previewStale = !previewShown && m_preview->markdown() != m_previewText;
    if (m_showOutline) rebuildOutline();
    m_outline->setVisible(m_showOutline);
    layoutArea();
}

void MarkdownViewerScreen::rebuildOutline() {
    while (QLayoutItem *item = m_outlineList->takeAt(0)) {
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto &c = AppTheme::colors();
    const QList<Heading> headings = parseHeadings(m_editCtrl->text());
    if (headings.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Tidak ada heading"), m_outlineList->parentWidget());
        none->setObjectName(QStringLiteral("mdOutlineEmpty"));
        none->setAlignment(Qt::AlignCenter);
        QFont f = AppTheme::font(AppTheme::TextRole::bodySmall);
        f.setPointSizeF(11 * 0.75);
        none->setFont(f);
        none->setStyleSheet(QStringLiteral("color: %1; padding: 16px;").arg(AppTheme::css(c.secondaryText)));
        m_outlineList->addWidget(none);
    }
    for (const Heading &h : headings) {
        auto *entry = new QPushButton(m_outlineList->parentWidget());
        entry->setObjectName(QStringLiteral("mdOutlineEntry"));
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        auto *label = new ElidedLabel(h.text, entry);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = AppTheme::font(AppTheme::TextRole::bodyMedium);
        f.setPointSizeF((h.level <= 2 ? 12.5 : 11.5) * 0.75);
        f.setWeight(h.level <= 2 ? QFont::DemiBold : QFont::Normal);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(h.level == 1 ? c.mainText : c.secondaryText)));
        auto *l = new QHBoxLayout(entry);
        l->setContentsMargins(14 + 12 * (h.level - 1), 5, 8, 5);
        l->addWidget(label);
        entry->setMinimumHeight(QFontMetrics(f).height() + 10);
        entry->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; } QPushButton:hover { background: %1; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
        entry->setProperty("mdHeadingText", h.text);
        const Heading copy = h;
        connect(entry, &QPushButton::clicked, this, [this, copy] { _jumpToHeading(copy); });
        m_outlineList->addWidget(entry);
    }
    m_outlineList->addStretch(1);
}

void MarkdownViewerScreen::layoutArea() {
    const QRect r = m_area->rect();
    const bool split = m_viewMode == ViewMode::split;
    m_editor->setVisible(m_viewMode != ViewMode::preview);
    m_preview->setVisible(m_viewMode != ViewMode::editor);
    m_handle->setVisible(split);
    if (m_viewMode == ViewMode::editor) {
        m_editor->setGeometry(r);
    } else if (m_viewMode == ViewMode::preview) {
        m_preview->setGeometry(r);
    } else {
        const int usable = std::max(0, r.width() - kMdHandle);
        const int editorW = int(std::clamp(m_splitRatio * usable, 0.2 * usable, 0.8 * usable));
        m_editor->setGeometry(0, 0, editorW, r.height());
        m_handle->setGeometry(editorW, 0, kMdHandle, r.height());
        m_preview->setGeometry(editorW + kMdHandle, 0, r.width() - editorW - kMdHandle, r.height());
    }
}

void MarkdownViewerScreen::setViewMode(ViewMode mode) {
    m_viewMode = mode;
    rebuild();
}

void MarkdownViewerScreen::setShowOutline(bool show) {
    m_showOutline = show;
    rebuild();
}

void MarkdownViewerScreen::dragSplit(int dx) {
    const int usable = std::max(1, m_area->width() - kMdHandle);
    const qreal editorW = std::clamp(m_splitRatio * usable, 0.2 * usable, 0.8 * usable);
    m_splitRatio = std::clamp((editorW + dx) / usable, 0.2, 0.8);
    layoutArea();
}

void MarkdownViewerScreen::_syncFromEditor() {
    QScrollBar *own = editorScroll();
    QScrollBar *other = previewScroll();
    if (m_viewMode != ViewMode::split || m_syncingScroll || own->maximum() <= 0 || other->maximum() <= 0) return;
    m_syncingScroll = true;
    other->setValue(std::clamp(int(qreal(own->value()) / own->maximum() * other->maximum()), 0, other->maximum()));
    m_syncingScroll = false;
}

void MarkdownViewerScreen::_syncFromPreview() {
    QScrollBar *own = previewScroll();
    QScrollBar *other = editorScroll();
    if (m_viewMode != ViewMode::split || m_syncingScroll || own->maximum() <= 0 || other->maximum() <= 0) return;
    m_syncingScroll = true;
    other->setValue(std::clamp(int(qreal(own->value()) / own->maximum() * other->maximum()), 0, other->maximum()));
    m_syncingScroll = false;
}

void MarkdownViewerScreen::_jumpToHeading(const Heading &heading) {
    if (m_viewMode != ViewMode::preview) m_editor->jumpToLine(heading.line + 1);
    const QString text = m_editCtrl->text();
    if (!text.isEmpty() && m_viewMode != ViewMode::editor) {
        const bool was = m_syncingScroll;
        m_syncingScroll = true;
        QScrollBar *bar = previewScroll();
        bar->setValue(std::clamp(int(qreal(heading.offset) / text.size() * bar->maximum()), 0, bar->maximum()));
        m_syncingScroll = was;
    }
}

// --- edits -------------------------------------------------------------------------------------

void MarkdownViewerScreen::_onTextChanged() {
    ++m_generation;
    const bool wasDirty = m_doc.dirty;
    m_doc.dirty = true;
    m_previewDebounce->start(m_timings.previewMs);
    m_autosaveTimer->start(m_timings.autosaveMs);
    if (!wasDirty && !m_replacing) rebuild();
}

void MarkdownViewerScreen::runPreviewTimerNow() {
    m_previewDebounce->stop();
    m_previewText = m_editCtrl->text();
    rebuild();
}

void MarkdownViewerScreen::runAutosaveTimerNow() {
    m_autosaveTimer->stop();
    _autosave();
}

bool MarkdownViewerScreen::writeText(const QString &path, QString *error) {
    return DurableFile::write(path, m_editCtrl->text().toUtf8(), error);
}

void MarkdownViewerScreen::_autosave() {
    if (!m_doc.dirty) return;
    const quint64 taken = m_generation;
    if (!m_doc.path) {
        const QString recovery = _recoveryFile();
        if (!recovery.isEmpty()) DurableFile::write(recovery, m_editCtrl->text().toUtf8());
        return;
    }
    if (!writeText(*m_doc.path, nullptr)) return;
    if (m_generation == taken) {
        m_doc.dirty = false;
        rebuild();
    }
}

void MarkdownViewerScreen::replaceDocument(const QString &text, MdDocument doc) {
    m_replacing = true;
    m_editCtrl->setText(text);
    m_replacing = false;
    m_previewText = text;
    m_doc = std::move(doc);
    rebuild();
}

EditValue MarkdownViewerScreen::currentValue() const {
    // The editor's own selection: a selection change alone is not copied to the controller.
    const TextSelection s = m_editor ? m_editor->hostSelection() : m_editCtrl->selection();
    EditValue v;
    v.text = m_editCtrl->text();
    v.start = std::min(s.base, s.extent);
    v.end = std::max(s.base, s.extent);
    if (v.start < 0 || v.end < 0) v.start = v.end = -1;
    return v;
}

void MarkdownViewerScreen::applyValue(const std::optional<EditValue> &value, bool refocus) {
    if (value) {
        TextSelection sel;
        sel.base = value->start;
        sel.extent = value->end;
        m_editCtrl->setValue(value->text, sel);
    }
    if (refocus && m_editor->isVisible()) m_editor->textArea()->setFocus();
}

void MarkdownViewerScreen::_wrap(const QString &before, const QString &after, const QString &placeholder) {
    applyValue(wrap(currentValue(), before, after, placeholder), true);
}

void MarkdownViewerScreen::_prefixLines(const QString &prefix, bool ordered) {
    applyValue(prefixLines(currentValue(), prefix, ordered), true);
}

void MarkdownViewerScreen::_insertBlock(const QString &block) { applyValue(insertBlock(currentValue(), block), true); }

bool MarkdownViewerScreen::_handleMarkdownEnter() {
    const std::optional<EditValue> next = markdownEnter(currentValue());
    if (!next) return false;
    applyValue(next, false);
    return true;
}

// --- keys --------------------------------------------------------------------------------------

bool MarkdownViewerScreen::chordIsMine(const QKeyEvent &event) const {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier) return false;
    switch (event.key()) {
    case Qt::Key_B:
    case Qt::Key_I:
    case Qt::Key_K:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_S: return true;
    default: return false;
    }
}

void MarkdownViewerScreen::runChord(int key) {
    switch (key) {
    case Qt::Key_B: return _wrap(QStringLiteral("**"), QStringLiteral("**"), QStringLiteral("tebal"));
    case Qt::Key_I: return _wrap(QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("miring"));
    case Qt::Key_K: return _wrap(QStringLiteral("["), QStringLiteral("](https://)"), QStringLiteral("teks link"));
    case Qt::Key_1: return _prefixLines(QStringLiteral("# "));
    case Qt::Key_2: return _prefixLines(QStringLiteral("## "));
    case Qt::Key_3: return _prefixLines(QStringLiteral("### "));
    case Qt::Key_S: _save(); return;
    default: return;
    }
}

bool MarkdownViewerScreen::keepsKey(const QKeyEvent &event) const { return chordIsMine(event); }

bool MarkdownViewerScreen::eventFilter(QObject *watched, QEvent *event) {
    // The text area would take some of these chords as its own editing keys (Ctrl+K deletes to
    // the line's end); the screen's shortcuts have them instead.
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && chordIsMine(*static_cast<QKeyEvent *>(event))) {
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        runChord(static_cast<QKeyEvent *>(event)->key());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- lifecycle ---------------------------------------------------------------------------------

void MarkdownViewerScreen::_snack(const QString &message, bool success) {
    FloatingMessage::show(this, message, 2000, success ? std::optional<QColor>(kMdSuccess) : std::nullopt);
}

void MarkdownViewerScreen::setDiscardAnswerForTesting(std::function<DiscardChoice(const QString &)> answer) {
    mdDiscardAnswer() = std::move(answer);
}

void MarkdownViewerScreen::_confirmDiscard(std::function<void(bool)> then) {
    const QString body = m_doc.name + QLatin1Char(' ') + tr_("mdview_unsaved_changes_body");
    QPointer<MarkdownViewerScreen> self(this);
    auto answered = [self, then](DiscardChoice choice) {
        if (!self) return;
        if (choice == DiscardChoice::saveFirst) {
            then(false);
            self->_save();
            return;
        }
        then(choice == DiscardChoice::discard);
    };
    if (mdDiscardAnswer()) return answered(mdDiscardAnswer()(body));
    auto *box = new QMessageBox(QMessageBox::Warning, tr_("mdview_discard_changes_title"), body, QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = box->addButton(tr_("mdview_cancel"), QMessageBox::RejectRole);
    QPushButton *saveFirst = box->addButton(tr_("mdview_save_first"), QMessageBox::AcceptRole);
    QPushButton *discard = box->addButton(tr_("mdview_discard"), QMessageBox::DestructiveRole);
    discard->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::colors().error)));
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [box, saveFirst, discard, answered](int) {
        QAbstractButton *b = box->clickedButton();
        answered(b == discard ? DiscardChoice::discard : b == saveFirst ? DiscardChoice::saveFirst : DiscardChoice::cancel);
    });
    box->open();
}

void MarkdownViewerScreen::_newDoc() {
    auto go = [this](bool ok) {
        if (!ok) return;
        replaceDocument(starterDocument(), MdDocument{});
    };
    if (m_doc.dirty) _confirmDiscard(go);
    else go(true);
}

void MarkdownViewerScreen::_openFile() {
    auto pick = [this](bool ok) {
        if (!ok) return;
        FilePicker::Options o;
        o.filter = QStringLiteral("Markdown (*.md *.markdown *.txt *.text)");
        table_tools::onSettled(
            this, FilePicker::openFile(this, tr_("mdview_open_md_file"), o),
            [this](const std::optional<QString> &path) {
                if (!path) return;
                QFile file(*path);
                if (!file.open(QIODevice::ReadOnly)) return _snack(tr_("mdview_open_failed") + QStringLiteral(": ") + file.errorString());
                const QString text = QString::fromUtf8(file.readAll());
                const QString name = QFileInfo(*path).fileName();
                replaceDocument(text, MdDocument{name, *path, false});
                RecentDocsManager::addRecent(name, *path);
                _refreshRecent();
            },
            [this](const QString &error) { _snack(tr_("mdview_open_failed") + QStringLiteral(": ") + error); });
    };
    if (m_doc.dirty) _confirmDiscard(pick);
    else pick(true);
}

void MarkdownViewerScreen::_openRecent(const QString &title, const QString &path) {
    if (!QFileInfo(path).isFile()) {
        RecentDocsManager::removeRecent(path);
        _refreshRecent();
        _snack(tr_("mdview_file_not_found_removed"));
        return;
    }
    auto go = [this, title, path](bool ok) {
        if (!ok) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return _snack(tr_("mdview_open_failed") + QStringLiteral(": ") + file.errorString());
        replaceDocument(QString::fromUtf8(file.readAll()), MdDocument{title, path, false});
        RecentDocsManager::addRecent(title, path);
        _refreshRecent();
    };
    if (m_doc.dirty) _confirmDiscard(go);
    else go(true);
}

QFuture<bool> MarkdownViewerScreen::_save() {
    if (!m_doc.path) return _saveAs();
    const quint64 taken = m_generation;
    QString error;
    if (!writeText(*m_doc.path, &error)) {
        _snack(tr_("mdview_save_failed") + QStringLiteral(": ") + error);
        return async::ready(false);
    }
    if (m_generation == taken) m_doc.dirty = false;
    m_autosaveTimer->stop();
    RecentDocsManager::addRecent(m_doc.name, *m_doc.path);
    _clearRecovery();
    _refreshRecent();
    _snack(tr_("mdview_saved") + QStringLiteral(": ") + m_doc.name, true);
    return async::ready(!m_doc.dirty);
}

QFuture<bool> MarkdownViewerScreen::_saveAs() {
    m_saving = true;
    rebuild();
    const QString folder = AppPaths::documents();
    FilePicker::Options o;
    o.filter = QStringLiteral("Markdown (*.md *.txt)");
    o.startIn = folder.isEmpty() ? m_doc.name : folder + QLatin1Char('/') + m_doc.name;
    auto promise = async::startedPromise<bool>();
    QPointer<MarkdownViewerScreen> self(this);
    table_tools::onSettled(
        this, FilePicker::saveFile(this, tr_("mdview_save_md_file"), o),
        [this, promise](const std::optional<QString> &chosen) {
            bool saved = false;
            if (chosen && !chosen->isEmpty()) {
                QString path = *chosen;
                if (!path.endsWith(QStringLiteral(".md")) && !path.endsWith(QStringLiteral(".txt"))) path += QStringLiteral(".md");
                const quint64 taken = m_generation;
                QString error;
                if (writeText(path, &error)) {
                    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
                    m_doc = MdDocument{name, path, m_generation != taken};
                    m_autosaveTimer->stop();
                    RecentDocsManager::addRecent(name, path);
                    _clearRecovery();
                    _refreshRecent();
                    _snack(tr_("mdview_saved") + QStringLiteral(": ") + name, true);
                    saved = !m_doc.dirty;
                } else {
                    _snack(QStringLiteral("Gagal simpan: ") + error);
                }
            }
            m_saving = false;
            rebuild();
            async::settleOnce(promise, saved);
        },
        [this, promise](const QString &error) {
            _snack(QStringLiteral("Gagal simpan: ") + error);
            m_saving = false;
            rebuild();
            async::settleOnce(promise, false);
        });
    return promise->future();
}

QString MarkdownViewerScreen::_recoveryFile() {
    const QString folder = AppPaths::documents();
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/.wrenfold_md_recovery.md");
}

void MarkdownViewerScreen::_clearRecovery() {
    const QString path = _recoveryFile();
    if (!path.isEmpty() && QFileInfo(path).isFile()) QFile::remove(path);
}

void MarkdownViewerScreen::_checkRecovery() {
    const QString path = _recoveryFile();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty() || text == starterDocument()) return;
    QPointer<MarkdownViewerScreen> self(this);
    FloatingMessage::show(this, QStringLiteral("Ditemukan draf yang belum tersimpan."), 0, std::nullopt, std::nullopt,
                          FloatingMessage::Action{QStringLiteral("Pulihkan"), [self, text] {
                                                      if (!self) return;
                                                      self->replaceDocument(text, MdDocument{QStringLiteral("Untitled.md"), std::nullopt, true});
                                                  }});
}

void MarkdownViewerScreen::_refreshRecent() {
    m_recent = RecentDocsManager::getRecent();
}

QList<QPair<QString, QString>> MarkdownViewerScreen::openMenuEntries() const {
    QList<QPair<QString, QString>> out{{tr_("mdview_open_file_ellipsis"), kMdOpenValue}};
    for (int i = 0; i < m_recent.size() && i < kMdRecentShown; ++i) out.append({m_recent[i].title, m_recent[i].path});
    return out;
}

void MarkdownViewerScreen::chooseOpenEntry(const QString &value) {
    for (const RecentDoc &r : m_recent) {
        if (r.path == value) return _openRecent(r.title.isEmpty() ? QStringLiteral("Untitled.md") : r.title, value);
    }
    _openFile();
}

void MarkdownViewerScreen::discardUnsavedChanges() {
    m_autosaveTimer->stop();
    m_doc.dirty = false;
    rebuild();
}

void MarkdownViewerScreen::handOverPendingWork() {
    if (m_autosaveTimer->isActive()) runAutosaveTimerNow();
}

void MarkdownViewerScreen::_openLink(const QString &target) {
    if (target.isEmpty()) return;
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    bool opened = false;
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))) {
        try {
            opened = UrlLauncher::open(url);
        } catch (const std::exception &) {
            opened = false;
        }
    }
    if (opened) return;
    QApplication::clipboard()->setText(target);
    _snack(tr_("mdview_link_copied") + QStringLiteral(": ") + target);
}

WF_TOOL_SCREEN(markdown, [](const ToolScreenContext &) -> QWidget * { return new MarkdownViewerScreen(); });
