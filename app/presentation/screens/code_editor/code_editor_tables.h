#pragma once
// The workspace's fixed tables and colours: the language label of a file name, the badge colour
// of a language key, the icon of a file, the accents of the two modes and the text counts the
// status bar shows.
#include <QColor>
#include <QString>

enum class EditorMode { local, remote };

namespace CodeEditorTables {

inline constexpr QRgb kRemoteAccent = 0xFF6366F1; // indigo
inline constexpr QRgb kLocalAccent = 0xFFEC4899;  // pink
inline constexpr QRgb kModifiedAmber = 0xFFF59E0B;
inline constexpr QRgb kTerminalGreen = 0xFF10B981;
inline constexpr QRgb kSourceControlOrange = 0xFFF97316;
inline constexpr QRgb kAiViolet = 0xFF8B5CF6;
inline constexpr QRgb kNewProjectAccent = 0xFF10B981; // emerald
inline constexpr QRgb kDarkBackground = 0xFF0D1117;
inline constexpr QRgb kLightBackground = 0xFFF8FAFC;
inline constexpr QRgb kSnackError = 0xFFDC2626;
inline constexpr QRgb kSnackNotice = 0xFF0F172A;
inline constexpr QRgb kSnackCheck = 0xFF34D399;

inline QColor modeAccent(EditorMode mode) { return QColor::fromRgba(mode == EditorMode::remote ? kRemoteAccent : kLocalAccent); }

// The last "/" segment of a path ("" for a path ending in "/").
QString lastSegment(const QString &path);
// "" for an empty name, "Text" without a "." or for an extension not in the table.
QString languageLabel(const QString &fileName);
// By the lower-cased key; slate for any other key.
QColor langBadgeColor(const QString &key);
// The Material icon of a file name (the whole name is the key when it has no ".").
QString fileIcon(const QString &fileName);
// Pieces of the text split at "\n" (empty text is one line) and its UTF-16 length.
int lineCount(const QString &text);
inline int charCount(const QString &text) { return int(text.size()); }

} // namespace CodeEditorTables
