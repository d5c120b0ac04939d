#pragma once
// The job editor's form as plain data: the integer reading of its number fields, the checks
// of a save in their order, and the job a save builds. The dialog only draws and collects.
#include <QString>
#include <optional>

#include "domain/services/task_scheduler/scheduled_job.h"

namespace job_editor {

// An optional sign and decimal digits, or a "0x" hexadecimal form, after trimming; none for
// anything else (or a number beyond an int).
std::optional<int> readInteger(const QString &text);

// The form holds the fields the editor opens with (scheduled_records::editorValues).
using Form = scheduled_records::EditorValues;

// The message of the first failing check, none when the form saves.
std::optional<QString> firstProblem(const Form &form);
// The job the form saves: `edited` keeps its id, enabled flag and last run; a new job gets
// `newId` and is enabled.
ScheduledJob build(const Form &form, const std::optional<ScheduledJob> &edited, const QString &newId);

} // namespace job_editor
