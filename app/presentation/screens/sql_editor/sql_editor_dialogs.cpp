#include "presentation/screens/sql_editor/sql_editor_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace SqlEditorDialogs {

namespace {

// Settles a promise once: the first answer wins, closing the card afterwards changes nothing.
template <typename T> struct Answer {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    std::shared_ptr<bool> given = std::make_shared<bool>(false);
    Answer() { promise->start(); }
    void operator()(T value) const {
        if (*given) return;
        *given = true;
        promise->addResult(std::move(value));
        promise->finish();
    }
};

// Cancel as a text button, the confirming action filled in the colour; both close the card.
template <typename T>
void addActions(CardDialog *card, const Answer<T> &answer, const QString &cancelText, T no, const QColor &fill,
                const QString &icon, const QString &confirmText, std::function<T()> yes) {
    auto *cancel = Kit::textButton(cancelText);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card, answer, no] {
        answer(no);
        card->close();
    });
    auto *confirm = Kit::filledButton(fill, icon, confirmText);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    QObject::connect(confirm, &QPushButton::clicked, card, [card, answer, yes] {
        answer(yes());
        card->close();
    });
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(confirm);
    // Any other way of closing (outside tap, Escape) is the "no" answer.
    QObject::connect(card, &ModalOverlay::closed, card, [answer, no] { answer(no); });
}

// A rounded box tinted in the colour, for the caller to fill.
QWidget *tintedBox(const QColor &color, const QString &name) {
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, css(withOpacity(color, 0.08)), css(withOpacity(color, 0.30))));
    return box;
}

// SQL in a narrow card: wraps at word boundaries and, inside a long word or literal, anywhere,
// so no statement makes the card wider than it is.
class SqlTextLabel : public QLabel {
public:
    SqlTextLabel(const QString &text, const QFont &font, const QColor &color) : QLabel(text), m_color(color) {
        setTextFormat(Qt::PlainText);
        setFont(font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutFor(width, nullptr); }
    QSize sizeHint() const override { return {kHintWidth, heightForWidth(kHintWidth)}; }
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 8, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(m_color);
        layoutFor(width(), &painter);
    }

private:
    static constexpr int kHintWidth = 240;
    // The height of the text at a width; drawn as well when a painter is given.
    int layoutFor(int width, QPainter *painter) const {
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const qreal leading = fontMetrics().leading();
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            y += leading;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter) layout.draw(painter, QPointF(0, 0));
        return qCeil(y);
    }
    QColor m_color;
};

QLabel *monospaceText(const QString &text, qreal points, const QColor &color) {
    return new SqlTextLabel(text, AppTheme::monospaceFont(points), color);
}

} // namespace

QString dangerHeading(int count) {
    if (count == 1) return QStringLiteral("Statement ini berpotensi merusak data:");
    return QString::number(count) + QStringLiteral(" statement berpotensi merusak data:");
}

QString clipped(const QString &text, int limit) { return text.size() > limit ? text.left(limit) + QStringLiteral("…") : text; }

QFuture<std::optional<ParamAnswers>> promptParams(QWidget *host, const QStringList &names) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 360, QStringLiteral("sqlParamsDialog"));
    card->setTitle(QStringLiteral("tune"), tr_("cq_fill_params"), c.primary);
    // Enter in a field does not run the query: only the Run button does.
    card->setEnterConfirms(false);
    QList<QLineEdit *> fields;
    for (const QString &name : names) {
        card->content()->addWidget(Kit::label(name, c.onSurfaceVariant, Kit::pt(9), 600));
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("param_") + name);
        field->setFont(AppTheme::monospaceFont(13));
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 1px solid %1; border-radius: 6px;"
                                            " padding: 4px 8px; color: %2; } QLineEdit:focus { border: 2px solid %3; }")
                                 .arg(css(c.outline), css(c.onSurface), css(c.primary)));
        card->content()->addWidget(field);
        fields << field;
    }
    const Answer<std::optional<ParamAnswers>> answer;
    // The fields live in the card and go with it, whatever the answer.
    addActions<std::optional<ParamAnswers>>(card, answer, tr_("cq_cancel"), std::nullopt, c.primary, QStringLiteral("play_arrow"),
                                            tr_("cq_run"), [names, fields]() -> std::optional<ParamAnswers> {
                                                ParamAnswers answers;
                                                for (int i = 0; i < names.size(); ++i)
                                                    answers.insert(names[i], fields[i]->text());
                                                return answers;
                                            });
    card->open();
    if (!fields.isEmpty()) {
        QLineEdit *first = fields.first();
        first->setFocus();
        QTimer::singleShot(0, first, [first] { first->setFocus(); });
    }
    return answer.promise->future();
}

QFuture<bool> confirmDanger(QWidget *host, const QList<DangerItem> &items) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 460, QStringLiteral("sqlDangerDialog"));
    card->setTitle(QStringLiteral("dangerous"), QStringLiteral("Query Berbahaya Terdeteksi"), c.error);
    auto *heading = Kit::paragraph(dangerHeading(int(items.size())), c.error, Kit::pt(10), 600);
    heading->setObjectName(QStringLiteral("dangerHeading"));
    card->content()->addWidget(heading);
    for (const DangerItem &item : items) {
        QWidget *box = tintedBox(c.error, QStringLiteral("dangerItem"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto *reasonRow = new QHBoxLayout;
        reasonRow->setSpacing(8);
        reasonRow->addWidget(Kit::iconLabel(QStringLiteral("warning"), c.error, 16), 0, Qt::AlignTop);
        auto *reason = Kit::paragraph(item.reason, c.onSurface, Kit::pt(9.5), 700);
        reason->setObjectName(QStringLiteral("dangerReason"));
        reasonRow->addWidget(reason, 1);
        column->addLayout(reasonRow);
        QLabel *statement = monospaceText(clipped(item.statement, 200), 9, c.onSurfaceVariant);
        statement->setObjectName(QStringLiteral("dangerStatement"));
        column->addWidget(statement);
        card->content()->addWidget(box);
    }
    const Answer<bool> answer;
    addActions<bool>(card, answer, QStringLiteral("Batalkan"), false, c.error, QStringLiteral("bolt"),
                     QStringLiteral("Jalankan tetap"), [] { return true; });
    card->open();
    return answer.promise->future();
}

QFuture<bool> confirmProd(QWidget *host, const QString &note, const QString &runText) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 440, QStringLiteral("sqlProdDialog"));
    card->setTitle(QStringLiteral("warning"), tr_("cq_production_connection"), c.error);
    auto *noteLabel = Kit::paragraph(note, c.error, Kit::pt(10), 600);
    noteLabel->setObjectName(QStringLiteral("prodNote"));
    card->content()->addWidget(noteLabel);
    QWidget *box = tintedBox(c.error, QStringLiteral("prodText"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    QLabel *text = monospaceText(clipped(runText, 240), 9, c.onSurface);
    text->setObjectName(QStringLiteral("prodStatement"));
    column->addWidget(text);
    card->content()->addWidget(box);
    const Answer<bool> answer;
    addActions<bool>(card, answer, tr_("cq_cancel"), false, c.error, QString(), tr_("cq_run_anyway"), [] { return true; });
    card->open();
    return answer.promise->future();
}

QFuture<bool> confirmDiscardTx(QWidget *host, const QString &reason) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 420, QStringLiteral("sqlTxDialog"));
    card->setTitle(QStringLiteral("account_balance"), QStringLiteral("Transaksi Masih Terbuka"), c.tertiary);
    auto *text = Kit::paragraph(reason + QStringLiteral(" Ada transaksi yang belum di-COMMIT.\n"
                                                        "Perubahan yang belum di-commit akan di-ROLLBACK (dibatalkan)."),
                                c.onSurfaceVariant, Kit::pt(10), 400);
    text->setObjectName(QStringLiteral("txReason"));
    card->content()->addWidget(text);
    const Answer<bool> answer;
    addActions<bool>(card, answer, QStringLiteral("Tetap di sini"), false, c.error, QString(), QStringLiteral("Rollback & lanjut"),
                     [] { return true; });
    card->open();
    return answer.promise->future();
}

namespace {

QLineEdit *nameField(CardDialog *card, const QString &text, const QString &hint) {
    auto *field = new QLineEdit(text);
    field->setObjectName(QStringLiteral("cqNameField"));
    field->setPlaceholderText(hint);
    card->content()->addWidget(field);
    return field;
}

void focusSoon(QLineEdit *field) {
    field->setFocus();
    field->selectAll();
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

} // namespace

QFuture<std::optional<QString>> askBookmarkName(QWidget *host) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 400, QStringLiteral("cqBookmarkDialog"));
    card->setTitle(QStringLiteral("bookmark_add"), tr_("cq_save_bookmark"), c.primary);
    QLineEdit *field = nameField(card, QString(), tr_("cq_bookmark_name_hint"));
    const Answer<std::optional<QString>> answer;
    addActions<std::optional<QString>>(card, answer, tr_("cq_cancel"), std::nullopt, c.primary, QString(), tr_("cq_save"),
                                       [field]() -> std::optional<QString> { return field->text(); });
    card->open();
    focusSoon(field);
    return answer.promise->future();
}

QString queryPreview(const QString &sql) { return sql.size() > 120 ? sql.left(120) + QStringLiteral("...") : sql; }

QFuture<std::optional<QString>> askQueryName(QWidget *host, const QString &defaultName, const QString &sql) {
    const auto &c = AppTheme::colors();
    const QColor amber(0xFFF59E0B);
    auto *card = new CardDialog(host, 440, QStringLiteral("cqSaveQueryDialog"));
    card->setTitle(QStringLiteral("bookmark_add"), tr_("cq_save_query"), amber);
    auto *label = Kit::label(tr_("cq_query_name"), c.onSurfaceVariant, Kit::pt(9), 600);
    card->content()->addWidget(label);
    QLineEdit *field = nameField(card, defaultName, tr_("cq_query_name_hint"));
    field->addAction(MaterialIcons::icon(QStringLiteral("label"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    QWidget *box = tintedBox(c.onSurfaceVariant, QStringLiteral("cqSqlPreviewBox"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    QLabel *preview = monospaceText(queryPreview(sql), 9, c.onSurfaceVariant);
    preview->setObjectName(QStringLiteral("cqSqlPreview"));
    column->addWidget(preview);
    card->content()->addWidget(box);
    const Answer<std::optional<QString>> answer;
    addActions<std::optional<QString>>(card, answer, tr_("cq_cancel"), std::nullopt, amber, QStringLiteral("save"), tr_("cq_save"),
                                       [field]() -> std::optional<QString> { return field->text(); });
    card->open();
    focusSoon(field);
    return answer.promise->future();
}

QFuture<std::optional<QString>> askAiRequest(QWidget *host) {
    auto *card = new CardDialog(host, 448, QStringLiteral("cqAiPromptDialog"));
    card->setTitle(QStringLiteral("auto_awesome"), QStringLiteral("Natural Language → SQL"), AccentColors::kViolet);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("cqAiPromptField"));
    field->setPlaceholderText(QStringLiteral("mis. 10 order terbesar bulan ini"));
    field->setMinimumWidth(400);
    card->content()->addWidget(field);
    const Answer<std::optional<QString>> answer;
    addActions<std::optional<QString>>(card, answer, tr_("cq_cancel"), std::nullopt, AccentColors::kViolet,
                                       QStringLiteral("auto_awesome"), QStringLiteral("Generate"),
                                       [field]() -> std::optional<QString> { return field->text(); });
    QObject::connect(field, &QLineEdit::returnPressed, card, [card, field, answer] {
        answer(field->text());
        card->close();
    });
    card->setEnterConfirms(false);
    card->open();
    focusSoon(field);
    return answer.promise->future();
}

void showAiResult(QWidget *host, const QString &title, const QString &text, const std::function<void()> &copied) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 560, QStringLiteral("cqAiResultDialog"));
    card->setTitle(QStringLiteral("auto_awesome"), title, AccentColors::kViolet); // the title row is bold already
    auto *body = Kit::paragraph(text, c.onSurface, Kit::pt(10.5));
    body->setObjectName(QStringLiteral("cqAiResultText"));
    body->setTextFormat(Qt::PlainText);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setFixedWidth(520);
    card->content()->addWidget(body);
    auto *copy = Kit::textButton(QStringLiteral("Salin"));
    copy->setObjectName(QStringLiteral("cqAiCopy"));
    Kit::setButtonIcon(copy, QStringLiteral("content_copy"), c.primary, 14);
    QObject::connect(copy, &QPushButton::clicked, card, [text, copied] {
        QApplication::clipboard()->setText(text);
        if (copied) copied();
    });
    auto *close = Kit::filledButton(AccentColors::kViolet, QString(), QStringLiteral("Tutup"));
    close->setObjectName(QStringLiteral("cqAiClose"));
    QObject::connect(close, &QPushButton::clicked, card, &QWidget::close);
    card->actions()->addWidget(copy);
    card->actions()->addWidget(close);
    card->open();
}

CardDialog *openAiBusy(QWidget *host, const QString &text) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 320, QStringLiteral("cqAiBusy"));
    card->setDismissible(false);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new BusySpinner(24, AccentColors::kViolet));
    auto *label = Kit::label(text, c.onSurface, Kit::pt(10.5), 500);
    label->setObjectName(QStringLiteral("cqAiBusyText"));
    row->addWidget(label, 1);
    card->content()->addLayout(row);
    card->open();
    return card;
}

} // namespace SqlEditorDialogs
