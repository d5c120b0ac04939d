#pragma once
// The colours of the JSON viewer's text classes, light and dark (GitHub's palette), and the
// amber of a search hit.
#include <QColor>

#include "core/theme/app_theme.h"
#include "presentation/widgets/json_viewer/json_view_model.h"

namespace jsonview {

inline QColor toneColor(Tone tone, bool dark) {
    const auto &c = AppTheme::colors();
    switch (tone) {
    case Tone::key: return QColor::fromRgba(dark ? 0xFF79C0FF : 0xFF0550AE);
    case Tone::string: return QColor::fromRgba(dark ? 0xFFA5D6FF : 0xFF0A3069);
    case Tone::number: return QColor::fromRgba(dark ? 0xFFFF7B72 : 0xFFCF222E);
    case Tone::boolean: return QColor::fromRgba(dark ? 0xFFD2A8FF : 0xFF8250DF);
    case Tone::null: return QColor::fromRgba(dark ? 0xFF8B949E : 0xFF57606A);
    case Tone::punct: return AppTheme::withOpacity(c.onSurfaceVariant, 0.65);
    case Tone::muted: return c.onSurfaceVariant;
    case Tone::plain: break;
    }
    return c.onSurface;
}

inline QColor hitBackground() { return AppTheme::withOpacity(QColor::fromRgba(0xFFFFC107), 0.45); }

} // namespace jsonview
