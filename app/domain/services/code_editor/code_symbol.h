#pragma once
// What the symbol index finds and what go-to-definition asks: a declaration in a file, its
// kind, and the request the editor builds from the word under the pointer. Lines count from 1,
// columns from 0 in UTF-16 units of the line, so a symbol goes to the editor's jumpToLine as it is.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class CodeSymbolKind { function, method, klass, interface, enumeration, variable, constant, type };

struct CodeSymbol {
    QString name;
    CodeSymbolKind kind = CodeSymbolKind::function;
    QString path; // as the walk or the caller gave it
    int line = 0;
    int column = 0;
    QString signature; // the whole line, trimmed
    std::optional<QString> container; // the enclosing class-like name, methods only

    // "Container::name", or the name alone.
    QString qualifiedName() const {
        return container && !container->isEmpty() ? *container + QStringLiteral("::") + name : name;
    }
    QString fileName() const { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

    bool operator==(const CodeSymbol &o) const {
        return name == o.name && kind == o.kind && path == o.path && line == o.line && column == o.column &&
               signature == o.signature && container == o.container;
    }
};

struct DefinitionQuery {
    QString word;
    int line = 0;
    std::optional<QString> receiver; // written right before the word with ".", "->" or "::"

    bool receiverIsSelf() const {
        static const QStringList self = {QStringLiteral("$this"), QStringLiteral("this"), QStringLiteral("self"),
                                         QStringLiteral("static"), QStringLiteral("parent")};
        return receiver && self.contains(*receiver);
    }
};

// The go-to-definition pair a host hands the editor: the lookup, best first, and the jump.
using DefinitionResolver = std::function<QList<CodeSymbol>(const DefinitionQuery &)>;
using GoToDefinition = std::function<void(const CodeSymbol &)>;
