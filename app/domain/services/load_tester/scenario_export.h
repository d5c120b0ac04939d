#pragma once
// An app as text for other tools: a k6 script, an Artillery file, a bash script of curl calls and
// a Postman Collection v2.1 document. Pure functions of the app (and, for k6 and Artillery, the
// iterations and virtual users) read at the moment of the call; nothing is cached or written,
// and no input makes them fail or validate: text the target tool cannot read is written as is.
//
// Every line of the scripts ends with one line feed; the collection is two-space JSON without a
// final line feed. The shell script quotes every field that comes from the app: values and jq
// filters in single quotes, URL, headers and body inside double quotes with only placeholders
// left to expand, a method other than the six plain ones single-quoted.
#include <QList>
#include <QPair>
#include <QString>

#include "domain/services/load_tester/load_test_model.h"

namespace loadtest {

// Ordered text maps: each key at the place of its first line, with the value of its last.
using OrderedMap = QList<QPair<QString, QString>>;
OrderedMap _parseColon(const QString &text);
OrderedMap _parseEquals(const QString &text);

// Labels: the name as entered, else "App", "Group" or the step's method.
QString appLabel(const Project &app);
QString groupLabel(const Group &group);
QString stepLabel(const Step &step);
// The step's URL trimmed, and whether it sends its (untrimmed) body: a non-blank body and a
// method other than GET and HEAD.
QString exportUrl(const Step &step);
bool sendsBody(const Step &step);

// Extraction paths: dot-separated segments, trimmed, empty ones dropped; an integer segment
// (sign, decimal or "0x" hexadecimal digits, within 64 bits) is an array index in decimal.
QString _jpJs(const QString &path, bool optional = true);
QString _jpJq(const QString &path);

QString _jsTemplate(const QString &text);
QString _toHandlebars(const QString &text);
QString _yamlStr(const QString &text);
// The text as a JSON string literal; non-ASCII characters unchanged.
QString jsonString(const QString &text);

QString _exportK6(const Project &app, int iterations, int vus);
QString _exportArtillery(const Project &app, int iterations, int vus);
// Artillery's phase length: ceil(iterations / vus) (vus 0 counts as 1) within 1 ... 100000.
qint64 artilleryDuration(int iterations, int vus);

QString _bashName(const QString &name);
QString _toBashVar(const QString &text);
QString _toBashDq(const QString &text);
QString _exportCurl(const Project &app);
QString _exportPostman(const Project &app);

// The dialog's formats in the order it offers them.
struct ExportFormat {
    QString label;
    QString fileName;
};
QList<ExportFormat> exportFormats();
// The text of the format with that label (k6 when unknown).
QString exportText(const QString &label, const Project &app, int iterations, int vus);

} // namespace loadtest
