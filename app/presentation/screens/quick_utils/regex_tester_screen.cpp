#include "presentation/screens/quick_utils/regex_tester_screen.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

namespace {

struct RegexOutcome {
    std::shared_ptr<const EcmaRegExp::Expression> expression;
    QString error;
    QList<EcmaRegExp::Range> matches;
    bool budgetEnded = false;
};

QLabel *rtesterSectionLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}

} // namespace

RegexTesterScreen::RegexTesterScreen(bool embedded, QWidget *parent) : QWidget(parent), m_embedded(embedded) {
    setObjectName(QStringLiteral("regexTesterScreen"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!embedded) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("rtesterAppBar"));
        QHBoxLayout *row = table_tools::appBar(bar, 52, QStringLiteral("rtesterBack"), [this] {
            Unsaved::leaveAsking(this, [this] { Q_EMIT backRequested(); });
        });
        row->addStretch();
        QLabel *title = Kit::label(QStringLiteral("Regex Tester"), c.onSurface, Kit::labelFont(Kit::pt(13), QFont::DemiBold));
        title->setObjectName(QStringLiteral("rtesterTitle"));
        row->addWidget(title);
        row->addStretch();
        row->addSpacing(32); // as wide as the back arrow, so the title sits in the middle
        outer->addWidget(bar);
    }
    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("rtesterScroll"));
    outer->addWidget(scroll.area, 1);
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);

    col->addWidget(rtesterSectionLabel(QStringLiteral("REGULAR EXPRESSION")));
    auto *patternBox = new QFrame;
    patternBox->setObjectName(QStringLiteral("rtesterPatternBox"));
    patternBox->setStyleSheet(QStringLiteral("#rtesterPatternBox{border:1px solid %1;border-radius:8px;background:%2;}")
                                  .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.inputFill.isValid() ? c.inputFill : c.surface)));
    auto *patternRow = new QHBoxLayout(patternBox);
    patternRow->setContentsMargins(10, 4, 10, 4);
    patternRow->addWidget(Kit::iconLabel(QStringLiteral("code"), c.secondaryText, 18));
    m_pattern = new QLineEdit;
    m_pattern->setObjectName(QStringLiteral("rtesterPattern"));
    m_pattern->setFont(AppTheme::monospaceFont(11));
    m_pattern->setPlaceholderText(QStringLiteral("e.g. ^[a-z0-9_-]{3,16}$"));
    m_pattern->setFrame(false);
    m_pattern->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;color:%1;}").arg(AppTheme::css(c.mainText)));
    patternRow->addWidget(m_pattern, 1);
    col->addWidget(patternBox);

    m_errorLine = Kit::label(QString(), c.error, Kit::pt(9));
    m_errorLine->setObjectName(QStringLiteral("rtesterError"));
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLine->hide();
    col->addWidget(m_errorLine);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8);
    m_chipCase = new _FilterChip(QStringLiteral("Case Sensitive (i)"), c.primary);
    m_chipMulti = new _FilterChip(QStringLiteral("Multi Line (m)"), c.primary);
    m_chipDot = new _FilterChip(QStringLiteral("Dot All (s)"), c.primary);
    m_chipCase->setObjectName(QStringLiteral("rtesterChipCase"));
    m_chipMulti->setObjectName(QStringLiteral("rtesterChipMulti"));
    m_chipDot->setObjectName(QStringLiteral("rtesterChipDot"));
    for (_FilterChip *chip : {m_chipCase, m_chipMulti, m_chipDot}) {
        chip->setFadeMs(0);
        flow->addWidget(chip);
    }
    connect(m_chipCase, &QAbstractButton::clicked, this, [this] { setCaseSensitive(!m_caseSensitive); });
    connect(m_chipMulti, &QAbstractButton::clicked, this, [this] { setMultiLine(!m_multiLine); });
    connect(m_chipDot, &QAbstractButton::clicked, this, [this] { setDotAll(!m_dotAll); });
    col->addWidget(chips);

    col->addSpacing(8);
    col->addWidget(rtesterSectionLabel(QStringLiteral("TEST STRING")));
    m_test = new QPlainTextEdit;
    m_test->setObjectName(QStringLiteral("rtesterText"));
    m_test->setPlaceholderText(tr_("rtester_enter_text_to_test_here"));
    m_test->setFont(AppTheme::monospaceFont(11));
    const int lineHeight = QFontMetrics(m_test->font()).lineSpacing();
    m_test->setFixedHeight(lineHeight * 5 + 16); // grows to five lines, then scrolls
    m_test->setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid %1;border-radius:8px;background:%2;color:%3;}")
                              .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.inputFill.isValid() ? c.inputFill : c.surface),
                                   AppTheme::css(c.mainText)));
    col->addWidget(m_test);

    col->addSpacing(8);
    auto *previewHead = new QHBoxLayout;
    previewHead->addWidget(rtesterSectionLabel(QStringLiteral("MATCH PREVIEW")));
    previewHead->addStretch();
    m_badge = Kit::badge(QString(), c.primary, Kit::pt(9), QFont::Bold);
    m_badge->setObjectName(QStringLiteral("rtesterBadge"));
    m_badge->hide();
    previewHead->addWidget(m_badge);
    col->addLayout(previewHead);
    m_budgetNote = Kit::label(QString(), c.secondaryText, Kit::pt(9));
    m_budgetNote->setObjectName(QStringLiteral("rtesterBudgetNote"));
    m_budgetNote->setWordWrap(true);
    m_budgetNote->hide();
    col->addWidget(m_budgetNote);

    m_preview = new QTextBrowser;
    m_preview->setObjectName(QStringLiteral("rtesterPreview"));
    m_preview->setMinimumHeight(120);
    m_preview->setStyleSheet(QStringLiteral("QTextBrowser{border:1px solid %1;border-radius:8px;background:%2;padding:6px;}")
                                 .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface)));
    col->addWidget(m_preview, 1);

    // Every change of value, caret and selection included, evaluates.
    connect(m_pattern, &QLineEdit::textChanged, this, &RegexTesterScreen::_evaluate);
    connect(m_pattern, &QLineEdit::cursorPositionChanged, this, &RegexTesterScreen::_evaluate);
    connect(m_pattern, &QLineEdit::selectionChanged, this, &RegexTesterScreen::_evaluate);
    connect(m_test, &QPlainTextEdit::textChanged, this, &RegexTesterScreen::_evaluate);
    connect(m_test, &QPlainTextEdit::cursorPositionChanged, this, &RegexTesterScreen::_evaluate);
    connect(m_test, &QPlainTextEdit::selectionChanged, this, &RegexTesterScreen::_evaluate);
    rebuild();
}

RegexTesterScreen::~RegexTesterScreen() {
    if (m_cancel) m_cancel->store(true);
}

void RegexTesterScreen::setCaseSensitive(bool on) {
    m_caseSensitive = on;
    rebuild();
    _evaluate();
}

void RegexTesterScreen::setMultiLine(bool on) {
    m_multiLine = on;
    rebuild();
    _evaluate();
}

void RegexTesterScreen::setDotAll(bool on) {
    m_dotAll = on;
    rebuild();
    _evaluate();
}

void RegexTesterScreen::_evaluate() {
    const Inputs inputs{m_pattern->text(), m_test->toPlainText(), m_caseSensitive, m_multiLine, m_dotAll};
    // A caret move changes no input: the stored (or running) result stands.
    if (m_runningInputs ? *m_runningInputs == inputs : m_lastInputs == inputs) return;
    if (m_cancel) m_cancel->store(true);
    const quint64 generation = ++m_generation;
    if (inputs.pattern.isEmpty()) {
        m_runningInputs.reset();
        m_lastInputs = inputs;
        m_regex.reset();
        m_error.clear();
        m_matches.clear();
        m_budgetEnded = false;
        rebuild();
        Q_EMIT evaluated();
        return;
    }
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    m_runningInputs = inputs;
    ++m_running;
    const int budgetMs = m_budgetMs;
    QFuture<RegexOutcome> work = QtConcurrent::run([inputs, cancel, budgetMs] {
        RegexOutcome out;
        const auto compiled = EcmaRegExp::compile(inputs.pattern, {!inputs.caseSensitive, inputs.multiLine, inputs.dotAll});
        if (!compiled.expression) {
            out.error = compiled.error;
            return out;
        }
        EcmaRegExp::Budget budget;
        budget.cancel = cancel.get();
        budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        const auto found = compiled.expression->allMatches(inputs.text, budget);
        out.expression = compiled.expression;
        out.matches = found.ranges;
        out.budgetEnded = found.budgetEnded;
        return out;
    });
    auto finished = [this, generation, inputs](bool stored, const RegexOutcome &out) {
        --m_running;
        if (generation != m_generation) return; // a newer evaluation runs or ran
        m_runningInputs.reset();
        if (!stored) return;
        m_lastInputs = inputs;
        m_regex = out.expression;
        m_error = out.error;
        m_matches = out.expression ? out.matches : QList<EcmaRegExp::Range>{};
        m_budgetEnded = out.expression && out.budgetEnded;
        rebuild();
        Q_EMIT evaluated();
    };
    table_tools::onSettled(
        this, work, [finished](const RegexOutcome &out) { finished(true, out); },
        [finished](const QString &) { finished(false, {}); });
}

QList<QPair<QString, bool>> RegexTesterScreen::previewSpans() const {
    QList<QPair<QString, bool>> spans;
    const QString text = m_test->toPlainText();
    if (!m_regex || text.isEmpty() || m_matches.isEmpty()) return spans;
    qsizetype cursor = 0;
    for (const EcmaRegExp::Range &m : m_matches) {
        if (cursor < m.start) spans.append({text.mid(cursor, m.start - cursor), false});
        spans.append({text.mid(m.start, m.end - m.start), true});
        cursor = m.end;
    }
    if (cursor < text.size()) spans.append({text.mid(cursor), false});
    return spans;
}

void RegexTesterScreen::_buildHighlightedText() {
    const auto &c = AppTheme::colors();
    m_preview->clear();
    QTextCursor cursor(m_preview->document());
    QTextCharFormat plain;
    plain.setFont(AppTheme::monospaceFont(11));
    plain.setFontPointSize(14);
    plain.setForeground(c.mainText);
    const QString text = m_test->toPlainText();
    const auto spans = previewSpans();
    // One edit block: the document lays itself out once at the end, not after each of the
    // thousands of inserts (a long paragraph made that quadratic, seconds of frozen window).
    cursor.beginEditBlock();
    if (!spans.isEmpty()) {
        QTextCharFormat marked = plain;
        marked.setFontWeight(QFont::Bold);
        marked.setForeground(c.onPrimary);
        marked.setBackground(AppTheme::withOpacity(c.primary, 0.8));
        for (const auto &[part, highlighted] : spans) cursor.insertText(part, highlighted ? marked : plain);
    } else if (!text.isEmpty()) {
        cursor.insertText(text, plain);
    } else {
        QTextCharFormat faded = plain;
        faded.setForeground(AppTheme::withOpacity(c.secondaryText, 0.5));
        cursor.insertText(tr_("rtester_type_text_to_test"), faded);
    }
    cursor.endEditBlock();
    m_preview->setProperty("placeholderShown", text.isEmpty());
}

void RegexTesterScreen::rebuild() {
    m_chipCase->setSelected(m_caseSensitive);
    m_chipMulti->setSelected(m_multiLine);
    m_chipDot->setSelected(m_dotAll);
    m_errorLine->setText(m_error);
    m_errorLine->setVisible(!m_error.isEmpty());
    m_badge->setText(QString::number(m_matches.size()) + QStringLiteral(" matches"));
    m_badge->setVisible(!m_matches.isEmpty());
    m_budgetNote->setText(tr_("rtester_budget_note"));
    m_budgetNote->setVisible(m_budgetEnded);
    _buildHighlightedText();
}

bool RegexTesterScreen::hasUnsavedChanges() const {
    return !m_pattern->text().isEmpty() && m_pattern->text() != m_keptPattern;
}

QString RegexTesterScreen::unsavedSummary() const { return tr_("rtester_unsaved_summary").arg(m_pattern->text()); }

QFuture<bool> RegexTesterScreen::saveUnsavedChanges() {
    // The tester stores nothing: keeping the pattern means the clipboard.
    QGuiApplication::clipboard()->setText(m_pattern->text());
    m_keptPattern = m_pattern->text();
    return async::ready(true);
}

void RegexTesterScreen::discardUnsavedChanges() { m_keptPattern = m_pattern->text(); }

} // namespace QuickUtils

WF_TOOL_SCREEN(regex, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::RegexTesterScreen(false);
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::RegexTesterScreen::backRequested, screen, ctx.showHome);
    return screen;
});
