#include "presentation/screens/learning_hub/learning_hub_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/card_frame.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/route_stack.h"

#include <QAction>
#include <QClipboard>
#include <QEnterEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>


namespace {

QString learnText(const char *key) { return AppStrings::of(QLatin1String(key)); }

QColor learnArgb(quint32 argb) { return QColor::fromRgba(argb); }

QColor learnMix(const QColor &from, const QColor &to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t), float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Texts in a level or language colour: on dark pages the darker colours get a lighter tone, on
// light pages the bright ones (amber) a darker one, so they stay readable.
QColor learnReadable(QColor color) {
    if (AppTheme::isDark() && AppTheme::relativeLuminance(color) < 0.18) return color.lighter(150);
    if (!AppTheme::isDark() && AppTheme::relativeLuminance(color) > 0.35) return color.darker(135);
    return color;
}

// Emoji in colour: the colour font comes before any face that has a plain outline of them.
void learnWithEmoji(QLabel *label) {
    QFont f = label->font();
    f.setFamilies({f.family(), QStringLiteral("Noto Color Emoji")});
    label->setFont(f);
}

// A square holding an emoji or a badge text on a tint of `color`.
QLabel *learnSquare(const QString &text, const QColor &color, int box, Kit::TextSize size, int weight = QFont::Normal) {
    // An emoji badge (the general lesson's book) stands as large as the levels' emoji.
    const bool emoji = !text.isEmpty() && text.front().isSurrogate();
    auto *l = Kit::label(text, learnReadable(color), emoji ? Kit::pt(20) : size, emoji ? int(QFont::Normal) : weight);
    learnWithEmoji(l);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(box, box);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; border: none; color: %3;")
                         .arg(AppTheme::css(AppTheme::withOpacity(color, AppTheme::isDark() ? 0.22 : 0.15)))
                         .arg(box / 4)
                         .arg(AppTheme::css(learnReadable(color))));
    return l;
}

QLabel *learnCaption(const QString &text) {
    const auto &c = AppTheme::colors();
    return Kit::caption(text, c.secondaryText, Kit::pt(9), QFont::Bold, 1.2);
}

QLabel *learnChevron() { return Kit::iconLabel(QStringLiteral("chevron_right"), AppTheme::colors().secondaryText, 20); }

QLabel *learnChip(const QString &text, const QColor &color, int weight = QFont::DemiBold) {
    Kit::BadgeLook look;
    look.tint = 0.12;
    look.radius = 8;
    look.padX = 8;
    look.padY = 2;
    return Kit::badge(text, learnReadable(color), Kit::pt(8.5), weight, look);
}

// Text over at most `lines` lines, the last one cut with an ellipsis.
class LearnClampLabel : public QLabel {
public:
    LearnClampLabel(QString text, int lines) : m_full(std::move(text)), m_lines(lines) {
        setWordWrap(false);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setToolTip(m_full);
    }
    QSize sizeHint() const override { return {200, fontMetrics().lineSpacing() * m_lines}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing() * m_lines}; }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        clamp();
    }
    void changeEvent(QEvent *event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) clamp();
    }

private:
    void clamp() {
        const int w = std::max(1, width());
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList shown;
        for (int i = 0; i < m_lines; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(w);
            const bool last = i == m_lines - 1;
            const QString part = last ? m_full.mid(line.textStart()) : m_full.mid(line.textStart(), line.textLength());
            shown << (last ? fontMetrics().elidedText(part.simplified(), Qt::ElideRight, w) : part.trimmed());
        }
        layout.endLayout();
        setText(shown.join(QLatin1Char('\n')));
    }
    QString m_full;
    int m_lines;
};

// A crumb of the breadcrumb: cut with an ellipsis when space runs short; underlined with the
// pointing hand when it leads somewhere.
class LearnCrumb : public ElidedLabel {
public:
    LearnCrumb(const QString &text, std::function<void()> onTap) : ElidedLabel(text), m_onTap(std::move(onTap)) {
        setMinimumVisibleWidth(28);
        setProperty("tappable", bool(m_onTap));
        setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const auto tap = m_onTap; // the tap rebuilds the bar, this crumb included
            tap();
            return;
        }
        ElidedLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// A vertically scrolling list for a view: returns the column to fill.
QVBoxLayout *learnList(QWidget *view, QScrollArea **area = nullptr) {
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    const Kit::ScrollPage sp = Kit::scrollPage(view, QStringLiteral("learnList"));
    sp.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(sp.area);
    if (area) *area = sp.area;
    auto *col = Kit::centredColumn(sp.page, 880, QMargins(_LevelGridView::kPadding, 20, _LevelGridView::kPadding, 28), 12);
    return col;
}

QFrame *learnBox(const QString &name, const QColor &fill, const QColor &border) {
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(name, AppTheme::css(fill), AppTheme::css(border)));
    return box;
}

_CopyBtn::ResetScheduler &learnResetScheduler() {
    static _CopyBtn::ResetScheduler scheduler;
    return scheduler;
}

int &learnResetDelay() {
    static int ms = _CopyBtn::kResetMs;
    return ms;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hover cards.

_LearningHoverCard::_LearningHoverCard(QColor tint, std::function<void()> onTap, QWidget *parent)
    : Kit::TapRow(std::move(onTap), parent), m_tint(std::move(tint)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_fade.setDuration(150);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_level = v.toReal();
        update();
    });
}

void _LearningHoverCard::enterEvent(QEnterEvent *event) {
    Kit::TapRow::enterEvent(event);
    setHovered(true);
}

void _LearningHoverCard::leaveEvent(QEvent *event) {
    Kit::TapRow::leaveEvent(event);
    setHovered(false);
}

void _LearningHoverCard::setHovered(bool on) {
    if (m_hovered == on) return;
    m_hovered = on;
    m_fade.stop();
    m_fade.setStartValue(m_level);
    m_fade.setEndValue(on ? 1.0 : 0.0);
    m_fade.start();
}

void _LearningHoverCard::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, c.surfaceContainerLow);
    if (m_level > 0) p.fillPath(path, AppTheme::withOpacity(m_tint, (c.dark ? 0.14 : 0.08) * m_level));
    p.setPen(QPen(learnMix(c.outlineVariant, AppTheme::withOpacity(m_tint, 0.55), m_level), 1));
    p.drawPath(path);
}

_LevelCard::_LevelCard(const learning::LearningLevel &level, std::function<void()> onTap, QWidget *parent)
    : _LearningHoverCard(learnArgb(level.color), std::move(onTap), parent), m_level(&level) {
    setObjectName(QStringLiteral("learnLevelCard"));
    const auto &c = AppTheme::colors();
    const QColor color = learnArgb(level.color);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(14);
    auto *emoji = learnSquare(level.emoji.toString(), color, 52, Kit::pt(20));
    emoji->setObjectName(QStringLiteral("learnLevelEmoji"));
    row->addWidget(emoji, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *chip = learnChip(QStringLiteral("Level ") + QString::number(level.index), color, QFont::Bold);
    chip->setObjectName(QStringLiteral("learnLevelChip"));
    texts->addWidget(chip, 0, Qt::AlignLeft);
    auto *title = Kit::styled(new ElidedLabel(level.title.toString()), c.mainText, Kit::pt(13), QFont::Bold);
    title->setObjectName(QStringLiteral("learnLevelTitle"));
    texts->addWidget(title);
    auto *subtitle = Kit::styled(new ElidedLabel(level.subtitle.toString()), color.isValid() ? learnReadable(color) : c.mainText,
                                 Kit::pt(10), QFont::DemiBold);
    subtitle->setObjectName(QStringLiteral("learnLevelSubtitle"));
    texts->addWidget(subtitle);
    auto *desc = Kit::styled(new LearnClampLabel(level.description.toString(), 2), c.secondaryText, Kit::pt(9.5));
    desc->setObjectName(QStringLiteral("learnLevelDescription"));
    texts->addWidget(desc);
    row->addLayout(texts, 1);

    auto *count = new QVBoxLayout;
    count->setSpacing(0);
    auto *number = Kit::label(QString::number(level.concepts.size()), learnReadable(color), Kit::pt(18), QFont::Bold);
    number->setObjectName(QStringLiteral("learnLevelCount"));
    number->setAlignment(Qt::AlignCenter);
    count->addStretch();
    count->addWidget(number);
    auto *unit = Kit::label(learnText("learn_concepts"), c.secondaryText, Kit::pt(8.5));
    unit->setObjectName(QStringLiteral("learnLevelUnit"));
    unit->setAlignment(Qt::AlignCenter);
    count->addWidget(unit);
    count->addStretch();
    row->addLayout(count);
    row->addWidget(learnChevron(), 0, Qt::AlignVCenter);
    for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QStringList _LevelCard::texts() const {
    QStringList out;
    for (const char *name : {"learnLevelEmoji", "learnLevelChip", "learnLevelTitle", "learnLevelSubtitle"})
        if (auto *l = findChild<QLabel *>(QLatin1String(name))) {
            auto *e = dynamic_cast<ElidedLabel *>(l);
            out << (e ? e->fullText() : l->text());
        }
    if (auto *d = findChild<QLabel *>(QStringLiteral("learnLevelDescription"))) out << static_cast<LearnClampLabel *>(d)->fullText();
    for (const char *name : {"learnLevelCount", "learnLevelUnit"})
        if (auto *l = findChild<QLabel *>(QLatin1String(name))) out << l->text();
    return out;
}

_SearchResultCard::_SearchResultCard(const _LearningHit &hit, const QString &needle, std::function<void()> onTap, QWidget *parent)
    : _LearningHoverCard(learnArgb(hit.first->color), std::move(onTap), parent), m_hit(hit) {
    setObjectName(QStringLiteral("learnResultCard"));
    const auto &c = AppTheme::colors();
    const QColor color = learnArgb(hit.first->color);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(Kit::iconTile(QStringLiteral("article"), learnReadable(color), 20, 40, 10, nullptr,
                                 AppTheme::withOpacity(color, AppTheme::isDark() ? 0.22 : 0.15)),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::styled(new ElidedLabel(hit.second->title.toString()), c.mainText, Kit::pt(11.5), QFont::Bold));
    texts->addWidget(Kit::styled(new ElidedLabel(hit.second->subtitle.toString()), c.secondaryText, Kit::pt(9.5)));
    auto *level = learnChip(QStringLiteral("Level ") + QString::number(hit.first->index) + QStringLiteral(" — ") + hit.first->title.toString(),
                            color);
    level->setObjectName(QStringLiteral("learnResultLevel"));
    texts->addSpacing(2);
    texts->addWidget(level, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    row->addWidget(learnChevron(), 0, Qt::AlignVCenter);
    col->addLayout(row);

    const QList<learning::SupportedLanguage> langs = hit.second->availableLanguages();
    if (!langs.isEmpty()) {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 6);
        flow->setContentsMargins(52, 0, 0, 0);
        for (learning::SupportedLanguage lang : langs) {
            const bool lit = _LevelGridView::languageMatches(lang, needle);
            const QColor lc = learnArgb(learning::color(lang));
            Kit::BadgeLook look;
            look.radius = 8;
            look.padX = 8;
            look.padY = 2;
            QLabel *chip;
            if (lit) {
                look.tint = 0.16;
                look.border = AppTheme::withOpacity(lc, 0.85);
                chip = Kit::badge(learning::label(lang), learnReadable(lc), Kit::pt(8.5), QFont::Bold, look);
                m_highlighted << learning::label(lang);
            } else {
                look.tint = 0.0;
                look.background = c.surfaceContainerHigh;
                look.border = c.outlineVariant;
                chip = Kit::badge(learning::label(lang), c.secondaryText, Kit::pt(8.5), QFont::Normal, look);
            }
            chip->setObjectName(QStringLiteral("learnResultLang"));
            flow->addWidget(chip);
        }
        col->addWidget(chips);
    }
    for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString _SearchResultCard::levelChip() const {
    auto *l = findChild<QLabel *>(QStringLiteral("learnResultLevel"));
    return l ? l->text() : QString();
}

QStringList _SearchResultCard::chips() const {
    QStringList out;
    for (QLabel *l : findChildren<QLabel *>(QStringLiteral("learnResultLang"))) out << l->text();
    return out;
}

_ConceptCard::_ConceptCard(const learning::LearningConcept &topic, QColor levelColor, std::function<void()> onTap, QWidget *parent)
    : _LearningHoverCard(levelColor, std::move(onTap), parent), m_concept(&topic) {
    setObjectName(QStringLiteral("learnConceptCard"));
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *bar = new QFrame;
    bar->setFixedSize(4, 36);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(levelColor)));
    row->addWidget(bar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(Kit::styled(new ElidedLabel(topic.title.toString()), c.mainText, Kit::pt(11.5), QFont::Bold));
    texts->addWidget(Kit::styled(new ElidedLabel(topic.subtitle.toString()), c.secondaryText, Kit::pt(9.5)));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 4, 0, 0);
    for (learning::SupportedLanguage lang : topic.availableLanguages())
        flow->addWidget(learnChip(learning::label(lang), learnArgb(learning::color(lang))));
    texts->addWidget(chips);
    row->addLayout(texts, 1);
    row->addWidget(learnChevron(), 0, Qt::AlignVCenter);
    for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

_LangTile::_LangTile(learning::SupportedLanguage language, std::function<void()> onTap, QWidget *parent)
    : _LearningHoverCard(learnArgb(learning::color(language)), std::move(onTap), parent), m_language(language) {
    setObjectName(QStringLiteral("learnLangTile"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 18, 12, 16);
    col->setSpacing(10);
    col->addWidget(learnSquare(learning::badge(language), learnArgb(learning::color(language)), 52, Kit::pt(13), QFont::Bold), 0,
                   Qt::AlignHCenter);
    auto *name = Kit::label(learning::label(language), c.mainText, Kit::pt(11), QFont::DemiBold);
    name->setAlignment(Qt::AlignCenter);
    col->addWidget(name);
    for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// ---------------------------------------------------------------------------------------------
// The copy button.

void _CopyBtn::setResetScheduler(ResetScheduler scheduler) { learnResetScheduler() = std::move(scheduler); }

void _CopyBtn::setResetDelay(int ms) { learnResetDelay() = ms; }

_CopyBtn::_CopyBtn(QString code, QWidget *parent) : QPushButton(parent), m_code(std::move(code)) {
    setObjectName(QStringLiteral("learnCopyButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_fade.setDuration(200);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toReal();
        restyle();
    });
    connect(this, &QPushButton::clicked, this, &_CopyBtn::_copy);
    restyle();
}

void _CopyBtn::_copy() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(m_code, QClipboard::Clipboard);
    // A clipboard that did not take the text leaves the idle look; nothing is reported.
    if (clipboard->text(QClipboard::Clipboard) != m_code) return;
    setCopied(true);
    // Each tap has its own timer: after two quick taps the first one ends the copied look.
    QPointer<_CopyBtn> self(this);
    auto fire = [self] {
        if (self) self->setCopied(false);
    };
    if (const ResetScheduler &scheduler = learnResetScheduler())
        scheduler(this, learnResetDelay(), fire);
    else
        QTimer::singleShot(learnResetDelay(), this, fire);
}

void _CopyBtn::setCopied(bool on) {
    if (m_copied == on) return;
    m_copied = on;
    m_fade.stop();
    m_fade.setStartValue(m_look);
    m_fade.setEndValue(on ? 1.0 : 0.0);
    m_fade.start();
    restyle();
}

void _CopyBtn::restyle() {
    const auto &c = AppTheme::colors();
    const QColor color = learnMix(c.primary, QColor(0xFF10B981), m_look);
    setText(Kit::buttonText(learnText(m_copied ? "learn_copied" : "learn_copy")));
    Kit::setButtonIcon(this, m_copied ? QStringLiteral("check") : QStringLiteral("content_copy"), color, 15);
    setStyleSheet(QStringLiteral("QPushButton#learnCopyButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: 4px 12px; font-weight: 600; }")
                      .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.10)),
                           AppTheme::css(AppTheme::withOpacity(color, 0.40))));
}

// ---------------------------------------------------------------------------------------------
// Level grid.

bool _LevelGridView::languageMatches(learning::SupportedLanguage language, const QString &needle) {
    return learning::label(language).toLower().contains(needle) || learning::name(language).toLower().contains(needle);
}

QList<_LearningHit> _LevelGridView::_searchResults(const QString &query) {
    QList<_LearningHit> hits;
    if (query.isEmpty()) return hits;
    const QString needle = query.toLower().trimmed();
    for (const learning::LearningLevel &level : learning::learningLevels())
        for (const learning::LearningConcept *topic : level.concepts) {
            bool hit = topic->title.toString().toLower().contains(needle) || topic->subtitle.toString().toLower().contains(needle) ||
                       topic->id.toString().toLower().contains(needle);
            if (!hit)
                for (learning::SupportedLanguage lang : topic->availableLanguages())
                    if ((hit = languageMatches(lang, needle))) break;
            if (hit) hits.append({&level, topic});
        }
    return hits;
}

_LevelGridView::_LevelGridView(const QString &searchText, const QString &query, _LevelGridActions actions, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learnLevelGrid"));
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = learnList(this, &m_scroll);
    m_scroll->viewport()->installEventFilter(this);

    // Header, centred.
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    header->setContentsMargins(0, 8, 0, 8);
    header->addWidget(Kit::iconTile(QStringLiteral("school"), c.primary, 30, 60, 18), 0, Qt::AlignHCenter);
    header->addSpacing(6);
    auto *title = Kit::label(learnText("learn_title"), c.mainText, Kit::pt(18), QFont::Bold);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    auto *subtitle = Kit::paragraph(learnText("learn_subtitle"), c.secondaryText, Kit::pt(10.5));
    subtitle->setAlignment(Qt::AlignCenter);
    header->addWidget(subtitle);
    header->addSpacing(10);

    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("learnSearchField"));
    m_field->setPlaceholderText(learnText("learn_search_hint"));
    m_field->setText(searchText);
    m_field->setMinimumHeight(40);
    m_field->setFixedWidth(kSearchWidth);
    m_field->addAction(MaterialIcons::icon(QStringLiteral("search"), c.inputIcon, 18), QLineEdit::LeadingPosition);
    if (!query.isEmpty()) {
        QAction *clear = m_field->addAction(MaterialIcons::icon(QStringLiteral("close"), c.inputIcon, 18), QLineEdit::TrailingPosition);
        for (QObject *o : clear->associatedObjects())
            if (auto *button = qobject_cast<QToolButton *>(o)) m_clear = button;
        if (m_clear) {
            m_clear->setObjectName(QStringLiteral("learnSearchClear"));
            m_clear->setCursor(Qt::PointingHandCursor);
        }
        connect(clear, &QAction::triggered, this, [clear = actions.clear] { clear(); });
    }
    connect(m_field, &QLineEdit::returnPressed, this, [this, submit = actions.submit] { submit(m_field->text()); });
    connect(m_field, &QLineEdit::textEdited, this, [edited = actions.edited](const QString &t) { edited(t); });
    header->addWidget(m_field, 0, Qt::AlignHCenter);
    col->addLayout(header);
    col->addSpacing(8);

    // The search block, only while a query is submitted.
    if (!query.isEmpty()) {
        const QList<_LearningHit> hits = _searchResults(query);
        const QString needle = query.toLower().trimmed();
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(Kit::iconLabel(QStringLiteral("search"), c.secondaryText, 18));
        const QString quoted = QLatin1Char('"') + query + QLatin1Char('"');
        m_headline = Kit::label(hits.isEmpty() ? QStringLiteral("Tidak ditemukan materi ") + quoted
                                               : QString::number(hits.size()) + QStringLiteral(" hasil untuk ") + quoted,
                                c.mainText, Kit::pt(11), QFont::DemiBold);
        m_headline->setObjectName(QStringLiteral("learnSearchHeadline"));
        m_headline->setTextFormat(Qt::PlainText);
        m_headline->setWordWrap(true);
        head->addWidget(m_headline, 1);
        col->addLayout(head);
        if (hits.isEmpty()) {
            auto *hintBlock = new QVBoxLayout;
            hintBlock->setContentsMargins(0, 16, 0, 16);
            hintBlock->setSpacing(8);
            hintBlock->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.secondaryText, 40), 0, Qt::AlignHCenter);
            m_hint = Kit::paragraph(QStringLiteral("Coba kata kunci lain: git, docker, variabel, OOP, API..."), c.secondaryText, Kit::pt(10));
            m_hint->setObjectName(QStringLiteral("learnSearchHint"));
            m_hint->setAlignment(Qt::AlignCenter);
            hintBlock->addWidget(m_hint);
            col->addLayout(hintBlock);
        }
        for (const _LearningHit &hit : hits) {
            auto *card = new _SearchResultCard(hit, needle, [hit, open = actions.openHit] { open(*hit.second, *hit.first); });
            col->addWidget(card);
            m_results << card;
        }
        col->addSpacing(4);
        col->addWidget(Kit::divider());
        col->addSpacing(4);
    }

    for (const learning::LearningLevel &level : learning::learningLevels()) {
        auto *card = new _LevelCard(level, [&level, select = actions.selectLevel] { select(level); });
        col->addWidget(card);
        m_levels << card;
    }
    col->addStretch();
}

void _LevelGridView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitField();
}

bool _LevelGridView::eventFilter(QObject *watched, QEvent *event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) fitField();
    return QWidget::eventFilter(watched, event);
}

void _LevelGridView::fitField() {
    // 400 wide, or the width the view leaves inside its padding.
    const int room = (m_scroll ? m_scroll->viewport()->width() : width()) - 2 * kPadding;
    const int w = std::clamp(room, 120, int(kSearchWidth));
    if (m_field->width() != w || m_field->minimumWidth() != w) m_field->setFixedWidth(w);
}

// ---------------------------------------------------------------------------------------------
// Concept list.

_ConceptListView::_ConceptListView(const learning::LearningLevel &level, std::function<void(const learning::LearningConcept &)> select, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learnConceptList"));
    const auto &c = AppTheme::colors();
    const QColor color = learnArgb(level.color);
    QVBoxLayout *col = learnList(this);

    auto *header = learnBox(QStringLiteral("learnLevelHeader"), AppTheme::withOpacity(color, c.dark ? 0.16 : 0.09),
                            AppTheme::withOpacity(color, 0.35));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    auto *emoji = Kit::label(level.emoji.toString(), c.mainText, Kit::pt(26));
    learnWithEmoji(emoji);
    emoji->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    row->addWidget(emoji, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = Kit::paragraph(QStringLiteral("Level ") + QString::number(level.index) + QStringLiteral(" — ") + level.title.toString(),
                                 c.mainText, Kit::pt(14), QFont::Bold);
    title->setStyleSheet(title->styleSheet() + QStringLiteral("border: none;"));
    texts->addWidget(title);
    auto *desc = Kit::paragraph(level.description.toString(), c.secondaryText, Kit::pt(10));
    desc->setStyleSheet(desc->styleSheet() + QStringLiteral("border: none;"));
    texts->addWidget(desc);
    row->addLayout(texts, 1);
    col->addWidget(header);
    col->addSpacing(8);
    col->addWidget(learnCaption(learnText("learn_pick_concept")));
    for (const learning::LearningConcept *topic : level.concepts) {
        auto *card = new _ConceptCard(*topic, color, [topic, select] { select(*topic); });
        col->addWidget(card);
        m_cards << card;
    }
    col->addStretch();
}

// ---------------------------------------------------------------------------------------------
// Language picker.

_LangGrid::_LangGrid(QList<_LangTile *> tiles, QWidget *parent) : QWidget(parent), m_tiles(std::move(tiles)) {
    setObjectName(QStringLiteral("learnLangGrid"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    for (_LangTile *tile : m_tiles) tile->setParent(this);
    place(2);
}

void _LangGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(width() > kWideAbove ? 3 : 2);
}

void _LangGrid::place(int columns) {
    if (columns == m_columns) return;
    m_columns = columns;
    for (_LangTile *tile : m_tiles) m_grid->removeWidget(tile);
    for (int i = 0; i < 3; ++i) m_grid->setColumnStretch(i, i < columns ? 1 : 0);
    for (int i = 0; i < m_tiles.size(); ++i) m_grid->addWidget(m_tiles[i], i / columns, i % columns);
}

_LanguagePickerView::_LanguagePickerView(const learning::LearningConcept &topic, std::function<void(learning::SupportedLanguage)> select, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learnLanguagePicker"));
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = learnList(this);
    col->addWidget(Kit::paragraph(topic.title.toString(), c.mainText, Kit::pt(16), QFont::Bold));
    col->addWidget(Kit::paragraph(topic.subtitle.toString(), c.secondaryText, Kit::pt(10.5)));
    col->addSpacing(10);
    col->addWidget(learnCaption(learnText("learn_pick_lang")));
    QList<_LangTile *> tiles;
    for (learning::SupportedLanguage lang : topic.availableLanguages()) tiles << new _LangTile(lang, [lang, select] { select(lang); });
    m_grid = new _LangGrid(tiles);
    col->addWidget(m_grid);
    col->addStretch();
}

// ---------------------------------------------------------------------------------------------
// Lesson.

namespace {

// The code on its dark box: no wrapping (diagrams keep their lines), a sideways scroll when a
// line is wider than the box, and exactly the height the code needs.
class LearnCodeBox : public QScrollArea {
public:
    explicit LearnCodeBox(QLabel *code) : m_code(code) {
        setObjectName(QStringLiteral("learnCodeScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
        code->adjustSize();
        setWidget(code);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        const int bar = m_code->width() > width() ? horizontalScrollBar()->sizeHint().height() : 0;
        const int h = m_code->height() + bar;
        if (height() != h) setFixedHeight(h);
    }
    QLabel *m_code;
};

} // namespace

_TutorialView::_TutorialView(const learning::LearningConcept &topic, learning::SupportedLanguage language, std::function<void(learning::SupportedLanguage)> select,
                             QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learnTutorial"));
    const auto &c = AppTheme::colors();
    const QColor lc = learnArgb(learning::color(language));
    const learning::ConceptContent *content = topic.content(language);
    QVBoxLayout *col = learnList(this);

    // 1. Header card.
    auto *header = learnBox(QStringLiteral("learnLessonHeader"), AppTheme::withOpacity(lc, c.dark ? 0.16 : 0.09),
                            AppTheme::withOpacity(lc, 0.35));
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(16, 14, 16, 14);
    hrow->setSpacing(14);
    auto *badge = learnSquare(learning::badge(language), lc, 52, Kit::pt(13), QFont::Bold);
    hrow->addWidget(badge, 0, Qt::AlignTop);
    auto *htexts = new QVBoxLayout;
    htexts->setSpacing(3);
    auto *title = Kit::paragraph(topic.title.toString(), c.mainText, Kit::pt(15), QFont::Bold);
    title->setObjectName(QStringLiteral("learnLessonTitle"));
    htexts->addWidget(title);
    auto *line = Kit::paragraph(learning::label(language) + QStringLiteral(" · ") + topic.subtitle.toString(), c.secondaryText, Kit::pt(10));
    line->setObjectName(QStringLiteral("learnLessonLine"));
    htexts->addWidget(line);
    hrow->addLayout(htexts, 1);
    for (QLabel *l : header->findChildren<QLabel *>()) l->setStyleSheet(l->styleSheet() + QStringLiteral("border: none;"));
    col->addWidget(header);

    // 2. The other languages.
    const QList<learning::SupportedLanguage> langs = topic.availableLanguages();
    if (langs.size() > 1) {
        auto *others = new QWidget;
        others->setObjectName(QStringLiteral("learnSeeIn"));
        auto *flow = new FlowLayout(others, 8);
        flow->setContentsMargins(0, 2, 0, 2);
        auto *seeIn = Kit::label(learnText("learn_see_in"), c.secondaryText, Kit::pt(10), QFont::DemiBold);
        seeIn->setMinimumHeight(26);
        flow->addWidget(seeIn);
        for (learning::SupportedLanguage other : langs) {
            if (other == language) continue;
            auto *chip = Kit::pill(learnReadable(learnArgb(learning::color(other))), QString(), learning::label(other), 0.12, 0.40);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setObjectName(QStringLiteral("learnSeeInChip"));
            connect(chip, &QPushButton::clicked, this, [other, select] { select(other); });
            flow->addWidget(chip);
            m_others.append({other, chip});
        }
        col->addWidget(others);
    }

    // 3. Key points.
    if (!content->keyPoints.empty()) {
        const QColor amber(0xFFF59E0B);
        auto *box = learnBox(QStringLiteral("learnKeyPoints"), AppTheme::withOpacity(amber, c.dark ? 0.10 : 0.07),
                             AppTheme::withOpacity(amber, 0.35));
        auto *kcol = new QVBoxLayout(box);
        kcol->setContentsMargins(16, 12, 16, 14);
        kcol->setSpacing(6);
        auto *khead = new QHBoxLayout;
        khead->setSpacing(6);
        khead->addWidget(Kit::iconLabel(QStringLiteral("lightbulb"), amber, 18));
        auto *kcap = learnCaption(learnText("learn_key_points"));
        kcap->setStyleSheet(kcap->styleSheet() + QStringLiteral("border: none;"));
        khead->addWidget(kcap, 1);
        kcol->addLayout(khead);
        for (QStringView point : content->keyPoints) {
            auto *p = Kit::paragraph(QStringLiteral("•  ") + point.toString(), c.mainText, Kit::pt(10));
            p->setObjectName(QStringLiteral("learnKeyPoint"));
            p->setStyleSheet(p->styleSheet() + QStringLiteral("border: none;"));
            kcol->addWidget(p);
        }
        col->addWidget(box);
    }

    // 4. Explanation.
    col->addSpacing(4);
    col->addWidget(learnCaption(learnText("learn_explanation")));
    auto *ebox = Kit::cardFrame(nullptr, QStringLiteral("learnExplanationBox"));
    auto *ecol = new QVBoxLayout(ebox);
    ecol->setContentsMargins(16, 14, 16, 14);
    auto *explanation = Kit::paragraph(content->explanation.toString(), c.mainText, Kit::pt(10.5));
    explanation->setObjectName(QStringLiteral("learnExplanation"));
    explanation->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    explanation->setCursor(Qt::IBeamCursor);
    ecol->addWidget(explanation);
    col->addWidget(ebox);

    // 5. Code, always on a dark box.
    col->addSpacing(4);
    auto *crow = new QHBoxLayout;
    crow->addWidget(learnCaption(learnText("learn_code_example")), 1, Qt::AlignVCenter);
    m_copy = new _CopyBtn(content->codeExample.toString());
    crow->addWidget(m_copy);
    col->addLayout(crow);
    auto *cbox = learnBox(QStringLiteral("learnCodeBox"), QColor(0xFF0F172A), AppTheme::isDark() ? QColor(0xFF334155) : QColor(0xFF1E293B));
    auto *ccol = new QVBoxLayout(cbox);
    ccol->setContentsMargins(16, 14, 16, 14);
    m_code = new QLabel(content->codeExample.toString());
    m_code->setObjectName(QStringLiteral("learnCode"));
    m_code->setTextFormat(Qt::PlainText);
    QFont mono(AppTheme::codeFamily());
    mono.setPointSizeF(10);
    mono.setStyleHint(QFont::Monospace);
    m_code->setFont(mono);
    m_code->setStyleSheet(QStringLiteral("QLabel#learnCode { color: #E2E8F0; background: transparent; border: none; }"));
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setCursor(Qt::IBeamCursor);
    ccol->addWidget(new LearnCodeBox(m_code));
    col->addWidget(cbox);
    col->addStretch();
}

// ---------------------------------------------------------------------------------------------
// State.

void _LearningHubScreenState::_selectLevel(const learning::LearningLevel &level) {
    update([&] {
        _level = &level;
        _concept = nullptr;
        _lang.reset();
    });
}

void _LearningHubScreenState::_selectConcept(const learning::LearningConcept &topic) {
    update([&] {
        _concept = &topic;
        _lang.reset();
    });
    const QList<learning::SupportedLanguage> langs = topic.availableLanguages();
    // A concept told in one language skips the picker.
    if (langs.size() == 1) update([&] { _lang = langs.first(); });
}

void _LearningHubScreenState::_selectLang(learning::SupportedLanguage lang) {
    update([&] { _lang = lang; });
}

void _LearningHubScreenState::_back() {
    if (_lang)
        update([&] { _lang.reset(); });
    else if (_concept)
        update([&] { _concept = nullptr; });
    else if (_level)
        update([&] { _level = nullptr; });
}

void _LearningHubScreenState::submit(const QString &text) {
    update([&] {
        _searchController = text;
        _query = text;
    });
}

void _LearningHubScreenState::clear() {
    update([&] {
        _searchController.clear();
        _query.clear();
    });
}

void _LearningHubScreenState::openHit(const learning::LearningConcept &topic, const learning::LearningLevel &level) {
    update([&] {
        _query.clear();
        _searchController.clear();
        _level = &level;
        _concept = nullptr;
        _lang.reset();
    });
    _selectConcept(topic);
}

void _LearningHubScreenState::toGrid() {
    update([&] {
        _level = nullptr;
        _concept = nullptr;
        _lang.reset();
    });
}

void _LearningHubScreenState::toConcepts() {
    update([&] {
        _concept = nullptr;
        _lang.reset();
    });
}

void _LearningHubScreenState::toPicker() {
    update([&] { _lang.reset(); });
}

// ---------------------------------------------------------------------------------------------
// The screen.

LearningHubScreen::LearningHubScreen(std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_state([this] { rebuild(); }), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("learningHubScreen"));
    setWindowTitle(QStringLiteral("Learning Hub"));
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("learnAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(6);
    m_backButton = Kit::iconButton(QStringLiteral("arrow_back"), AppTheme::colors().topBarIcon, QString(), 22);
    m_backButton->setObjectName(QStringLiteral("learnBack"));
    connect(m_backButton, &QPushButton::clicked, this, &LearningHubScreen::goBack);
    row->addWidget(m_backButton);
    m_crumbBar = new QWidget;
    m_crumbBar->setObjectName(QStringLiteral("learnCrumbs"));
    m_crumbBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    new QHBoxLayout(m_crumbBar);
    row->addWidget(m_crumbBar, 1);
    col->addWidget(bar);
    col->addWidget(Kit::divider());
    rebuild();
}

void LearningHubScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) rebuild();
}

LearningHubScreen::View LearningHubScreen::view() const {
    if (m_state._lang && m_state._concept) return View::tutorial;
    if (m_state._concept) return View::languagePicker;
    if (!m_state._level) return View::levelGrid;
    return View::conceptList;
}

void LearningHubScreen::goBack() {
    if (m_state._level) {
        m_state._back();
        return;
    }
    if (m_onBack) {
        m_onBack();
        return;
    }
    // Close the page only when the stack holds one beneath it.
    RouteStack *stack = RouteStack::nearest(this);
    if (stack && stack->canPop() && stack->firstPage() != this && stack->top() == this) emit backRequested();
}

QList<LearningHubScreen::Crumb> LearningHubScreen::crumbs() const {
    QList<Crumb> out;
    for (QLabel *l : m_crumbs) out.append({static_cast<ElidedLabel *>(l)->fullText(), l->property("tappable").toBool()});
    return out;
}

void LearningHubScreen::_buildBreadcrumb() {
    const auto &c = AppTheme::colors();
    auto *row = static_cast<QHBoxLayout *>(m_crumbBar->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_crumbs.clear();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(Kit::iconLabel(QStringLiteral("school"), c.primary, 20));
    row->addSpacing(4);

    struct Entry {
        QString text;
        std::function<void()> tap;
    };
    QList<Entry> entries;
    const auto &s = m_state;
    entries.append({QStringLiteral("Learning Hub"), s._level ? std::function<void()>([this] { m_state.toGrid(); }) : nullptr});
    if (s._level)
        entries.append({s._level->title.toString(), s._concept ? std::function<void()>([this] { m_state.toConcepts(); }) : nullptr});
    if (s._concept)
        entries.append({s._concept->title.toString(), s._lang ? std::function<void()>([this] { m_state.toPicker(); }) : nullptr});
    if (s._lang) entries.append({learning::label(*s._lang), nullptr});

    for (int i = 0; i < entries.size(); ++i) {
        if (i > 0) row->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.secondaryText, 16));
        const bool last = i == entries.size() - 1;
        auto *crumb = new LearnCrumb(entries[i].text, entries[i].tap);
        crumb->setObjectName(QStringLiteral("learnCrumb"));
        QFont f = Kit::labelFont(Kit::pt(last ? 12 : 11), last ? QFont::Bold : QFont::Medium);
        f.setUnderline(bool(entries[i].tap));
        crumb->setFont(f);
        Kit::setTextColor(crumb, last ? c.primary : c.secondaryText);
        row->addWidget(crumb);
        m_crumbs << crumb;
    }
    row->addStretch(1);
}

QWidget *LearningHubScreen::_buildBody() {
    auto &s = m_state;
    if (s._lang && s._concept)
        return new _TutorialView(*s._concept, *s._lang, [this](learning::SupportedLanguage l) { m_state._selectLang(l); });
    if (s._concept) return new _LanguagePickerView(*s._concept, [this](learning::SupportedLanguage l) { m_state._selectLang(l); });
    if (!s._level) {
        _LevelGridActions actions;
        actions.selectLevel = [this](const learning::LearningLevel &l) { m_state._selectLevel(l); };
        actions.submit = [this](const QString &t) { m_state.submit(t); };
        actions.clear = [this] { m_state.clear(); };
        actions.openHit = [this](const learning::LearningConcept &c, const learning::LearningLevel &l) { m_state.openHit(c, l); };
        actions.edited = [this](const QString &t) { m_state._searchController = t; };
        return new _LevelGridView(s._searchController, s._query, actions);
    }
    return new _ConceptListView(*s._level, [this](const learning::LearningConcept &c) { m_state._selectConcept(c); });
}

void LearningHubScreen::rebuild() {
    ++m_rebuilds;
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#learningHubScreen { background: %1; } #learnAppBar { background: %2; }")
                      .arg(AppTheme::css(c.pageBackground), AppTheme::css(c.topBarBackground)));
    Kit::setButtonIcon(m_backButton, QStringLiteral("arrow_back"), c.topBarIcon, 22);
    _buildBreadcrumb();

    // The field keeps the focus across a rebuild of the grid (a submit rebuilds it).
    auto *oldGrid = qobject_cast<_LevelGridView *>(m_body);
    const bool fieldFocus = oldGrid && oldGrid->searchField()->hasFocus();
    QWidget *next = _buildBody();
    auto *col = static_cast<QVBoxLayout *>(layout());
    if (m_body) {
        col->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater(); // the tap that asked for the new view may still be on its stack
    }
    m_body = next;
    col->addWidget(m_body, 1);
    if (auto *grid = qobject_cast<_LevelGridView *>(m_body); grid && fieldFocus) grid->searchField()->setFocus();
}

WF_TOOL_SCREEN(learning, [](const ToolScreenContext &ctx) -> QWidget * {
    // In a desktop tab the back control returns to the dashboard; elsewhere the page stack decides.
    std::function<void()> onBack;
    if (ctx.host == ToolScreenContext::Host::desktopTab && ctx.showHome) onBack = ctx.showHome;
    return new LearningHubScreen(onBack);
});
