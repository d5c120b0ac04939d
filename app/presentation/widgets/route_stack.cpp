#include "presentation/widgets/route_stack.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/close_guard.h"
#include "presentation/widgets/unsaved_changes.h"

namespace {
// The signals by which a page says it is done (the convention of the screens' own pages).
const char *const kCloseSignals[] = {"backRequested()", "closed()", "closeRequested()"};

bool hasBackSignal(QWidget *page) {
    for (const char *sig : kCloseSignals)
        if (page->metaObject()->indexOfSignal(sig) >= 0) return true;
    return false;
}

// A page without a back control of its own, under a bar with a back arrow and its title.
QWidget *framed(QWidget *page, RouteStack *stack) {
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("routeFrame"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QWidget(frame);
    bar->setObjectName(QStringLiteral("routeBar"));
    bar->setFixedHeight(40);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 0, 10, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("routeBack"));
    back->setAutoRaise(true);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), AppTheme::colors().onSurface, 18));
    back->setToolTip(QStringLiteral("Back"));
    QObject::connect(back, &QToolButton::clicked, stack, [stack] { stack->pop(); });
    h->addWidget(back);
    auto *title = new QLabel(page->windowTitle(), bar);
    title->setFont(AppTheme::font(AppTheme::TextRole::titleSmall));
    h->addWidget(title, 1);
    v->addWidget(bar);
    v->addWidget(page, 1);
    return frame;
}
} // namespace

// Receives a page's backRequested() (found by name, so pages need no common base class).
class RouteBackRelay : public QObject {
    Q_OBJECT
public:
    RouteBackRelay(QWidget *page, RouteStack *stack) : QObject(page), m_page(page), m_stack(stack) {}
public Q_SLOTS:
    void fire() {
        if (!m_stack || !m_page) return;
        // Only the page in front closes; a page covered by another ignores its back request.
        if (m_stack->top() == m_page) m_stack->pop();
    }

private:
    QPointer<QWidget> m_page;
    QPointer<RouteStack> m_stack;
};

RouteStack::RouteStack(QWidget *first, QWidget *parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("routeStack"));
    setProperty("routeStack", true);
    if (first) setFirstPage(first);
}

void RouteStack::setFirstPage(QWidget *first) {
    if (m_first || !first) return;
    m_first = first;
    insertWidget(0, first);
    if (m_pages.isEmpty()) setCurrentWidget(first);
}

QWidget *RouteStack::top() const {
    if (!m_pages.isEmpty()) return m_pages.last().frame;
    return m_first;
}

void RouteStack::push(QWidget *page, std::function<void()> onClosed) {
    QWidget *shown = page;
    if (hasBackSignal(page)) {
        auto *relay = new RouteBackRelay(page, this);
        const QMetaObject *meta = page->metaObject();
        const QMetaMethod fire = relay->metaObject()->method(relay->metaObject()->indexOfSlot("fire()"));
        for (const char *sig : kCloseSignals)
            if (const int index = meta->indexOfSignal(sig); index >= 0) connect(page, meta->method(index), relay, fire);
    } else {
        shown = framed(page, this);
    }
    m_pages.append({shown, std::move(onClosed)});
    addWidget(shown);
    setCurrentWidget(shown);
    shown->setFocus();
    Q_EMIT pagesChanged();
}

bool RouteStack::pop() {
    if (m_pages.isEmpty()) return false;
    Entry e = m_pages.takeLast();
    if (e.frame) {
        removeWidget(e.frame);
        e.frame->hide();
        e.frame->deleteLater();
    }
    setCurrentWidget(top());
    Q_EMIT pagesChanged();
    if (e.onClosed) e.onClosed();
    return true;
}

void RouteStack::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Back) && canPop()) {
        // A page with edits not saved yet asks first, as its own Back does.
        QPointer<QWidget> page = m_pages.last().frame;
        // A page holding something else (an open transaction) asks its own question first.
        QList<QPointer<QWidget>> guards;
        for (const QPointer<QWidget> &w : CloseGuards::asking(page, true))
            if (!qobject_cast<UnsavedChanges *>(w.data())) guards << w;
        if (!guards.isEmpty()) {
            CloseGuards::confirmAll(guards).then(this, [this, page](bool leave) {
                if (leave && page && canPop() && m_pages.last().frame == page) pop();
            });
            return;
        }
        Unsaved::Question q;
        q.message = tr_("unsaved_leave_message");
        q.saveLabel = tr_("td_save_and_exit");
        Unsaved::settle(this, Unsaved::holders(page), q).then(this, [this, page](bool leave) {
            if (leave && page && canPop() && m_pages.last().frame == page) pop();
        });
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

void RouteStack::popToFirst() {
    while (pop()) {}
}

RouteStack *RouteStack::nearest(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *s = qobject_cast<RouteStack *>(w)) return s;
    return nullptr;
}

RouteStack *RouteStack::root(QWidget *widget) {
    RouteStack *found = nullptr;
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *s = qobject_cast<RouteStack *>(w)) found = s;
    return found;
}

void RouteStack::pushFrom(QWidget *from, QWidget *page, std::function<void()> onClosed) {
    RouteStack *stack = nearest(from);
    if (!stack) {
        if (from && from->window()) {
            for (auto *s : from->window()->findChildren<RouteStack *>())
                if (!root(s->parentWidget())) {
                    stack = s;
                    break;
                }
        }
    }
    if (!stack) {
        delete page;
        return;
    }
    stack->push(page, std::move(onClosed));
}

#include "route_stack.moc"
