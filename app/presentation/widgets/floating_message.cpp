#include "presentation/widgets/floating_message.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

namespace {

// Keeps the message at the bottom centre while the window is resized.
class MessageFrame : public QWidget {
public:
    explicit MessageFrame(QWidget *window) : QWidget(window) {
        setObjectName(QStringLiteral("floatingMessage"));
        setAttribute(Qt::WA_StyledBackground);
        window->installEventFilter(this);
    }
    void place() {
        QWidget *w = parentWidget();
        adjustSize();
        const int width = qMin(qMax(sizeHint().width(), 200), qMax(200, w->width() - 32));
        resize(width, sizeHint().height());
        move((w->width() - width) / 2, w->height() - height() - 24);
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }
};

} // namespace

namespace FloatingMessage {

QWidget *show(QWidget *anchor, const QString &text, int durationMs, std::optional<QColor> background,
              std::optional<LeadingIcon> icon) {
    if (!anchor) return nullptr;
    QWidget *window = anchor->window();
    if (!window) return nullptr;
    for (QWidget *old : window->findChildren<QWidget *>(QStringLiteral("floatingMessage"), Qt::FindDirectChildrenOnly))
        old->deleteLater(), old->setObjectName(QString());
    const auto &c = AppTheme::colors();
    const QColor bg = background.value_or(c.dark ? QColor(0xE2E8F0) : QColor(0x1E293B));
    const QColor fg = background ? QColor(Qt::white) : (c.dark ? QColor(0x0F172A) : QColor(Qt::white));
    auto *frame = new MessageFrame(window);
    frame->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::css(bg)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 10, 16, 10);
    if (icon) {
        auto *mark = Kit::iconLabel(icon->name, icon->color, 18, frame);
        mark->setObjectName(QStringLiteral("floatingMessageIcon"));
        row->addWidget(mark, 0, Qt::AlignVCenter);
        row->addSpacing(10);
    }
    auto *label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("floatingMessageText"));
    label->setWordWrap(true);
    Kit::setTextColor(label, fg);
    row->addWidget(label);
    frame->place();
    frame->show();
    QPointer<QWidget> guard(frame);
    QTimer::singleShot(durationMs, frame, [guard] {
        if (guard) guard->deleteLater();
    });
    return frame;
}

QString current(QWidget *anchor) {
    if (!anchor || !anchor->window()) return {};
    auto *frame = anchor->window()->findChild<QWidget *>(QStringLiteral("floatingMessage"), Qt::FindDirectChildrenOnly);
    if (!frame) return {};
    auto *label = frame->findChild<QLabel *>(QStringLiteral("floatingMessageText"));
    return label ? label->text() : QString();
}

} // namespace FloatingMessage
