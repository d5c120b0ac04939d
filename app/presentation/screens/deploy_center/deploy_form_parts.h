#pragma once
// The small form pieces the deploy editor and its sheets share: an outlined field, the small
// semi-bold caption over it, a muted hint, a two-segment choice.
#include <QString>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace DeployForm {
QLineEdit *field(const QString &name, const QString &hint, bool mono = false, bool masked = false);
QLabel *caption(const QString &text);
QLabel *hint(const QString &text);
// Checkable buttons in one outline, numbered from 0 in the group; the caller adds the row.
QHBoxLayout *segments(QButtonGroup *group, const QStringList &labels, const QString &namePrefix, const QStringList &names);
} // namespace DeployForm
