#pragma once
// The code generator's eight targets: source texts of one table for Laravel (Eloquent model,
// migration, factory), Prisma, TypeScript, Dart, Go and SQLAlchemy, from the column records
// of code_model.h. Pure: the same columns, table and seed password give the same text.
//
// Contract:
// - Every line ends with a line feed, the last one included; Go indents with one tab, the
//   others with spaces.
// - Columns come in the table's order. Names are written as the schema gives them; texts in
//   quoted strings that come from the data (defaults, the factory's seed password, Prisma's
//   table name) are escaped for the language.
// - Generators assume a non-empty column list (the screen shows its empty view instead).
#include <QList>
#include <QString>

#include "domain/services/codegen/code_model.h"

namespace Codegen {

// The targets in display order; the index is the position.
struct Target {
    const char *label;
    const char *extension;
};
const QList<Target> &targets();

// The preference holding the factory's seed password, and its default.
inline constexpr const char *kSeedPasswordKey = "codegen_factory_seed_password";
inline constexpr const char *kDefaultSeedPassword = "marigold";

class CodeGenerator {
public:
    CodeGenerator(QString table, QList<Col> cols, QString seedPassword = QString::fromLatin1(kDefaultSeedPassword));

    // The text of a target by index (0 to 7), empty for any other.
    QString generate(int target) const;
    // The suggested file name of a target.
    QString fileName(int target) const;
    QString className() const;

    QString genEloquent() const;
    QString genMigration() const;
    QString genFactory() const;
    QString genPrisma() const;
    QString genTypeScript() const;
    QString genDart() const;
    QString genGo() const;
    QString genSqlAlchemy() const;

    static QString migrationLine(const Col &c);
    QString fakeFor(const Col &c) const;
    static QString dartParse(const Col &c);
    static QString dartSerialize(const Col &c);

private:
    QString m_table;
    QList<Col> m_cols;
    QString m_seedPassword;
};

// PHP single-quoted string content: a backslash before ' and backslash.
QString phpQuoted(const QString &text);

} // namespace Codegen
