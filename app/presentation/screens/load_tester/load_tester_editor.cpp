#include "presentation/screens/load_tester/load_tester_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/load_tester/load_tester_charts.h"
#include "presentation/screens/load_tester/load_tester_dialogs.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using namespace loadtest;

namespace {

QString ltS(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QString ltFilledCss(const char *type) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid transparent; border-radius: 6px; padding: 4px 6px; }"
                          "%1:focus { border-color: %4; }")
        .arg(QString::fromLatin1(type), AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(LoadTesterColors::kAccent));
}

QString ltBorderlessCss(int px, int weight) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; font-size: %2px; font-weight: %3; }")
        .arg(AppTheme::css(c.mainText))
        .arg(px)
        .arg(weight);
}

QLineEdit *ltLine(TextBuffer &buffer, const QString &hint, const QString &css, bool mono, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setPlaceholderText(hint);
    e->setStyleSheet(css);
    if (mono) e->setFont(AppTheme::monospaceFont(9));
    bindLoadTestText(e, buffer);
    return e;
}

// A filled monospace field exactly `lines` high.
QWidget *_miniField(TextBuffer &buffer, const QString &hint, int lines, QWidget *parent) {
    if (lines <= 1) return ltLine(buffer, hint, ltFilledCss("QLineEdit"), true, parent);
    auto *e = new QPlainTextEdit(parent);
    e->setPlaceholderText(hint);
    e->setStyleSheet(ltFilledCss("QPlainTextEdit"));
    e->setFont(AppTheme::monospaceFont(9));
    const int h = QFontMetrics(e->font()).lineSpacing() * lines + 14;
    e->setFixedHeight(h);
    bindLoadTestText(e, buffer);
    return e;
}

QWidget *_labeledMini(TextBuffer &buffer, const QString &caption, const QString &hint, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(Kit::label(caption, AppTheme::colors().secondaryText, 10, QFont::Medium, box));
    col->addWidget(_miniField(buffer, hint, 1, box));
    return box;
}

QLabel *ltReqBadge(int count, QWidget *parent) {
    auto *b = Kit::badge(QStringLiteral("%1 req").arg(count), LoadTesterColors::kAccent, 10, QFont::Bold, {}, parent);
    b->setObjectName(QStringLiteral("groupReqBadge"));
    return b;
}

QFrame *ltGhostFrame() {
    const auto &c = AppTheme::colors();
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("dragGhost"));
    f->setStyleSheet(QStringLiteral("QFrame#dragGhost { background: %1; border: 1px solid %2; border-radius: 8px; }")
                         .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(LoadTesterColors::kAccent)));
    auto *shadow = new QGraphicsDropShadowEffect(f);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    f->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(f);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("drag_indicator"), c.secondaryText, 16, f));
    return f;
}

// Lays out one card per record in order: the card of a record still there is moved, not
// rebuilt, so its fields keep their text, focus and cursor; cards of records gone are dropped.
template <typename Card, typename Record, typename Make>
void ltSyncCards(QVBoxLayout *layout, QHash<Record *, QPointer<Card>> &cards, const QList<std::shared_ptr<Record>> &records, Make make) {
    QHash<Record *, QPointer<Card>> kept;
    for (int i = 0; i < records.size(); ++i) {
        Card *card = cards.value(records[i].get());
        if (!card) card = make(records[i]);
        kept.insert(records[i].get(), card);
        if (layout->indexOf(card) != i) {
            layout->removeWidget(card);
            layout->insertWidget(i, card);
        }
        card->refresh();
    }
    for (auto it = cards.begin(); it != cards.end(); ++it)
        if (!kept.contains(it.key()) && it.value()) {
            layout->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
        }
    cards = kept;
}

QPushButton *ltToggle(bool open, QWidget *parent) {
    return Kit::iconButton(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), AppTheme::colors().secondaryText, QString(),
                           18, parent);
}

} // namespace

namespace LoadTesterEditor {

QWidget *_dragGhost(const GroupPtr &group) {
    auto *f = ltGhostFrame();
    auto *row = static_cast<QHBoxLayout *>(f->layout());
    row->addWidget(Kit::iconLabel(QStringLiteral("folder"), LoadTesterColors::kAccent, 16, f));
    const QString name = group && !group->name.text().isEmpty() ? group->name.text() : ltS("loadtest_feature_word");
    auto *label = Kit::label(name, AppTheme::colors().mainText, 12, QFont::Bold, f);
    label->setObjectName(QStringLiteral("ghostName"));
    row->addWidget(label);
    row->addWidget(ltReqBadge(group ? int(group->steps.size()) : 0, f));
    return f;
}

QWidget *_stepGhost(const StepPtr &step) {
    auto *f = ltGhostFrame();
    auto *row = static_cast<QHBoxLayout *>(f->layout());
    const QString method = step ? step->method : QStringLiteral("GET");
    auto *badge = Kit::badge(method, LoadTesterChartColors::methodColor(method), 10, QFont::Bold, {}, f);
    badge->setObjectName(QStringLiteral("ghostMethod"));
    row->addWidget(badge);
    const QString name = step && !step->name.text().isEmpty() ? step->name.text() : QStringLiteral("Request");
    auto *label = Kit::label(name, AppTheme::colors().mainText, 12, QFont::Normal, f);
    label->setObjectName(QStringLiteral("ghostName"));
    row->addWidget(label);
    return f;
}

} // namespace LoadTesterEditor

void bindLoadTestText(QLineEdit *edit, TextBuffer &buffer) {
    edit->setText(buffer.text());
    QObject::connect(edit, &QLineEdit::textEdited, &buffer, &TextBuffer::setText);
    QObject::connect(&buffer, &TextBuffer::textChanged, edit, [edit](const QString &t) {
        if (edit->text() != t) edit->setText(t);
    });
}

void bindLoadTestText(QPlainTextEdit *edit, TextBuffer &buffer) {
    edit->setPlainText(buffer.text());
    QObject::connect(edit, &QPlainTextEdit::textChanged, &buffer, [edit, &buffer] { buffer.setText(edit->toPlainText()); });
    QObject::connect(&buffer, &TextBuffer::textChanged, edit, [edit](const QString &t) {
        if (edit->toPlainText() != t) edit->setPlainText(t);
    });
}

LoadTesterDragHandle::LoadTesterDragHandle(QString mime, std::function<QByteArray()> payload, std::function<QWidget *()> ghost,
                                           QWidget *parent)
    : QLabel(parent), m_mime(std::move(mime)), m_payload(std::move(payload)), m_ghost(std::move(ghost)) {
    setCursor(Qt::OpenHandCursor);
}

void LoadTesterDragHandle::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    event->accept();
}

void LoadTesterDragHandle::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
    m_pressed = false;
    auto *mime = new QMimeData;
    mime->setData(m_mime, m_payload());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (QWidget *ghost = m_ghost()) {
        ghost->adjustSize();
        drag->setPixmap(ghost->grab());
        delete ghost;
    }
    drag->exec(Qt::MoveAction);
}

// ---- step card

LoadTesterStepCard::LoadTesterStepCard(std::shared_ptr<LoadTesterScreenState> state, GroupPtr group, StepPtr step, QWidget *parent)
    : QFrame(parent), m_state(std::move(state)), m_group(group), m_step(std::move(step)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("stepCard"));
    setStyleSheet(QStringLiteral("QFrame#stepCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(AppTheme::css(c.surface), AppTheme::css(c.outlineVariant)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 8);
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    std::weak_ptr<Group> weakGroup = group;
    Step *self = m_step.get();
    auto *handle = new LoadTesterDragHandle(
        LoadTesterEditor::kStepMime,
        [weakGroup, self] {
            const auto g = weakGroup.lock();
            int at = -1;
            if (g)
                for (int i = 0; i < g->steps.size(); ++i)
                    if (g->steps[i].get() == self) at = i;
            return QByteArray::number(quintptr(g.get())) + ':' + QByteArray::number(at);
        },
        [weakGroup, self] {
            const auto g = weakGroup.lock();
            StepPtr s;
            if (g)
                for (const auto &x : g->steps)
                    if (x.get() == self) s = x;
            return LoadTesterEditor::_stepGhost(s);
        },
        this);
    m_number = handle;
    m_number->setObjectName(QStringLiteral("stepNumber"));
    m_number->setToolTip(ltS("loadtest_drag_reorder_request"));
    m_number->setFixedSize(24, 24);
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setFont(AppTheme::monospaceFont(9));
    m_number->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; font-weight: 700; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(LoadTesterColors::kAccent, 0.15)), AppTheme::css(LoadTesterColors::kAccent)));
    head->addWidget(m_number);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("stepMethod"));
    m_method->setFixedWidth(92);
    for (const char *m : {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"}) {
        const QString method = QString::fromLatin1(m);
        m_method->addItem(method, method);
        m_method->setItemData(m_method->count() - 1, LoadTesterChartColors::methodColor(method), Qt::ForegroundRole);
    }
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        if (m_state->_running) return;
        const QString v = m_method->itemData(index).toString();
        m_step->method = v.isEmpty() ? QStringLiteral("GET") : v;
        m_state->requestRedraw();
    });
    head->addWidget(m_method);
    head->addWidget(ltLine(m_step->name, ltS("loadtest_request_name_hint"), ltBorderlessCss(13, 500), false, this), 1);
    m_toggle = ltToggle(m_step->expanded, this);
    m_toggle->setObjectName(QStringLiteral("stepToggle"));
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_step->expanded = !m_step->expanded;
        m_state->requestRedraw();
    });
    head->addWidget(m_toggle);
    m_delete = Kit::iconButton(QStringLiteral("delete"), c.error, QString(), 18, this);
    m_delete->setObjectName(QStringLiteral("stepDelete"));
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const auto g = m_group.lock();
        if (!g || m_state->_running) return;
        g->steps.removeIf([this](const StepPtr &s) { return s == m_step; });
        m_state->requestRedraw();
    });
    head->addWidget(m_delete);
    col->addLayout(head);
    auto *url = _miniField(m_step->url, QStringLiteral("{{base_url}}/path"), 1, this);
    url->setObjectName(QStringLiteral("stepUrl"));
    col->addWidget(url);

    m_details = new QWidget(this);
    auto *d = new QVBoxLayout(m_details);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(6);
    auto *headers = _miniField(m_step->headers, ltS("loadtest_headers_hint"), 2, m_details);
    headers->setObjectName(QStringLiteral("stepHeaders"));
    d->addWidget(headers);
    auto *body = _miniField(m_step->body, ltS("loadtest_body_hint"), 3, m_details);
    body->setObjectName(QStringLiteral("stepBody"));
    d->addWidget(body);
    auto *extract = _miniField(m_step->extract, ltS("loadtest_extract_hint"), 2, m_details);
    extract->setObjectName(QStringLiteral("stepExtract"));
    d->addWidget(extract);
    auto *cap = new QHBoxLayout;
    cap->setSpacing(4);
    cap->addWidget(Kit::iconLabel(QStringLiteral("rule"), c.secondaryText, 14, m_details));
    cap->addWidget(Kit::label(QStringLiteral("Assertions"), c.secondaryText, 11, QFont::Medium, m_details));
    cap->addStretch();
    d->addLayout(cap);
    auto *asserts = new QHBoxLayout;
    asserts->setSpacing(8);
    asserts->addWidget(_labeledMini(m_step->expectStatus, QStringLiteral("Expected status"), QStringLiteral("e.g. 2xx or 200,201"), m_details), 1,
                       Qt::AlignTop);
    asserts->addWidget(_labeledMini(m_step->contains, QStringLiteral("Response contains"), QStringLiteral("optional text/substring"), m_details), 2,
                       Qt::AlignTop);
    d->addLayout(asserts);
    col->addWidget(m_details);
    refresh();
}

int LoadTesterStepCard::position() const {
    const auto g = m_group.lock();
    return g ? int(g->steps.indexOf(m_step)) : -1;
}

void LoadTesterStepCard::refresh() {
    const bool running = m_state->_running;
    m_number->setText(QString::number(position() + 1));
    const int at = m_method->findData(m_step->method);
    if (at >= 0) m_method->setCurrentIndex(at);
    else {
        m_method->setCurrentIndex(-1);
        m_method->setEditText(m_step->method);
    }
    m_method->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; color: %1; font-weight: 700; }")
                                .arg(AppTheme::css(LoadTesterChartColors::methodColor(m_step->method))));
    m_method->setEnabled(!running);
    m_delete->setEnabled(!running);
    Kit::setButtonIcon(m_toggle, m_step->expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                       AppTheme::colors().secondaryText, 18);
    m_details->setVisible(m_step->expanded);
}

// ---- group card

LoadTesterGroupCard::LoadTesterGroupCard(std::shared_ptr<LoadTesterScreenState> state, ProjectPtr project, GroupPtr group, QWidget *parent)
    : QFrame(parent), m_state(std::move(state)), m_project(std::move(project)), m_group(std::move(group)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("groupCard"));
    setStyleSheet(QStringLiteral("QFrame#groupCard { background: %1; border: 1px solid %2; border-left: 4px solid %3; border-radius: 10px; }")
                      .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(LoadTesterColors::kAccent, 0.45)), AppTheme::css(LoadTesterColors::kAccent)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 8);
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    std::weak_ptr<Project> weakProject = m_project;
    Group *self = m_group.get();
    const auto at = [weakProject, self] {
        const auto p = weakProject.lock();
        if (p)
            for (int i = 0; i < p->groups.size(); ++i)
                if (p->groups[i].get() == self) return i;
        return -1;
    };
    auto *handle = new LoadTesterDragHandle(
        LoadTesterEditor::kGroupMime, [at] { return QByteArray::number(at()); },
        [weakProject, at] {
            const auto p = weakProject.lock();
            return LoadTesterEditor::_dragGhost(p ? LoadTesterEditor::itemAt(p->groups, at()) : GroupPtr());
        },
        this);
    handle->setObjectName(QStringLiteral("groupHandle"));
    handle->setToolTip(ltS("loadtest_drag_reorder"));
    handle->setFixedSize(20, 20);
    Kit::setIcon(handle, QStringLiteral("drag_indicator"), c.secondaryText, 18);
    head->addWidget(handle);
    head->addWidget(Kit::iconLabel(QStringLiteral("folder"), LoadTesterColors::kAccent, 18, this));
    m_name = ltLine(m_group->name, ltS("loadtest_feature_name_hint"), ltBorderlessCss(14, 700), false, this);
    m_name->setObjectName(QStringLiteral("groupName"));
    head->addWidget(m_name, 1);
    m_badge = ltReqBadge(int(m_group->steps.size()), this);
    head->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_add = Kit::iconButton(QStringLiteral("add"), LoadTesterColors::kAccent, ltS("loadtest_add_request"), 18, this);
    m_add->setObjectName(QStringLiteral("groupAddRequest"));
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (!m_state->_running) m_state->_addStep(m_group);
    });
    head->addWidget(m_add);
    m_toggle = ltToggle(m_group->expanded, this);
    m_toggle->setObjectName(QStringLiteral("groupToggle"));
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_group->expanded = !m_group->expanded;
        m_state->requestRedraw();
    });
    head->addWidget(m_toggle);
    m_delete = Kit::iconButton(QStringLiteral("delete"), c.error, ltS("loadtest_delete_feature"), 18, this);
    m_delete->setObjectName(QStringLiteral("groupDelete"));
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_state->_running || m_project->groups.size() < 2) return;
        m_project->groups.removeIf([this](const GroupPtr &g) { return g == m_group; });
        m_state->requestRedraw();
    });
    head->addWidget(m_delete);
    col->addLayout(head);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_empty = Kit::label(ltS("loadtest_no_request_yet"), c.secondaryText, 11, QFont::Normal, m_body);
    m_empty->setObjectName(QStringLiteral("groupEmpty"));
    body->addWidget(m_empty);
    m_stepList = new QWidget(m_body);
    m_stepList->setObjectName(QStringLiteral("stepList"));
    m_stepList->setAcceptDrops(true);
    m_stepList->installEventFilter(this);
    m_steps = new QVBoxLayout(m_stepList);
    m_steps->setContentsMargins(0, 0, 0, 0);
    m_steps->setSpacing(6);
    body->addWidget(m_stepList);
    col->addWidget(m_body);
    refresh();
}

int LoadTesterGroupCard::position() const { return int(m_project->groups.indexOf(m_group)); }

QList<LoadTesterStepCard *> LoadTesterGroupCard::stepCards() const {
    QList<LoadTesterStepCard *> out;
    for (int i = 0; i < m_steps->count(); ++i)
        if (auto *c = qobject_cast<LoadTesterStepCard *>(m_steps->itemAt(i)->widget())) out << c;
    return out;
}

void LoadTesterGroupCard::refresh() {
    const bool running = m_state->_running;
    m_badge->setText(QStringLiteral("%1 req").arg(m_group->steps.size()));
    m_add->setEnabled(!running);
    m_delete->setVisible(m_project->groups.size() >= 2);
    m_delete->setEnabled(!running);
    Kit::setButtonIcon(m_toggle, m_group->expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                       AppTheme::colors().secondaryText, 18);
    m_body->setVisible(m_group->expanded);
    m_empty->setVisible(m_group->steps.isEmpty());
    m_stepList->setVisible(!m_group->steps.isEmpty());

    ltSyncCards(m_steps, m_cards, m_group->steps, [this](const StepPtr &s) { return new LoadTesterStepCard(m_state, m_group, s, m_stepList); });
}

void LoadTesterGroupCard::dropStep(int from, int drop) {
    if (LoadTesterEditor::reorder(m_group->steps, from, drop, m_state->_running)) m_state->requestRedraw();
}

bool LoadTesterGroupCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_stepList) return QFrame::eventFilter(watched, event);
    const auto sameGroup = [this](const QMimeData *mime) {
        if (!mime->hasFormat(LoadTesterEditor::kStepMime)) return -1;
        const QList<QByteArray> parts = mime->data(LoadTesterEditor::kStepMime).split(':');
        if (parts.size() != 2 || parts[0].toULongLong() != quintptr(m_group.get())) return -1;
        return parts[1].toInt();
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (sameGroup(e->mimeData()) >= 0) e->acceptProposedAction();
        else e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const int from = sameGroup(e->mimeData());
        if (from < 0) return true;
        QList<QWidget *> cards;
        for (auto *c : stepCards()) cards << c;
        dropStep(from, LoadTesterGroupList::dropIndexAt(cards, m_stepList, e->position().toPoint()));
        e->acceptProposedAction();
        return true;
    }
    default:
        return QFrame::eventFilter(watched, event);
    }
}

// ---- group list

LoadTesterGroupList::LoadTesterGroupList(std::shared_ptr<LoadTesterScreenState> state, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)) {
    setObjectName(QStringLiteral("groupList"));
    setAcceptDrops(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

QList<LoadTesterGroupCard *> LoadTesterGroupList::cards() const {
    QList<LoadTesterGroupCard *> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *c = qobject_cast<LoadTesterGroupCard *>(m_layout->itemAt(i)->widget())) out << c;
    return out;
}

void LoadTesterGroupList::refresh() {
    const ProjectPtr p = m_state->selectedProject();
    if (p != m_project) {
        ltSyncCards(m_layout, m_cards, QList<GroupPtr>{}, [](const GroupPtr &) { return static_cast<LoadTesterGroupCard *>(nullptr); });
        m_project = p;
    }
    if (!p) return;
    ltSyncCards(m_layout, m_cards, p->groups, [this, p](const GroupPtr &g) { return new LoadTesterGroupCard(m_state, p, g, this); });
}

void LoadTesterGroupList::dropGroup(int from, int drop) {
    if (!m_project || !LoadTesterEditor::reorder(m_project->groups, from, drop, m_state->_running)) return;
    if (m_state->_scope.startsWith(QLatin1String("feature:"))) m_state->_scope = QStringLiteral("app");
    m_state->requestRedraw();
}

int LoadTesterGroupList::dropIndexAt(const QList<QWidget *> &cards, QWidget *list, const QPoint &pos) {
    for (int i = 0; i < cards.size(); ++i) {
        const QRect r(cards[i]->mapTo(list, QPoint(0, 0)), cards[i]->size());
        if (pos.y() < r.center().y()) return i;
    }
    return int(cards.size());
}

void LoadTesterGroupList::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasFormat(LoadTesterEditor::kGroupMime)) event->acceptProposedAction();
    else event->ignore();
}

void LoadTesterGroupList::dragMoveEvent(QDragMoveEvent *event) {
    if (event->mimeData()->hasFormat(LoadTesterEditor::kGroupMime)) event->acceptProposedAction();
    else event->ignore();
}

void LoadTesterGroupList::dropEvent(QDropEvent *event) {
    if (!event->mimeData()->hasFormat(LoadTesterEditor::kGroupMime)) return event->ignore();
    QList<QWidget *> list;
    for (auto *c : cards()) list << c;
    dropGroup(event->mimeData()->data(LoadTesterEditor::kGroupMime).toInt(), dropIndexAt(list, this, event->position().toPoint()));
    event->acceptProposedAction();
}
