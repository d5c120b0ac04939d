#include "presentation/widgets/unsaved_changes.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace Unsaved {

QList<QPointer<QWidget>> holders(QWidget *root) {
    QList<QPointer<QWidget>> out;
    if (!root) return out;
    auto consider = [&out](QWidget *w) {
        if (auto *u = qobject_cast<UnsavedChanges *>(w); u && u->hasUnsavedChanges()) out << QPointer<QWidget>(w);
    };
    consider(root);
    for (QWidget *w : root->findChildren<QWidget *>()) consider(w);
    return out;
}

void handOverAll(QWidget *root) {
    if (!root) return;
    QList<QPointer<QWidget>> all{root};
    for (QWidget *w : root->findChildren<QWidget *>()) all << w;
    for (const QPointer<QWidget> &w : all)
        if (auto *u = qobject_cast<UnsavedChanges *>(w.data())) u->handOverPendingWork();
}

namespace {

constexpr int cancelAnswer = int(Choice::cancel), discardAnswer = int(Choice::discard), saveAnswer = int(Choice::save);

QDialog *makeQuestion(QWidget *parent, const QStringList &summaryLines, const Question &q) {
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromLatin1(kDialogName));
    dialog->setWindowTitle(q.title);
    dialog->setMinimumWidth(380);
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(22, 20, 22, 16);
    col->setSpacing(8);
    auto *title = Kit::label(q.title, c.onSurface, Kit::pt(11.5), 700, dialog);
    title->setObjectName(QStringLiteral("unsavedTitle"));
    title->setWordWrap(true);
    col->addWidget(title);
    if (!q.message.isEmpty()) {
        auto *message = Kit::label(q.message, c.onSurfaceVariant, Kit::pt(9.5), 400, dialog);
        message->setObjectName(QStringLiteral("unsavedMessage"));
        message->setWordWrap(true);
        col->addWidget(message);
    }
    QStringList lines;
    for (const QString &line : summaryLines) lines << QStringLiteral("• ") + line;
    auto *list = Kit::label(tr_("unsaved_list_heading") + u'\n' + lines.join(u'\n'), c.onSurface, Kit::pt(9.5),
                            400, dialog);
    list->setObjectName(QStringLiteral("unsavedList"));
    list->setWordWrap(true);
    list->setTextFormat(Qt::PlainText);
    col->addWidget(list);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(Kit::buttonText(q.cancelLabel), dialog);
    cancel->setObjectName(QStringLiteral("unsavedCancel"));
    cancel->setFlat(true);
    auto *discard = new QPushButton(Kit::buttonText(q.discardLabel), dialog);
    discard->setObjectName(QStringLiteral("unsavedDiscard"));
    discard->setFlat(true);
    discard->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
    // The theme's own text-on-primary: the dark theme's primary is light, white would not read.
    auto *save = new QPushButton(Kit::buttonText(q.saveLabel), dialog);
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 9px;"
                                       " padding: 8px 16px; font-weight: 600; }")
                            .arg(AppTheme::css(c.onPrimary), AppTheme::css(c.primary)));
    save->setObjectName(QStringLiteral("unsavedSave"));
    save->setDefault(true);
    // Enter presses Save wherever the focus is; Space still presses the focused button.
    cancel->setAutoDefault(false);
    discard->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(discard);
    buttons->addWidget(save);
    col->addSpacing(6);
    col->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(cancelAnswer); });
    QObject::connect(discard, &QPushButton::clicked, dialog, [dialog] { dialog->done(discardAnswer); });
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->done(saveAnswer); });
    return dialog;
}

// Opens the question window-modal, without a nested event loop; answers its result code.
QFuture<int> ask(QDialog *dialog) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result);
        promise->finish();
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return promise->future();
}

} // namespace

QStringList summaries(const QList<QPointer<QWidget>> &holders) {
    QStringList out;
    for (const QPointer<QWidget> &w : holders)
        if (auto *u = qobject_cast<UnsavedChanges *>(w.data())) out << u->unsavedSummary();
    return out;
}

QFuture<bool> saveAll(const QList<QPointer<QWidget>> &holders) {
    QList<QPointer<QWidget>> left = holders;
    while (!left.isEmpty()) {
        const QPointer<QWidget> w = left.takeFirst();
        auto *u = qobject_cast<UnsavedChanges *>(w.data());
        if (!u || !u->hasUnsavedChanges()) continue; // gone, or settled meanwhile
        const QFuture<bool> saved = u->saveUnsavedChanges();
        // The application, not the holder, carries the chain: a holder that goes away while it
        // saves still gets an answer.
        return async::ended(saved)
            .then(qApp,
                  [saved, left]() -> QFuture<bool> {
                      bool ok = false;
                      try {
                          ok = !saved.isCanceled() && saved.resultCount() > 0 && saved.result();
                      } catch (...) {
                          ok = false;
                      }
                      return ok ? saveAll(left) : async::ready(false);
                  })
            .unwrap();
    }
    return async::ready(true);
}

void discardAll(const QList<QPointer<QWidget>> &holders) {
    for (const QPointer<QWidget> &w : holders)
        if (auto *u = qobject_cast<UnsavedChanges *>(w.data())) u->discardUnsavedChanges();
}

QFuture<Choice> askAbout(QWidget *parent, const QStringList &lines, const Question &question) {
    const QFuture<int> chosen = ask(makeQuestion(parent, lines, question));
    return async::ended(chosen).then(qApp, [chosen] {
        return chosen.isCanceled() || chosen.resultCount() == 0 ? Choice::cancel : Choice(chosen.result());
    });
}

QFuture<bool> settle(QWidget *parent, const QList<QPointer<QWidget>> &holders, const Question &question) {
    QList<QPointer<QWidget>> live;
    for (const QPointer<QWidget> &w : holders)
        if (auto *u = qobject_cast<UnsavedChanges *>(w.data()); u && u->hasUnsavedChanges()) live << w;
    if (live.isEmpty()) return async::ready(true);
    const QFuture<int> chosen = ask(makeQuestion(parent, summaries(live), question));
    return async::ended(chosen)
        .then(qApp,
              [chosen, live]() -> QFuture<bool> {
                  const int result = chosen.isCanceled() || chosen.resultCount() == 0 ? int(cancelAnswer) : chosen.result();
                  if (result == discardAnswer) {
                      discardAll(live);
                      return async::ready(true);
                  }
                  if (result == saveAnswer) return saveAll(live);
                  return async::ready(false);
              })
        .unwrap();
}

void leaveAsking(QWidget *page, std::function<void()> leave) {
    auto *u = qobject_cast<UnsavedChanges *>(page);
    if (!u || !u->hasUnsavedChanges()) return leave();
    Question q;
    q.message = tr_("unsaved_leave_message");
    q.saveLabel = tr_("td_save_and_exit");
    settle(page, {QPointer<QWidget>(page)}, q).then(page, [leave = std::move(leave)](bool go) {
        if (go) leave();
    });
}

} // namespace Unsaved
