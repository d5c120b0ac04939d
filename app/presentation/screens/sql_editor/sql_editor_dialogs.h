#pragma once
// The query editor's questions before a run, as in-window cards over the editor's window:
// the parameter prompt, the danger confirmation and the production confirmation. Each answers
// once; a tap outside the card or Escape counts as no (a cancelled prompt for the parameters).
// Object names for tests: the cards "sqlParamsDialog", "sqlDangerDialog", "sqlProdDialog"; the
// buttons "dialogCancel" and "dialogConfirm"; the parameter fields "param_" + the name.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/services/sql_editor/query_params.h"
#include "domain/services/sql_editor/sql_safety.h"

class CardDialog;
class QWidget;

namespace SqlEditorDialogs {

// One field per name in order, all empty, the first focused; Enter does not close. The
// answers are the texts exactly as typed.
QFuture<std::optional<ParamAnswers>> promptParams(QWidget *host, const QStringList &names);
// Yes only for "Jalankan tetap".
QFuture<bool> confirmDanger(QWidget *host, const QList<DangerItem> &items);
// Yes only for the run-anyway button.
QFuture<bool> confirmProd(QWidget *host, const QString &note, const QString &runText);
// The open-transaction question; yes only for "Rollback & lanjut" (object name "sqlTxDialog").
QFuture<bool> confirmDiscardTx(QWidget *host, const QString &reason);

// The bookmark name ("cqBookmarkDialog", field "cqNameField", empty): the text as typed, none
// for Cancel and any other way of closing.
QFuture<std::optional<QString>> askBookmarkName(QWidget *host);
// The save-query name ("cqSaveQueryDialog", field "cqNameField" filled with the default), over
// a preview of the SQL ("cqSqlPreview"): its first 120 characters and "..." when longer.
QFuture<std::optional<QString>> askQueryName(QWidget *host, const QString &defaultName, const QString &sql);
QString queryPreview(const QString &sql);

// The AI help's request ("cqAiPromptDialog", field "cqAiPromptField", focused): the text
// of Generate or of Enter in the field, none for Cancel and any other way of closing.
QFuture<std::optional<QString>> askAiRequest(QWidget *host);
// An AI answer ("cqAiResultDialog", text "cqAiResultText"): "Salin" ("cqAiCopy") calls
// `copied` after putting the text on the clipboard and keeps the card open; "Tutup"
// ("cqAiClose") closes it.
void showAiResult(QWidget *host, const QString &title, const QString &text, const std::function<void()> &copied);
// The AI help's wait ("cqAiBusy"): a violet ring and the text; no outside tap closes it.
CardDialog *openAiBusy(QWidget *host, const QString &text);

// The heading of the danger card for a number of items.
QString dangerHeading(int count);
// The text cut after `limit` characters, "…" added when it was longer.
QString clipped(const QString &text, int limit);

} // namespace SqlEditorDialogs
