#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/saved_programs.h"
#include "platform/app_paths.h"

namespace saved_programs_test {
namespace {

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

TEST(SavedPrograms, NameSaveAndLoad) {
    QStandardPaths::setTestModeEnabled(true);
    const QString docs = AppPaths::documents();
    ASSERT_FALSE(docs.isEmpty());
    QDir(docs).removeRecursively();
    QDir().mkpath(docs);
    const QDateTime at(QDate(2025, 3, 7), QTime(14, 5, 9, 123), Qt::LocalTime);
    const SupportedLanguage &py = SupportedLanguages::select("python");
    EXPECT_EQ(SavedPrograms::fileName(py, at), "snippet_python_2025-03-07T14-05-09.py");
    const QString text = "  print('é')\r\n\n"; // kept as it is, not trimmed
    const QString path = SavedPrograms::save(docs, py, text, at);
    EXPECT_EQ(path, docs + "/snippet_python_2025-03-07T14-05-09.py");
    EXPECT_EQ(SavedPrograms::load(path), text);
    // The same second overwrites.
    SavedPrograms::save(docs, py, "second", at);
    EXPECT_EQ(SavedPrograms::load(path), "second");
    EXPECT_EQ(SavedPrograms::list(docs).size(), 1);
    QDir(docs).removeRecursively();
}

TEST(SavedPrograms, ListingFilterAndOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    writeFile(d + "/snippet_python_2025-01-01T00-00-00.py", "a");
    writeFile(d + "/snippet_python_2025-02-01T00-00-00.py", "b");
    writeFile(d + "/snippet_go_2025-01-01T00-00-00.go", "c");
    writeFile(d + "/notes.txt", "x");
    writeFile(d + "/my_snippet_x.py", "x");
    QDir().mkpath(d + "/snippet_x");
    const QStringList listed = SavedPrograms::list(d);
    EXPECT_EQ(listed, QStringList({d + "/snippet_python_2025-02-01T00-00-00.py", d + "/snippet_python_2025-01-01T00-00-00.py",
                                   d + "/snippet_go_2025-01-01T00-00-00.go"}));
    EXPECT_TRUE(SavedPrograms::list(d + "/missing").isEmpty());
}

TEST(SavedPrograms, LanguageFromName) {
    struct Case {
        const char *name;
        const char *id;
    } cases[] = {{"snippet_kotlin_old.kt", "kotlin"}, {"snippet_.txt", "python"}, {"snippet_go.go", "python"},
                 {"snippet_cpp_2025-01-01T00-00-00.cpp", "cpp"}, {"/docs/snippet_ruby_x.rb", "ruby"}};
    for (const Case &c : cases) EXPECT_EQ(SavedPrograms::languageOf(c.name).id, c.id) << c.name;
    const QDateTime at(QDate(2025, 3, 7), QTime(4, 5), Qt::LocalTime);
    EXPECT_EQ(SavedPrograms::subtitle(at, SupportedLanguages::select("go")), "07/03/2025 04:05  •  Go");
}

TEST(SavedPrograms, Failures) {
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath("plain");
    writeFile(notAFolder, "x");
    // A documents path that is a regular file fails, as root too.
    EXPECT_THROW(SavedPrograms::save(notAFolder, SupportedLanguages::select("c"), "x", QDateTime::currentDateTime()), AppException);
    EXPECT_TRUE(SavedPrograms::list(notAFolder).isEmpty());
    EXPECT_THROW(SavedPrograms::load(dir.filePath("missing.py")), AppException);
    writeFile(dir.filePath("bad.py"), "\xff\xfe");
    EXPECT_THROW(SavedPrograms::load(dir.filePath("bad.py")), AppException);
}

} // namespace
} // namespace saved_programs_test
