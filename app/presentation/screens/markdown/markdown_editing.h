#pragma once
// The Markdown editor's text operations on (text, selection) values: the outline's heading
// parser and the four editing commands. Each command gives the whole new value, so the screen
// applies it as one undoable step; an absent result means the command does nothing.
#include <QList>
#include <QString>
#include <optional>

namespace mdview {

struct Heading {
    int level = 1;
    QString text;
    int line = 0;
    int offset = 0;
    bool operator==(const Heading &) const = default;
};
// Lines split at "\n"; fenced lines skipped; one trailing carriage return is ignored.
QList<Heading> parseHeadings(const QString &text);

struct EditValue {
    QString text;
    int start = -1; // both negative: no selection
    int end = -1;
    bool operator==(const EditValue &) const = default;
};

std::optional<EditValue> wrap(const EditValue &v, const QString &before, const QString &after, const QString &placeholder);
std::optional<EditValue> prefixLines(const EditValue &v, const QString &prefix, bool ordered = false);
EditValue insertBlock(const EditValue &v, const QString &block);
// List continuation for Enter; absent when the editor's own Enter should run.
std::optional<EditValue> markdownEnter(const EditValue &v);

// The texts of the block commands.
inline const QString kTableBlock = QStringLiteral("| Kolom 1 | Kolom 2 |\n|---------|---------|\n| Isi     | Isi     |");
inline const QString kCodeBlock = QStringLiteral("```\n\n```");

} // namespace mdview
