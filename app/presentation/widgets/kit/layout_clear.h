#pragma once
// Empties a layout before it is built again. Inner layouts are emptied the same way.
class QLayout;
class QWidget;

namespace Kit {

enum class ClearMode {
    // Deleted at once: only when no widget of the layout can be on the stack.
    Now,
    // Hidden at once, marked with the property "discarded" and deleted on a later turn: one of
    // them may be the button whose click asked for the rebuild.
    Later,
    // As Later, and out of the widget tree at once, so that finders never meet them again.
    Detach,
};

void clearLayout(QLayout *layout, ClearMode mode = ClearMode::Later);

// True when `widget` or one of its ancestors below `top` waits for a Later deletion.
bool isDiscarded(const QWidget *widget, const QWidget *top);

} // namespace Kit
