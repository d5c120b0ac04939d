#include "presentation/widgets/floating_message.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {

// Keeps the message at the bottom centre while the window is resized.
class MessageFrame : public QWidget {
public:
    MessageFrame(QWidget *window, int width) : QWidget(window), m_width(width) {
        setObjectName(QStringLiteral("floatingMessage"));
        setAttribute(Qt::WA_StyledBackground);
        window->installEventFilter(this);
    }
    void place() {
        QWidget *w = parentWidget();
        adjustSize();
        const int wanted = m_width > 0 ? m_width : qMax(sizeHint().width(), 200);
        const int width = qMin(wanted, qMax(200, w->width() - 32));
        const int forWidth = m_width > 0 ? heightForWidth(width) : -1;
        resize(width, forWidth > 0 ? forWidth : sizeHint().height());
        move((w->width() - width) / 2, w->height() - height() - 24);
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }

private:
    int m_width;
};

} // namespace

namespace FloatingMessage {

QWidget *show(QWidget *anchor, const QString &text, int durationMs, std::optional<QColor> background,
              std::optional<LeadingIcon> icon, std::optional<Action> action, int width) {
    if (!anchor) return nullptr;
    QWidget *window = anchor->window();
    if (!window) return nullptr;
    for (QWidget *old : window->findChildren<QWidget *>(QStringLiteral("floatingMessage"), Qt::FindDirectChildrenOnly))
        old->deleteLater(), old->setObjectName(QString());
    const auto &c = AppTheme::colors();
    const QColor bg = background.value_or(c.dark ? QColor(0xE2E8F0) : QColor(0x1E293B));
    // White reads on the strong colours callers pass; a light container colour needs dark text.
    const QColor fg = background ? (AppTheme::relativeLuminance(*background) > 0.45 ? QColor(0x1B1B1F) : QColor(Qt::white))
                                 : (c.dark ? QColor(0x0F172A) : QColor(Qt::white));
    auto *frame = new MessageFrame(window, width);
    frame->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::css(bg)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 10, 16, 10);
    if (icon) {
        auto *mark = Kit::iconLabel(icon->name, icon->color.isValid() ? icon->color : fg, 18, frame);
        mark->setObjectName(QStringLiteral("floatingMessageIcon"));
        row->addWidget(mark, 0, Qt::AlignVCenter);
        row->addSpacing(10);
    }
    auto *label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("floatingMessageText"));
    label->setWordWrap(true);
    Kit::setTextColor(label, fg);
    row->addWidget(label, 1);
    QPointer<QWidget> guard(frame);
    if (action) {
        auto *button = new QPushButton(Kit::buttonText(action->label), frame);
        button->setObjectName(QStringLiteral("floatingMessageAction"));
        button->setCursor(Qt::PointingHandCursor);
        // White on a coloured message; the theme's accent on the default one, which is light in the dark theme.
        const QColor link = background ? QColor(Qt::white) : (c.dark ? c.primary.darker(130) : c.primary.lighter(150));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-weight: bold; padding: 2px 4px; }")
                                  .arg(AppTheme::css(link)));
        QObject::connect(button, &QPushButton::clicked, frame, [guard, run = action->run] {
            // A second press before the message is gone runs nothing twice.
            if (!guard || guard->property("actionTaken").toBool()) return;
            guard->setProperty("actionTaken", true);
            guard->deleteLater();
            guard->setObjectName(QString());
            if (run) run();
        });
        row->addWidget(button);
    }
    frame->place();
    frame->show();
    if (durationMs > 0)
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
