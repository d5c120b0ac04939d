#pragma once
// A finished run's report as the three files a user saves: JSON for machines, CSV for
// spreadsheets, Markdown for write-ups. Pure functions; making the texts cannot fail.
//
// Figures "with N decimals" round the exact value half away from zero (0.25 with one decimal is
// 0.3). Every CSV and Markdown line ends with a line feed; the JSON has none after its last
// brace. Names are written as they are: CSV quotes a field only for a comma, a double quote or a
// line feed, and Markdown does not escape "|".
#include <QString>

#include "domain/services/load_tester/run_report.h"

namespace loadtest {

QString reportToJson(const RunReport &report);
QString reportToCsv(const RunReport &report);
QString reportToMarkdown(const RunReport &report);
QString _csvCell(const QString &text);
// The value with that many decimals, halves away from zero.
QString fixedDecimals(double value, int decimals);

// The report dialog's formats: chip label and suggested file name, "JSON" first.
struct ReportFormat {
    QString label;
    QString fileName;
};
QList<ReportFormat> reportFormats();
QString reportText(const QString &label, const RunReport &report);

} // namespace loadtest
