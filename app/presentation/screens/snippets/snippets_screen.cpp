#include "presentation/screens/snippets/snippets_screen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/snippets/snippet_card.h"
#include "presentation/screens/snippets/snippet_chip.h"
#include "presentation/screens/snippets/snippet_editor_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {
constexpr int kLibrarySide = 16;
} // namespace

SnippetsScreen::SnippetsScreen(std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_store(stores<SnippetProvider>()), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("snippetsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildUi();
    connect(&m_store, &Store::changed, this, &SnippetsScreen::rebuild);
}

SnippetsScreen::~SnippetsScreen() = default;

QList<Snippet> SnippetsScreen::filtered(const SnippetProvider &store, const QString &query,
                                        std::optional<SnippetCategory> category) {
    QList<Snippet> list = query.isEmpty() ? store.snippets() : store.search(query);
    if (category) list.removeIf([&](const Snippet &s) { return s.category != *category; });
    return list;
}

bool SnippetsScreen::shows(const Snippet &s, const QString &query, std::optional<SnippetCategory> category) {
    if (category && s.category != *category) return false;
    return query.trimmed().isEmpty() || SnippetProvider::matches(s, query);
}

QString SnippetsScreen::localizedTitle(const Snippet &s) {
    return s.builtInKey ? AppStrings::of(*s.builtInKey + QStringLiteral("_title")) : s.title;
}

QString SnippetsScreen::localizedDesc(const Snippet &s) {
    return s.builtInKey ? AppStrings::of(*s.builtInKey + QStringLiteral("_desc")) : s.description;
}

void SnippetsScreen::buildUi() {
    const auto &c = AppTheme::colors();
    m_dark = AppTheme::isDark();
    if (m_fab) {
        m_fab->hide();
        m_fab->deleteLater();
    }
    m_chips.clear();
    QVBoxLayout *col = SnippetPage::replaceRoot(this, m_root);

    // Top bar: back, the title in capitals, the count of all snippets.
    QToolButton *back = nullptr;
    QHBoxLayout *br = SnippetPage::topBar(col, QStringLiteral("arrow_back"), "snippetsBack", &back);
    QWidget *bar = br->parentWidget();
    connect(back, &QToolButton::clicked, this, &SnippetsScreen::goBack);
    br->addWidget(back);
    br->addWidget(Kit::iconLabel(QStringLiteral("code"), QColor(0x7C3AED), 20, bar));
    auto *title = Kit::caption(tr_("snippet_title").toUpper(), c.onSurface, 16, QFont::Bold, 1.5, bar);
    title->setFont(Kit::labelFont(16, QFont::Bold, 1.5));
    title->setObjectName(QStringLiteral("snippetsTitle"));
    br->addWidget(title, 1);
    m_count = Kit::label(QString(), c.onSurfaceVariant, Kit::labelFont(13, QFont::Medium), bar);
    m_count->setObjectName(QStringLiteral("snippetsCount"));
    br->addWidget(m_count);

    // Search field with its clear control.
    m_search = new QLineEdit(m_root);
    m_search->setObjectName(QStringLiteral("snippetsSearch"));
    m_search->setPlaceholderText(tr_("snippet_search"));
    m_search->setFont(Kit::bodyFont(14));
    m_search->setMinimumHeight(40);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_clear =
        m_search->addAction(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 18), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("snippetsSearchClear"));
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 4px 8px; }"
                       "QLineEdit:focus { border: 1.5px solid %4; }")
            .arg(css(c.surfaceContainerHigh), css(c.onSurface), css(withOpacity(c.outlineVariant, 0.6)), css(c.primary)));
    m_search->setText(m_query);
    m_clear->setVisible(!m_query.isEmpty());
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        m_clear->setVisible(!text.isEmpty());
        applyFilter();
    });
    connect(m_clear, &QAction::triggered, m_search, &QLineEdit::clear);
    auto *searchWrap = new QHBoxLayout;
    searchWrap->setContentsMargins(kLibrarySide, 4, kLibrarySide, 8);
    searchWrap->addWidget(m_search);
    col->addLayout(searchWrap);

    // The category row scrolls sideways.
    auto *chipScroll = new QScrollArea(m_root);
    chipScroll->setObjectName(QStringLiteral("snippetsChipScroll"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFixedHeight(48);
    auto *chips = new QWidget;
    chips->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(kLibrarySide, 2, kLibrarySide, 6);
    m_chipRow->setSpacing(8);
    auto addChip = [&](std::optional<SnippetCategory> category, const QString &label, const QColor &color) {
        auto *chip = new SnippetChip(
            label, color, {.fill = Qt::transparent, .border = withOpacity(color, 0.35), .label = withOpacity(color, 0.8)}, {},
            chips);
        chip->setObjectName(QStringLiteral("snippetsFilterChip"));
        connect(chip, &SnippetChip::clicked, this, [this, category] { tapCategory(category); });
        m_chipRow->addWidget(chip);
        m_chips.append({category, chip});
    };
    addChip(std::nullopt, QStringLiteral("ALL"), c.primary);
    for (SnippetCategory cat : SnippetCategories::all())
        addChip(cat, SnippetCategories::label(cat), SnippetCategories::color(cat));
    m_chipRow->addStretch(1);
    chipScroll->setWidget(chips);
    chips->setAutoFillBackground(false); // setWidget turns it on
    chipScroll->viewport()->setAutoFillBackground(false);
    col->addWidget(chipScroll);

    // The cards, or the empty state.
    m_scroll = new QScrollArea(m_root);
    m_scroll->setObjectName(QStringLiteral("snippetsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("snippetsList"));
    m_listLayout = new QVBoxLayout(m_list);
    // Room at the bottom so the floating add button never covers the last card.
    m_listLayout->setContentsMargins(kLibrarySide, 4, kLibrarySide, 84);
    m_listLayout->setSpacing(10);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);

    m_empty = new QWidget(m_root);
    m_empty->setObjectName(QStringLiteral("snippetsEmpty"));
    auto *ev = new QVBoxLayout(m_empty);
    ev->setSpacing(8);
    ev->addStretch(1);
    ev->addWidget(Kit::iconLabel(QStringLiteral("code_off"), withOpacity(c.onSurfaceVariant, 0.6), 56, m_empty), 0,
                  Qt::AlignHCenter);
    m_emptyTitle = Kit::label(QString(), c.onSurface, Kit::labelFont(17, QFont::Bold), m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("snippetsEmptyTitle"));
    ev->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptySub = Kit::label(QString(), c.onSurfaceVariant, 13, QFont::Normal, m_empty);
    m_emptySub->setObjectName(QStringLiteral("snippetsEmptySub"));
    ev->addWidget(m_emptySub, 0, Qt::AlignHCenter);
    ev->addStretch(2);
    col->addWidget(m_empty, 1);

    m_fab = SnippetPage::primaryButton(QStringLiteral("add"), tr_("snippet_new"), this);
    m_fab->setObjectName(QStringLiteral("snippetsAdd"));
    m_fab->setMinimumHeight(48);
    connect(m_fab, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    m_fab->show();
    rebuild();
    placeFab();
}

void SnippetsScreen::placeFab() {
    if (!m_fab) return;
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

void SnippetsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void SnippetsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark) || m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        buildUi();
    });
}

void SnippetsScreen::rebuildChips() {
    for (const auto &[category, chip] : m_chips) chip->setSelected(category == m_category);
}

void SnippetsScreen::tapCategory(std::optional<SnippetCategory> category) {
    m_category = category && category == m_category ? std::nullopt : category;
    applyFilter();
}

QList<SnippetCard *> SnippetsScreen::cards() const {
    QList<SnippetCard *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *card = qobject_cast<SnippetCard *>(m_listLayout->itemAt(i)->widget()); card && !card->isHidden()) out << card;
    return out;
}

void SnippetsScreen::rebuild() {
    const QList<Snippet> all = m_store.snippets();
    m_count->setText(trCount_(all.size(), "snippet_count"));

    // A card that is gone may still hold the focus: keep the scroll position, not the widgets.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    while (m_listLayout->count() > 1) {
        QLayoutItem *item = m_listLayout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Every snippet gets its card once per change of the store; typing in the search field only
    // shows and hides them, so a large library does not rebuild at every keystroke.
    int at = 0;
    for (const Snippet &s : all) {
        auto *card = new SnippetCard(s, localizedTitle(s), localizedDesc(s), m_list);
        card->setVisible(shows(s, m_query, m_category));
        QPointer<SnippetCard> guard(card);
        connect(card, &SnippetCard::tapped, this, [this, guard] {
            if (guard) openEditor(guard->snippet());
        });
        connect(card, &SnippetCard::deleteRequested, this, [this, guard] {
            if (guard) confirmDelete(guard);
        });
        m_listLayout->insertWidget(at++, card);
    }
    applyFilter();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void SnippetsScreen::applyFilter() {
    rebuildChips();
    bool any = false;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        auto *card = qobject_cast<SnippetCard *>(m_listLayout->itemAt(i)->widget());
        if (!card) continue;
        const bool show = shows(card->snippet(), m_query, m_category);
        if (show == card->isHidden()) card->setVisible(show);
        any = any || show;
    }
    m_scroll->setVisible(any);
    m_empty->setVisible(!any);
    const bool searching = !m_query.isEmpty();
    m_emptyTitle->setText(searching ? tr_("snippet_empty_search") : tr_("snippet_empty"));
    m_emptySub->setText(searching ? tr_("snippet_empty_search_sub") : tr_("snippet_empty_sub"));
}

void SnippetsScreen::openEditor(const std::optional<Snippet> &snippet) {
    RouteStack::pushFrom(this, new SnippetEditorScreen(snippet));
}

void SnippetsScreen::confirmDelete(SnippetCard *card) {
    const QPointer<SnippetCard> guard(card);
    const QString id = card->snippet().id;
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete_outline");
    spec.iconColor = AppTheme::colors().error;
    spec.title = tr_("snippet_delete_title");
    spec.text = QLatin1Char('"') + card->shownTitle() + QStringLiteral("\" ") + tr_("snippet_delete_sub");
    spec.cancelText = tr_("snippet_cancel");
    spec.confirmText = tr_("snippet_delete_btn");
    spec.destructive = true;
    askConfirm(this, spec).then(this, [this, guard, id](bool yes) {
        if (!yes) {
            if (guard) guard->slideBack();
            return;
        }
        // The card leaves at once; the store's notification then redraws the list.
        if (guard) guard->hide();
        m_store.remove(id).onFailed(this, [this](const AppException &e) {
            FloatingMessage::show(this, displayMessage(e), 4000, AppTheme::colors().error);
            rebuild();
        });
    });
}

void SnippetsScreen::goBack() {
    if (m_onBack)
        m_onBack();
    else
        Q_EMIT backRequested();
}

// The desktop's snippets tab returns to Home; as a page it pops itself.
WF_TOOL_SCREEN(snippets, [](const ToolScreenContext &ctx) -> QWidget * {
    return new SnippetsScreen(ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>{});
});
