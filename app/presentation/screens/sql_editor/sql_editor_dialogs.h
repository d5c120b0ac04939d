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
#include <optional>

#include "domain/services/sql_editor/query_params.h"
#include "domain/services/sql_editor/sql_safety.h"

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

// The heading of the danger card for a number of items.
QString dangerHeading(int count);
// The text cut after `limit` characters, "…" added when it was longer.
QString clipped(const QString &text, int limit);

} // namespace SqlEditorDialogs
