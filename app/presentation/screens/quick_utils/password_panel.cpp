#include "presentation/screens/quick_utils/password_panel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace QuickUtils {

namespace {
constexpr QRgb kPwBlue = 0xFF60A5FA;
constexpr QRgb kPwAmber = 0xFFFBBF24;
constexpr QRgb kPwPink = 0xFFF472B6;
constexpr int kPwWide = 500;

QRgb pwLowerColour(bool dark) { return dark ? 0xFFE2E8F0 : 0xFF334155; }

QLabel *pwCaption(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}

QWidget *pwLegend(const QString &label, QColor colour) {
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *sq = new QFrame;
    sq->setFixedSize(10, 10);
    sq->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(AppTheme::css(colour)));
    row->addWidget(sq);
    row->addWidget(Kit::label(label, colour, Kit::pt(9)));
    return w;
}
} // namespace

PasswordPanel::PasswordPanel(bool dark, QWidget *parent) : QWidget(parent), m_dark(dark) {
    setObjectName(QStringLiteral("passwordPanel"));
    const auto &c = AppTheme::colors();
    const QColor accent(kPasswordAccent);
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(0);

    m_settings = new QWidget;
    m_settings->setObjectName(QStringLiteral("pwSettings"));
    auto *s = new QVBoxLayout(m_settings);
    s->setContentsMargins(20, 18, 20, 18);
    s->setSpacing(8);
    s->addWidget(pwCaption(tr_("qu_pw_length")));
    auto *lengthRow = new QHBoxLayout;
    m_length = new QSlider(Qt::Horizontal);
    m_length->setObjectName(QStringLiteral("pwLength"));
    m_length->setRange(4, 64);
    m_length->setValue(m_options.length);
    lengthRow->addWidget(m_length, 1);
    m_lengthValue = Kit::label(QString::number(m_options.length), c.mainText, Kit::labelFont(Kit::pt(11), QFont::Bold));
    m_lengthValue->setMinimumWidth(26);
    lengthRow->addWidget(m_lengthValue);
    s->addLayout(lengthRow);
    connect(m_length, &QSlider::valueChanged, this, [this](int v) {
        m_options.length = v;
        m_lengthValue->setText(QString::number(v));
        generate();
    });

    s->addWidget(pwCaption(tr_("qu_pw_characters")));
    static const char *const keys[] = {"qu_pw_uppercase", "qu_pw_lowercase", "qu_pw_digits", "qu_pw_symbols",
                                       "qu_pw_exclude_ambiguous"};
    bool Passwords::Options::*flags[] = {&Passwords::Options::upper, &Passwords::Options::lower, &Passwords::Options::digits,
                                         &Passwords::Options::symbols, &Passwords::Options::excludeAmbiguous};
    for (int i = 0; i < 5; ++i) {
        m_boxes[i] = new QCheckBox(tr_(keys[i]));
        m_boxes[i]->setObjectName(QStringLiteral("pwBox%1").arg(i));
        m_boxes[i]->setChecked(m_options.*flags[i]);
        auto flag = flags[i];
        connect(m_boxes[i], &QCheckBox::toggled, this, [this, flag](bool on) {
            m_options.*flag = on;
            generate();
        });
        s->addWidget(m_boxes[i]);
    }

    s->addWidget(pwCaption(tr_("qu_pw_count")));
    auto *countRow = new QHBoxLayout;
    m_count = new QSlider(Qt::Horizontal);
    m_count->setObjectName(QStringLiteral("pwCount"));
    m_count->setRange(1, 20);
    m_count->setValue(m_options.count);
    countRow->addWidget(m_count, 1);
    m_countValue = Kit::label(QString::number(m_options.count), c.mainText, Kit::labelFont(Kit::pt(11), QFont::Bold));
    m_countValue->setMinimumWidth(26);
    countRow->addWidget(m_countValue);
    s->addLayout(countRow);
    connect(m_count, &QSlider::valueChanged, this, [this](int v) {
        m_options.count = v;
        m_countValue->setText(QString::number(v));
        generate();
    });

    auto *strengthBox = new QFrame;
    strengthBox->setObjectName(QStringLiteral("pwStrengthBox"));
    auto *sb = new QVBoxLayout(strengthBox);
    sb->setContentsMargins(12, 10, 12, 10);
    auto *strengthRow = new QHBoxLayout;
    strengthRow->addWidget(Kit::iconLabel(QStringLiteral("shield"), c.secondaryText, 18));
    m_strength = Kit::label(QString(), c.mainText, Kit::labelFont(Kit::pt(10), QFont::Bold));
    m_strength->setObjectName(QStringLiteral("pwStrength"));
    strengthRow->addWidget(m_strength, 1);
    sb->addLayout(strengthRow);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("pwBar"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    sb->addWidget(m_bar);
    m_pool = Kit::label(QString(), c.secondaryText, Kit::pt(9));
    m_pool->setObjectName(QStringLiteral("pwPool"));
    sb->addWidget(m_pool);
    s->addWidget(strengthBox);
    auto *regen = Kit::filledButton(accent, QStringLiteral("refresh"), tr_("qu_pw_regenerate"));
    regen->setObjectName(QStringLiteral("pwRegenerate"));
    connect(regen, &QPushButton::clicked, this, &PasswordPanel::generate);
    s->addWidget(regen);
    s->addStretch();

    m_resultsCol = new QWidget;
    m_resultsCol->setObjectName(QStringLiteral("pwResults"));
    auto *r = new QVBoxLayout(m_resultsCol);
    r->setContentsMargins(20, 18, 20, 18);
    r->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(pwCaption(tr_("qu_pw_results")));
    head->addStretch();
    auto *all = Kit::textButton(tr_("qu_copy_all"));
    all->setObjectName(QStringLiteral("pwCopyAll"));
    Kit::setButtonIcon(all, QStringLiteral("copy_all"), accent);
    connect(all, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_passwords.join(QLatin1Char('\n'))); });
    head->addWidget(all);
    r->addLayout(head);
    auto *legend = new QHBoxLayout;
    legend->addWidget(pwLegend(QStringLiteral("A-Z"), QColor(kPwBlue)));
    legend->addWidget(pwLegend(QStringLiteral("a-z"), QColor(pwLowerColour(m_dark))));
    legend->addWidget(pwLegend(QStringLiteral("0-9"), QColor(kPwAmber)));
    legend->addWidget(pwLegend(QStringLiteral("!@#"), QColor(kPwPink)));
    legend->addStretch();
    r->addLayout(legend);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(6);
    r->addLayout(m_cards);
    r->addStretch();

    applyLayout();
    generate();
}

void PasswordPanel::applyLayout() {
    // Wide: settings 300 wide beside the results, which scroll on their own; narrow: one column.
    const bool wide = width() >= kPwWide;
    // Out of the old scroll areas (their pointers to them are guarded), then the areas go.
    m_settings->setParent(nullptr);
    m_resultsCol->setParent(nullptr);
    while (QLayoutItem *item = m_split->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto wrap = [this](QWidget *w, const QString &name) {
        auto *area = new QScrollArea(this);
        area->setObjectName(name);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // Cards fit the width; a long result scrolls sideways inside its own card.
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(w);
        return area;
    };
    if (wide) {
        m_split->setDirection(QBoxLayout::LeftToRight);
        QScrollArea *left = wrap(m_settings, QStringLiteral("pwSettingsScroll"));
        left->setFixedWidth(300);
        m_split->addWidget(left);
        m_split->addWidget(wrap(m_resultsCol, QStringLiteral("pwResultsScroll")), 1);
    } else {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("pwNarrowColumn"));
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(m_settings);
        col->addWidget(m_resultsCol);
        m_split->addWidget(wrap(page, QStringLiteral("pwNarrowScroll")), 1);
    }
    m_settings->show();
    m_resultsCol->show();
}

void PasswordPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wasWide = event->oldSize().width() >= kPwWide;
    if (event->oldSize().width() < 0 || wasWide != (width() >= kPwWide)) applyLayout();
}

void PasswordPanel::setOptions(const Passwords::Options &o) {
    m_options = o;
    const QSignalBlocker b1(m_length), b2(m_count);
    m_length->setValue(o.length);
    m_count->setValue(o.count);
    m_lengthValue->setText(QString::number(o.length));
    m_countValue->setText(QString::number(o.count));
    const bool flags[] = {o.upper, o.lower, o.digits, o.symbols, o.excludeAmbiguous};
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker b(m_boxes[i]);
        m_boxes[i]->setChecked(flags[i]);
    }
    generate();
}

void PasswordPanel::generate() {
    m_passwords = Passwords::generate(m_options);
    refreshStrength();
    rebuildResults();
}

void PasswordPanel::refreshStrength() {
    const double b = Passwords::bits(m_options);
    const QColor colour(Passwords::strengthColour(b));
    m_strength->setText(tr_(Passwords::strengthKey(b)) + QStringLiteral(" — ") + QString::number(b, 'f', 1) +
                        QLatin1Char(' ') + tr_("qu_pw_bit"));
    Kit::setTextColor(m_strength, colour);
    m_bar->setValue(int(std::lround(std::clamp(b / 128.0, 0.0, 1.0) * 1000)));
    m_bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px;}"
                                        "QProgressBar::chunk{background:%2;border-radius:3px;}")
                             .arg(AppTheme::css(AppTheme::colors().surfaceContainerHighest), AppTheme::css(colour)));
    m_pool->setText(tr_("qu_pw_pool") + QStringLiteral(": ") + QString::number(Passwords::pool(m_options).size()) +
                    QLatin1Char(' ') + tr_("qu_pw_unique_chars"));
    QColor tint = colour;
    tint.setAlphaF(0.10f);
    QColor border = colour;
    border.setAlphaF(0.35f);
    if (auto *box = findChild<QFrame *>(QStringLiteral("pwStrengthBox")))
        box->setStyleSheet(QStringLiteral("#pwStrengthBox{background:%1;border:1px solid %2;border-radius:10px;}")
                               .arg(AppTheme::css(tint), AppTheme::css(border)));
}

QString PasswordPanel::colouredHtml(const QString &password, bool dark) {
    QString html;
    for (const QChar ch : password) {
        const char16_t u = ch.unicode();
        QRgb colour = kPwPink;
        if (u >= u'A' && u <= u'Z') colour = kPwBlue;
        else if (u >= u'a' && u <= u'z') colour = pwLowerColour(dark);
        else if (u >= u'0' && u <= u'9') colour = kPwAmber;
        html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(QColor(colour).name(), QString(ch).toHtmlEscaped());
    }
    return html;
}

void PasswordPanel::rebuildResults() {
    Kit::clearLayout(m_cards, Kit::ClearMode::Detach);
    m_numbers.clear();
    const auto &c = AppTheme::colors();
    for (int i = 0; i < m_passwords.size(); ++i) {
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("pwCard"));
        card->setStyleSheet(QStringLiteral("#pwCard{background:%1;border:1px solid %2;border-radius:10px;}")
                                .arg(AppTheme::css(m_dark ? c.surfaceContainerHigh : c.surfaceContainerLow),
                                     AppTheme::css(c.outlineVariant)));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 8, 8);
        auto *number = new QLabel(QString::number(i + 1).rightJustified(2, QLatin1Char(' ')));
        number->setObjectName(QStringLiteral("pwNumber"));
        number->setFont(panelMonoFont(12));
        Kit::setTextColor(number, c.secondaryText);
        m_numbers << number;
        row->addWidget(number);
        auto *value = new QLabel(colouredHtml(m_passwords[i], m_dark));
        value->setObjectName(QStringLiteral("pwValue"));
        value->setTextFormat(Qt::RichText);
        QFont f = panelMonoFont(14);
        f.setBold(true);
        value->setFont(f);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(value);
        scroller->setWidgetResizable(true);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setFixedHeight(value->sizeHint().height() + 4);
        scroller->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
        row->addWidget(scroller, 1);
        auto *copy = panelCopyButton(QStringLiteral("pwCopy"));
        const QString text = m_passwords[i];
        connect(copy, &QPushButton::clicked, this, [this, text] {
            QGuiApplication::clipboard()->setText(text);
            FloatingMessage::show(this, QStringLiteral("✅ ") + tr_("qu_copied"), 1000, QColor(kPasswordAccent));
        });
        row->addWidget(copy);
        m_cards->addWidget(card);
    }
}

QString PasswordPanel::strengthText() const { return m_strength->text(); }
int PasswordPanel::barValue() const { return m_bar->value(); }
QString PasswordPanel::poolText() const { return m_pool->text(); }
QStringList PasswordPanel::cardNumbers() const {
    QStringList out;
    for (QLabel *l : m_numbers) out << l->text();
    return out;
}

} // namespace QuickUtils
