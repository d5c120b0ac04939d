#include "presentation/screens/explorer/explorer_workspace.h"

QString ExplorerWorkspace::Tab::title() const {
    if (isObjects) return schema + QStringLiteral(" · Objects");
    if (isQuery) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : name;
}
