#include "presentation/widgets/table_tool_support.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"

namespace table_tools {

namespace {
struct TurnRunner : std::enable_shared_from_this<TurnRunner> {
    QPointer<QObject> guard;
    int count = 0;
    std::function<void(int, std::function<void()>)> step;
    std::function<void()> done;
    void run(int i) {
        if (!guard) return;
        if (i >= count) return done();
        auto self = shared_from_this();
        step(i, [self, i] { self->run(i + 1); });
    }
};
} // namespace

void runInTurn(QObject *context, int count, std::function<void(int, std::function<void()>)> step, std::function<void()> done) {
    auto runner = std::make_shared<TurnRunner>();
    runner->guard = context;
    runner->count = count;
    runner->step = std::move(step);
    runner->done = std::move(done);
    runner->run(0);
}

QFuture<int> openDialog(QDialog *dialog) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Enter presses the default button wherever the focus is (a focused button would otherwise
    // take the default's place); Space still presses the focused one.
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    if (std::any_of(buttons.begin(), buttons.end(), [](QPushButton *b) { return b->isDefault(); }))
        for (QPushButton *b : buttons)
            if (!b->isDefault()) b->setAutoDefault(false);
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result);
        promise->finish();
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return future;
}

QPushButton *filledButton(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent) {
    auto *b = new QPushButton(Kit::buttonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 7px 16px; "
                       "font-weight: 600; } QPushButton:disabled { background: %3; }")
            .arg(AppTheme::css(background), AppTheme::css(foreground), AppTheme::css(AppTheme::withOpacity(background, 0.4))));
    return b;
}

QPushButton *outlinedButton(const QString &icon, const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(MaterialIcons::icon(icon, c.primary, 16), Kit::buttonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; padding: 5px 12px; color: %2; }")
            .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.5)), AppTheme::css(c.primary)));
    return b;
}

QHBoxLayout *appBar(QWidget *bar, int height, const QString &backName, std::function<void()> onBack) {
    const auto &c = AppTheme::colors();
    if (bar->objectName().isEmpty()) bar->setObjectName(QStringLiteral("tableToolAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                           .arg(bar->objectName(), AppTheme::css(c.topBarBackground.isValid() ? c.topBarBackground : c.surface),
                                AppTheme::css(c.outlineVariant)));
    bar->setFixedHeight(height);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 12, 4);
    row->setSpacing(4);
    auto *back = new QToolButton(bar);
    back->setObjectName(backName);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    back->setIconSize(QSize(20, 20));
    QObject::connect(back, &QToolButton::clicked, bar, [onBack] {
        if (onBack) onBack();
    });
    row->addWidget(back);
    return row;
}

QWidget *loadingView(QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->addStretch(1);
    l->addWidget(new BusySpinner(28, AppTheme::colors().primary, w), 0, Qt::AlignCenter);
    l->addStretch(1);
    return w;
}

QWidget *statusView(QWidget *parent, const QString &icon, const QColor &iconColor, QLabel *text, QWidget *action) {
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->addStretch(1);
    l->addWidget(Kit::iconLabel(icon, iconColor, 42, w), 0, Qt::AlignCenter);
    text->setParent(w);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setMaximumWidth(560);
    l->addWidget(text, 0, Qt::AlignCenter);
    if (action) {
        action->setParent(w);
        l->addWidget(action, 0, Qt::AlignCenter);
    }
    l->addStretch(1);
    return w;
}

QDialog *makeConfirmDialog(QWidget *parent, const ConfirmSpec &spec) {
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(spec.objectName);
    dialog->setWindowTitle(spec.title);
    dialog->setMinimumWidth(380);
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(22, 20, 22, 16);
    col->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    if (!spec.iconName.isEmpty()) {
        auto *icon = new QLabel(dialog);
        icon->setPixmap(MaterialIcons::pixmap(spec.iconName, spec.iconColor.isValid() ? spec.iconColor : c.primary, 22,
                                              dialog->devicePixelRatioF()));
        titleRow->addWidget(icon);
    }
    auto *title = new QLabel(spec.title, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    AppTheme::applyTextRole(title, AppTheme::TextRole::titleMedium);
    QFont tf = title->font();
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    col->addLayout(titleRow);
    if (!spec.text.isEmpty()) {
        auto *body = new QLabel(spec.text, dialog);
        body->setObjectName(QStringLiteral("dialogText"));
        body->setWordWrap(true);
        body->setTextFormat(Qt::PlainText);
        col->addWidget(body);
    }
    if (spec.extra) {
        spec.extra->setParent(dialog);
        col->addWidget(spec.extra);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(Kit::buttonText(spec.cancelText), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton *ok = spec.filled ? filledButton(spec.confirmText, spec.danger ? c.error : c.primary,
                                                 spec.danger ? c.onError : c.onPrimary, dialog)
                                  : new QPushButton(Kit::buttonText(spec.confirmText), dialog);
    if (!spec.filled && spec.danger) ok->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(ok);
    col->addLayout(buttons);
    return dialog;
}

QFuture<bool> confirm(QWidget *parent, const ConfirmSpec &spec) {
    return openDialog(makeConfirmDialog(parent, spec)).then([](int r) { return r == QDialog::Accepted; });
}

QFuture<std::optional<QDate>> pickDate(QWidget *parent, QDate initial, QDate first, QDate last) {
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("datePickerDialog"));
    auto *col = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(first, last);
    // A date outside the range opens on the nearest bound.
    calendar->setSelectedDate(std::clamp(initial.isValid() ? initial : QDate::currentDate(), first, last));
    col->addWidget(calendar);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    col->addWidget(box);
    QPointer<QCalendarWidget> guard(calendar);
    auto picked = std::make_shared<QDate>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [picked, calendar] { *picked = calendar->selectedDate(); });
    return openDialog(dialog).then([picked](int r) -> std::optional<QDate> {
        if (r != QDialog::Accepted || !picked->isValid()) return std::nullopt;
        return *picked;
    });
}

QFuture<std::optional<QTime>> pickTime(QWidget *parent, QTime initial) {
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("timePickerDialog"));
    auto *col = new QVBoxLayout(dialog);
    auto *edit = new QTimeEdit(initial.isValid() ? initial : QTime::currentTime(), dialog);
    edit->setObjectName(QStringLiteral("timePickerEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    col->addWidget(edit);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    col->addWidget(box);
    auto picked = std::make_shared<QTime>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [picked, edit] { *picked = edit->time(); });
    return openDialog(dialog).then([picked](int r) -> std::optional<QTime> {
        if (r != QDialog::Accepted || !picked->isValid()) return std::nullopt;
        return *picked;
    });
}

namespace {

// Holds a pushed page over the whole window and follows its size.
class PageHost : public QWidget {
public:
    PageHost(QWidget *window, QWidget *page) : QWidget(window) {
        setObjectName(QStringLiteral("pushedPage"));
        setAttribute(Qt::WA_StyledBackground);
        setAutoFillBackground(true);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        page->setParent(this);
        l->addWidget(page);
        window->installEventFilter(this);
        setGeometry(window->rect());
        QObject::connect(page, &QObject::destroyed, this, [this] { deleteLater(); });
        if (page->metaObject()->indexOfSignal("backRequested()") >= 0)
            QObject::connect(page, SIGNAL(backRequested()), this, SLOT(deleteLater()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
};

} // namespace

void pushPage(QWidget *anchor, QWidget *page) {
    // Inside the shell, pages go on the navigation stack that holds the screen.
    if (anchor && (RouteStack::nearest(anchor) || RouteStack::root(anchor))) {
        RouteStack::pushFrom(anchor, page);
        return;
    }
    QWidget *window = anchor ? anchor->window() : nullptr;
    if (!window) {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
        return;
    }
    auto *host = new PageHost(window, page);
    host->show();
    host->raise();
    page->setFocus();
}

void showMessage(QWidget *anchor, const QString &text, bool error, int durationMs) {
    const auto &c = AppTheme::colors();
    FloatingMessage::show(anchor, text, durationMs, error ? std::optional<QColor>(c.error) : std::nullopt);
}

} // namespace table_tools
