#pragma once
// The hub's JSON to model generator, without widgets. The document is read with nlohmann's
// ordered_json (member order kept, integer lexemes apart from other numbers); every object
// becomes a class named after its key (`pascal`; inside arrays `singular` of it), only the
// first element of an array is looked at, and a name met again replaces its fields in its
// first place. Five emitters write Dart, TypeScript, Go, Kotlin and Swift. Nesting deeper than
// `kMaxDepth` is refused as invalid JSON, so no input can exhaust the stack.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace JsonModel {

inline constexpr int kMaxDepth = 512;

struct TypeTag {
    enum class Kind { scalar, object, list };
    Kind kind = Kind::scalar;
    QString name;                       // scalar: dynamic, bool, int, double, String; object: class
    std::shared_ptr<const TypeTag> elem; // list
    static TypeTag scalar(const char *n) { return {Kind::scalar, QString::fromLatin1(n), nullptr}; }
};

struct Field {
    QString key;
    TypeTag type;
};
struct ModelClass {
    QString name;
    QList<Field> fields;
};

struct Generated {
    QString error;  // empty on success
    QString output; // empty on failure
    QList<ModelClass> classes;
};

const QStringList &languages(); // Dart, TypeScript, Go, Kotlin, Swift

QString pascal(const QString &text);
QString camel(const QString &text);
QString singular(const QString &text);
QString mapType(const TypeTag &tag, const QString &language);

Generated generate(const QString &json, const QString &rootNameField, const QString &language);
QString emitModels(const QList<ModelClass> &classes, const QString &rootName, const QString &language);
// "2 class · Dart"
QString headerText(const Generated &g, const QString &language);

} // namespace JsonModel
