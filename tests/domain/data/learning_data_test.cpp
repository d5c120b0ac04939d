// The lesson catalogue against the tables it is copied from, the lesson rules over every lesson,
// the build-time generator on small broken files, and every code example through its
// language's own checker.
#include "domain/data/learning_data.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <numeric>

using namespace learning;

namespace {

struct LearningGoldenRow {
    int level;
    const char *id;
    const char *title;
    const char *subtitle;
    const char *languages; // in the order they are offered
};

// Every level's concepts in display order.
const LearningGoldenRow kLearningGolden[] = {
    {0, "flowchart", "Flowchart & Algoritma", "Cara berpikir sebelum menulis kode", "general"},
    {0, "cli", "CLI & Terminal Dasar", "Navigasi dan perintah command line", "bash"},
    {0, "git_dasar", "Git — Dasar", "Setup, init, add, commit, log, diff, blame", "bash"},
    {0, "git_branching", "Git — Branch & Merge", "Branching, merging, dan resolve conflict", "bash"},
    {0, "git_advanced", "Git — Advanced", "Cherry-pick, rebase, stash, reset, reflog", "bash"},
    {0, "git_kolaborasi", "Git — Remote & Kolaborasi", "Tag, remote, push/pull, Pull Request workflow", "bash"},
    {0, "git_strategy", "Git — Branching Strategy", "Git Flow, GitHub Flow, conventional commits, tips", "bash"},
    {1, "variabel", "Variabel & Tipe Data", "Menyimpan dan mengelola data", "python javascript dart go php java"},
    {1, "kondisi", "Kondisi (If/Else)", "Percabangan logika program", "python javascript go dart"},
    {1, "perulangan", "Perulangan (Loop)", "Mengulang eksekusi kode", "python javascript go dart"},
    {1, "fungsi", "Fungsi", "Blok kode yang bisa dipanggil berulang", "python javascript go dart"},
    {1, "string_ops", "Operasi String", "Manipulasi teks: concat, slice, format, search", "python javascript dart go"},
    {1, "array_list", "Array & List", "Koleksi data berurutan", "python javascript dart go"},
    {1, "map_dict", "Map / Dictionary", "Koleksi data key-value", "python javascript go dart"},
    {1, "operators", "Operator Lengkap", "Aritmatika, logika, perbandingan, bitwise", "python javascript go dart"},
    {1, "type_casting", "Type Conversion", "Konversi antar tipe data", "python javascript go dart"},
    {1, "regex", "Regex", "Pola pencarian teks yang powerful", "python php go javascript dart"},
    {1, "scope_closure", "Scope & Closure", "Ruang lingkup variabel dan fungsi yang menangkap environment", "javascript php python go"},
    {1, "lambda", "Lambda & Higher-Order Function", "Fungsi anonim, map, filter, reduce", "python php go javascript dart"},
    {1, "json_parsing", "JSON Parsing", "Parse, encode, decode data JSON dari/ke objek", "php python go javascript dart"},
    {1, "datetime", "Date & Time", "Bekerja dengan tanggal, waktu, timezone, dan formatting", "php python go javascript dart"},
    {1, "sql_crud", "Database & SQL", "CRUD, JOIN, transaksi, dan koneksi database", "general php go python javascript"},
    {2, "oop", "OOP — Class & Object", "Pemrograman berorientasi objek", "python dart java php"},
    {2, "error_handling", "Error Handling", "Menangani kesalahan dengan elegan", "python go dart"},
    {2, "inheritance", "Inheritance & Polymorphism", "Pewarisan sifat class dan banyak bentuk", "python dart go java"},
    {2, "interfaces", "Interface & Abstract", "Kontrak dan abstraksi kode", "go dart php"},
    {2, "enums", "Enum", "Kumpulan nilai konstan yang terbatas", "dart go python java"},
    {2, "generics", "Generics", "Tipe data parameter — kode yang fleksibel dan aman", "dart go java"},
    {2, "collections_adv", "Struktur Data Lanjut", "Set, Queue, Stack, LinkedList", "python dart go"},
    {2, "file_io", "File I/O", "Baca dan tulis file", "python go dart"},
    {2, "auth_jwt", "Authentication & JWT", "Login, session, JWT, OAuth2 — cara mengamankan API", "general php go javascript python"},
    {2, "caching_redis", "Caching & Redis", "Percepat aplikasi dengan cache — Redis, in-memory, strategy", "general php go python javascript"},
    {2, "orm", "ORM & Query Builder", "Eloquent, GORM, Prisma, SQLAlchemy — abstraksi database", "php go python javascript"},
    {2, "websocket", "WebSocket & Realtime", "Komunikasi dua arah — chat, notifikasi, live data", "general go php javascript dart"},
    {3, "design_pattern", "Design Patterns", "Solusi umum untuk masalah yang berulang", "python dart go"},
    {3, "concurrency", "Concurrency & Async", "Menjalankan banyak tugas secara paralel", "go javascript dart"},
    {3, "rest_api", "REST API Design", "Desain API yang bersih dan standar", "general go python"},
    {3, "microservices", "Microservices", "Arsitektur layanan kecil yang independen", "general go"},
    {3, "testing", "Unit Testing", "Memastikan kode bekerja dengan benar", "python go dart"},
    {3, "clean_arch", "Clean Architecture", "Arsitektur bersih dan terstruktur", "general"},
    {3, "docker", "Docker & Container", "Semua perintah Docker, Dockerfile, Compose, dan contoh containerisasi", "bash go php javascript python dart"},
    {3, "db_advanced", "Database Lanjut", "Index, Migration, Query Optimization", "general"},
    {3, "auth_jwt", "Authentication & JWT", "Login, session, JWT, OAuth2 — cara mengamankan API", "general php go javascript python"},
    {3, "caching_redis", "Caching & Redis", "Percepat aplikasi dengan cache — Redis, in-memory, strategy", "general php go python javascript"},
    {3, "orm", "ORM & Query Builder", "Eloquent, GORM, Prisma, SQLAlchemy — abstraksi database", "php go python javascript"},
    {3, "websocket", "WebSocket & Realtime", "Komunikasi dua arah — chat, notifikasi, live data", "general go php javascript dart"},
    {4, "system_design", "System Design Dasar", "Merancang sistem yang scalable", "general"},
    {4, "security", "Keamanan Aplikasi", "OWASP Top 10 dan best practices", "general"},
    {4, "distributed", "Distributed Systems", "Sistem terdistribusi dan skalabilitas", "general"},
    {4, "performance", "Performance & Profiling", "Optimasi performa dan identifikasi bottleneck", "general go"},
    {4, "cicd", "CI/CD Pipeline", "Otomasi build, test, dan deploy", "general"},
    {4, "observability", "Observability", "Logging, Monitoring, Tracing — tiga pilar", "general"},
    {4, "networking", "Networking Deep Dive", "HTTP/2, WebSocket, gRPC, TCP/IP", "general"},
    {4, "kubernetes", "Kubernetes (K8s)", "Orkestrasi container di production — deploy, scale, heal", "bash go php"},
    {4, "grpc", "gRPC & Protobuf", "Remote Procedure Call yang cepat dan type-safe", "general go php python"},
    {5, "web_dev", "Web Development", "Frontend, Backend, Full Stack", "javascript php go"},
    {5, "mobile_dev", "Mobile Development", "iOS, Android, dan Cross-platform", "dart"},
    {5, "data_ai", "Data Science & AI", "Machine Learning, Neural Networks, LLM", "python"},
    {5, "devops_cloud", "DevOps & Cloud", "Infrastruktur, deployment, dan cloud services", "general"},
    {5, "backend_arch", "Backend Architecture", "Arsitektur backend production-ready", "general"},
    {5, "linux_admin", "Linux Server Admin", "Perintah Linux wajib untuk developer dan DevOps", "bash php"},
    {5, "nginx", "Nginx & Reverse Proxy", "Web server, load balancer, dan reverse proxy terpopuler", "bash php go"},
    {5, "ssl_tls", "SSL/TLS & HTTPS", "Enkripsi koneksi dengan Let's Encrypt dan sertifikat SSL", "bash php go"},
};

struct LearningGivenLesson {
    const char *conceptId;
    const char *language;
    const char *explanation;
    std::vector<const char *> keyPoints;
    const char *code;
};

// The lessons given in full, as they must read.
const std::vector<LearningGivenLesson> kLearningGiven = {
    {"flowchart", "general",
     R"~(Algoritma adalah urutan langkah logis untuk menyelesaikan masalah. Flowchart adalah representasi visual dari algoritma menggunakan simbol standar.

Simbol utama:
• Oval = Start/End
• Persegi = Proses (aksi)
• Berlian = Keputusan (ya/tidak)
• Panah = Alur

Sebelum nulis kode apapun, biasakan menggambar alur logika dulu. Ini menghemat waktu debugging.)~",
     {"Algoritma = langkah terurut, terbatas, dan pasti menghasilkan output", "Flowchart membantu visualisasi sebelum koding", "Pseudocode = menulis logika dalam bahasa manusia sebelum kode nyata", "Contoh: algoritma login → cek username → cek password → berhasil/gagal"},
     R"~(// Pseudocode: Cek bilangan ganjil/genap
START
  INPUT angka
  IF angka % 2 == 0 THEN
    OUTPUT "Genap"
  ELSE
    OUTPUT "Ganjil"
  END IF
END)~"},
    {"kondisi", "python",
     R"~(Python menggunakan indentasi (bukan kurung kurawal) untuk blok kode. Tidak ada switch, tapi Python 3.10 hadir dengan match.)~",
     {"Indentasi = bagian dari sintaks", "elif bukan else if", "Python 3.10: match/case (seperti switch)", "Ternary: nilai_if if kondisi else nilai_else"},
     R"~(nilai = 75

if nilai >= 90:
    print("A")
elif nilai >= 80:
    print("B")
elif nilai >= 70:
    print("C")
else:
    print("D")

# Ternary
status = "Lulus" if nilai >= 60 else "Gagal"

# Match (Python 3.10+)
match nilai // 10:
    case 9 | 10: print("A")
    case 8:      print("B")
    case _:      print("C/D"))~"},
    {"kondisi", "javascript",
     R"~(JavaScript mendukung if/else standar dan switch. Perhatikan == vs === (selalu gunakan ===).)~",
     {"=== cek nilai DAN tipe (gunakan ini)", "== hanya cek nilai (hindari)", "Ternary: kondisi ? ya : tidak", "Optional chaining: obj?.property"},
     R"~(const nilai = 75;

if (nilai >= 90) {
    console.log("A");
} else if (nilai >= 80) {
    console.log("B");
} else {
    console.log("C/D");
}

// Ternary
const status = nilai >= 60 ? "Lulus" : "Gagal";

// Switch
switch (true) {
    case nilai >= 90: console.log("A"); break;
    case nilai >= 80: console.log("B"); break;
    default: console.log("C/D");
})~"},
    {"kondisi", "go",
     R"~(Go punya if/else dan switch yang lebih powerful dari bahasa lain — switch tidak butuh break.)~",
     {"switch di Go tidak perlu break", "if bisa ada init statement", "switch bisa tanpa kondisi (seperti if-else chain)"},
     R"~(nilai := 75

if nilai >= 90 {
    fmt.Println("A")
} else if nilai >= 80 {
    fmt.Println("B")
} else {
    fmt.Println("C/D")
}

// Switch tanpa break
switch {
case nilai >= 90:
    fmt.Println("A")
case nilai >= 80:
    fmt.Println("B")
default:
    fmt.Println("C/D")
})~"},
    {"kondisi", "dart",
     R"~(Dart mirip Java untuk if/else, tapi switch-nya lebih strict. Dart 3.0 hadir dengan pattern matching!)~",
     {"switch di Dart harus exhaustive di Dart 3", "Dart 3: switch expression", "Ternary standar tersedia"},
     R"~(int nilai = 75;

if (nilai >= 90) {
  print("A");
} else if (nilai >= 80) {
  print("B");
} else {
  print("C/D");
}

// Ternary
String status = nilai >= 60 ? "Lulus" : "Gagal";

// Switch expression (Dart 3)
String grade = switch (nilai ~/ 10) {
  >= 9    => "A",
  >= 8    => "B",
  >= 7    => "C",
  int()   => "D",
};)~"},
};

QString learningText(QStringView view) { return view.toString(); }

std::optional<SupportedLanguage> learningLanguageNamed(const QString &wanted) {
    for (SupportedLanguage language : allLanguages())
        if (name(language) == wanted) return language;
    return std::nullopt;
}

QStringList learningNames(const QList<SupportedLanguage> &languages) {
    QStringList names;
    for (SupportedLanguage language : languages) names << name(language);
    return names;
}

QStringList learningIds(const ConceptList &concepts) {
    QStringList ids;
    for (const LearningConcept *lc : concepts) ids << learningText(lc->id);
    return ids;
}

// The distinct concepts of all levels, in their first appearance.
ConceptList learningDistinctConcepts() {
    ConceptList distinct;
    QSet<const LearningConcept *> seen;
    for (const LearningLevel &level : learningLevels())
        for (const LearningConcept *lc : level.concepts)
            if (!seen.contains(lc)) {
                seen.insert(lc);
                distinct << lc;
            }
    return distinct;
}

const LearningConcept *learningConcept(const QString &id) {
    for (const LearningConcept *lc : learningDistinctConcepts())
        if (lc->id == id) return lc;
    return nullptr;
}

} // namespace

TEST(LearningLanguages, CarryTheirDisplayDataInTheirOrder) {
    const struct {
        const char *name, *label, *badge;
        quint32 color;
    } rows[] = {
        {"python", "Python", "Py", 0xFF3B82F6},   {"javascript", "JavaScript", "JS", 0xFFF59E0B},
        {"dart", "Dart", "Da", 0xFF06B6D4},       {"php", "PHP", "PHP", 0xFF8B5CF6},
        {"go", "Go", "Go", 0xFF06B6D4},           {"sql", "SQL", "SQL", 0xFFEF4444},
        {"java", "Java", "Ja", 0xFFD97706},       {"typescript", "TypeScript", "TS", 0xFF3B82F6},
        {"bash", "Bash/CLI", "CLI", 0xFF6B7280},  {"general", "General", "\U0001F4D6", 0xFF10B981},
    };
    ASSERT_EQ(allLanguages().size(), qsizetype(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const SupportedLanguage language = allLanguages()[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(static_cast<int>(language), i);
        EXPECT_EQ(name(language), rows[i].name);
        EXPECT_EQ(label(language), QString::fromUtf8(rows[i].label));
        EXPECT_EQ(badge(language), QString::fromUtf8(rows[i].badge));
        EXPECT_EQ(color(language), rows[i].color);
        EXPECT_EQ(toString(language), QString("SupportedLanguage.") + rows[i].name);
    }
    EXPECT_EQ(badge(SupportedLanguage::general).toUcs4(), QList<uint>{0x1F4D6});
}

TEST(LearningLevels, HoldTheirTextsColoursAndEmoji) {
    const struct {
        const char *title, *subtitle, *description;
        quint32 color;
        QList<uint> emoji;
    } rows[] = {
        {"Pra-Pemrograman", "Fondasi sebelum nulis kode",
         "Logika berpikir, flowchart, CLI, dan Git dasar. Sering dilewatin, padahal ini yang bikin belajar selanjutnya jauh lebih mudah.",
         0xFF6B7280, {0x1F9E0}},
        {"Pemula", "Inti sintaks — sama di semua bahasa",
         "Variabel, kondisi, perulangan, fungsi, string, array, map, operator. Pondasi yang sama di semua bahasa.",
         0xFF10B981, {0x1F331}},
        {"Menengah", "OOP, struktur data, generics, file I/O",
         "OOP, inheritance, interface, enum, generics, struktur data lanjut, dan file I/O. Level yang paling sering disebut \"belajar OOP\".",
         0xFF3B82F6, {0x2699, 0xFE0F}},
        {"Lanjut", "API, microservices, testing, arsitektur",
         "Design patterns, concurrency, REST API, microservices, testing, clean architecture, Docker, dan database lanjut.",
         0xFF8B5CF6, {0x1F680}},
        {"Expert", "Distributed systems, performance, observability",
         "Distributed systems, keamanan, performance, CI/CD, observability, dan networking. Dicapai lewat pengalaman bertahun-tahun.",
         0xFFEF4444, {0x1F525}},
        {"Spesialisasi", "Pilih jalur: web, mobile, data, DevOps",
         "Bukan soal \"lebih tinggi\", tapi soal pilihan jalur. Web, mobile, data science, DevOps, backend architecture.",
         0xFFD97706, {0x1F3AF}},
    };
    const QList<LearningLevel> &levels = learningLevels();
    ASSERT_EQ(levels.size(), qsizetype(std::size(rows)));
    for (int i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].index, i);
        EXPECT_EQ(learningText(levels[i].title), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(learningText(levels[i].subtitle), QString::fromUtf8(rows[i].subtitle));
        EXPECT_EQ(learningText(levels[i].description), QString::fromUtf8(rows[i].description));
        EXPECT_EQ(levels[i].color, rows[i].color);
        EXPECT_EQ(levels[i].emoji.toUcs4(), rows[i].emoji);
    }
    // Built once: a second call gives the same list.
    EXPECT_EQ(&learningLevels(), &levels);
}

TEST(LearningLevels, ListTheirConceptsAndLanguagesInTheCataloguesOrder) {
    const QList<LearningLevel> &levels = learningLevels();
    ASSERT_EQ(levels.size(), 6);
    QList<int> sizes;
    for (const LearningLevel &level : levels) sizes << int(level.concepts.size());
    EXPECT_EQ(sizes, (QList<int>{7, 15, 12, 12, 9, 8}));

    int position[6] = {};
    for (const LearningGoldenRow &row : kLearningGolden) {
        SCOPED_TRACE(row.id);
        const ConceptList &concepts = levels[row.level].concepts;
        const int at = position[row.level]++;
        ASSERT_LT(at, concepts.size());
        const LearningConcept &lc = *concepts[at];
        EXPECT_EQ(learningText(lc.id), row.id);
        EXPECT_EQ(learningText(lc.title), QString::fromUtf8(row.title));
        EXPECT_EQ(learningText(lc.subtitle), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(learningNames(lc.availableLanguages()).join(' '), row.languages);
        // Every offered language finds its lesson; another finds none.
        for (SupportedLanguage language : lc.availableLanguages()) EXPECT_NE(lc.content(language), nullptr);
        EXPECT_EQ(lc.content(SupportedLanguage::typescript), nullptr);
    }
    EXPECT_EQ(std::accumulate(std::begin(position), std::end(position), 0), 63);
    EXPECT_EQ(learningNames(learningConcept("interfaces")->availableLanguages()), (QStringList{"go", "dart", "php"}));
}

TEST(LearningLevels, AreAssembledFromTheConceptLists) {
    const struct {
        int level;
        QStringList leading;
        std::vector<const ConceptList *> lists;
        QStringList direct;
    } rows[] = {
        {0, {"flowchart", "cli"}, {&gitConcepts()}, {}},
        {1, {"variabel", "kondisi", "perulangan", "fungsi"}, {&extraLevel1Concepts(), &extraLevel5Concepts()}, {}},
        {2, {"oop", "error_handling"}, {&extraLevel2Concepts(), &extraLevel6Concepts()}, {}},
        {3, {"design_pattern", "concurrency"}, {&extraLevel3Concepts()}, {"auth_jwt", "caching_redis", "orm", "websocket"}},
        {4, {"system_design", "security"}, {&extraLevel4Concepts(), &extraLevel7Concepts()}, {}},
        {5, {"web_dev", "mobile_dev"}, {&extraLevel5SpecConcepts(), &extraLevel8Concepts()}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.level);
        const ConceptList &concepts = learningLevels()[row.level].concepts;
        ConceptList expected;
        for (const LearningConcept *lc : concepts.mid(0, row.leading.size())) expected << lc;
        EXPECT_EQ(learningIds(expected), row.leading);
        for (const ConceptList *list : row.lists) expected += *list;
        for (const QString &id : row.direct) expected << learningConcept(id);
        EXPECT_EQ(concepts, expected); // the same records, not copies
    }
    // The four shared concepts are one record each, in both levels and in their list.
    const ConceptList tail2 = learningLevels()[2].concepts.mid(8);
    const ConceptList tail3 = learningLevels()[3].concepts.mid(8);
    EXPECT_EQ(learningIds(tail2), (QStringList{"auth_jwt", "caching_redis", "orm", "websocket"}));
    EXPECT_EQ(tail2, tail3);
    EXPECT_EQ(tail2, extraLevel6Concepts());
}

TEST(LearningLevels, CountLessonsAsTheCataloguePinsThem) {
    const ConceptList distinct = learningDistinctConcepts();
    EXPECT_EQ(distinct.size(), 59);
    QMap<QString, int> perLanguage;
    QMap<int, int> spread; // languages per concept -> concepts
    int lessons = 0;
    for (const LearningConcept *lc : distinct) {
        ++spread[int(lc->contents.size())];
        for (const LanguageLesson &lesson : lc->contents) {
            ++perLanguage[name(lesson.language)];
            ++lessons;
        }
    }
    EXPECT_EQ(lessons, 172);
    const QMap<QString, int> pinned{{"go", 38},     {"python", 30},    {"dart", 27}, {"javascript", 22},
                                    {"php", 20},    {"general", 19},   {"bash", 11}, {"java", 5}};
    EXPECT_EQ(perLanguage, pinned); // sql and typescript: none
    EXPECT_EQ(spread, (QMap<int, int>{{1, 19}, {2, 3}, {3, 13}, {4, 14}, {5, 8}, {6, 2}}));
    EXPECT_EQ(learningConcept("variabel")->contents.size(), 6u);
    EXPECT_EQ(learningConcept("docker")->contents.size(), 6u);
}

TEST(LearningLessons, TheGivenLessonsReadExactly) {
    for (const LearningGivenLesson &given : kLearningGiven) {
        SCOPED_TRACE(std::string(given.conceptId) + " " + given.language);
        const LearningConcept *lc = learningConcept(given.conceptId);
        ASSERT_NE(lc, nullptr);
        const ConceptContent *content = lc->content(*learningLanguageNamed(given.language));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(learningText(content->explanation), QString::fromUtf8(given.explanation));
        QStringList points, expected;
        for (QStringView point : content->keyPoints) points << learningText(point);
        for (const char *point : given.keyPoints) expected << QString::fromUtf8(point);
        EXPECT_EQ(points, expected);
        EXPECT_EQ(learningText(content->codeExample), QString::fromUtf8(given.code));
    }
    EXPECT_EQ(learningNames(learningConcept("kondisi")->availableLanguages()),
              (QStringList{"python", "javascript", "go", "dart"}));
}

TEST(LearningLessons, EveryLessonKeepsTheLessonRules) {
    const QRegularExpression idForm("^[a-z_]+$");
    QSet<QString> ids, titles;
    for (const LearningConcept *lc : learningDistinctConcepts()) {
        const QString id = learningText(lc->id);
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(idForm.match(id).hasMatch());
        EXPECT_FALSE(ids.contains(id));
        EXPECT_FALSE(titles.contains(learningText(lc->title)));
        ids << id;
        titles << learningText(lc->title);
        EXPECT_GE(lc->contents.size(), 1u);
        EXPECT_LE(lc->contents.size(), 6u);
        for (const LanguageLesson &lesson : lc->contents) {
            SCOPED_TRACE(name(lesson.language).toStdString());
            const ConceptContent &c = lesson.content;
            const qsizetype chars = learningText(c.explanation).toUcs4().size();
            EXPECT_GE(chars, 30);
            EXPECT_LE(chars, 550);
            EXPECT_GE(c.keyPoints.size(), 3u);
            EXPECT_LE(c.keyPoints.size(), 8u);
            for (QStringView point : c.keyPoints) {
                EXPECT_FALSE(point.trimmed().isEmpty());
                EXPECT_FALSE(point.contains(u'\n') || point.contains(u'\r')) << point.toString().toStdString();
            }
            const QString code = learningText(c.codeExample);
            EXPECT_FALSE(code.trimmed().isEmpty());
            EXPECT_FALSE(code.contains('\t'));
            EXPECT_FALSE(code.contains('\r'));
            EXPECT_FALSE(code.endsWith('\n'));
            EXPECT_LE(code.count('\n') + 1, 132);
            EXPECT_LE(code.toUcs4().size(), 4400);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The generator refuses a broken file at build time, naming its file and line.

namespace {

const char kLearningFixture[] = R"(lists:
  - name: fixtureConcepts
    members: [alpha]
concepts:
  - id: alpha
    title: "Alpha"
    subtitle: "Sub"
    lessons:
      - language: go
        explanation: |-
          Penjelasan yang cukup panjang untuk aturan.
        keyPoints:
          - "satu"
          - "dua"
          - "tiga"
        codeExample: |-
          x := 1
          fmt.Println(x)
)";

struct LearningGenRun {
    bool ok;
    QString errors;
};

LearningGenRun learningGenerate(const QTemporaryDir &dir, const QList<QPair<QString, QByteArray>> &files) {
    QStringList args{QString(WF_TEST_SOURCE_DIR) + "/../scripts/gen_learning_data.py", dir.filePath("out")};
    for (const auto &[fileName, text] : files) {
        QFile f(dir.filePath(fileName));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {false, "cannot write " + fileName};
        f.write(text);
        args << f.fileName();
    }
    QProcess gen;
    gen.start("python3", args);
    if (!gen.waitForFinished(20000)) return {false, "the generator did not finish"};
    return {gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0, QString::fromUtf8(gen.readAllStandardError())};
}

} // namespace

TEST(LearningGenerator, RefusesABrokenFileNamingFileAndLine) {
    const QByteArray good = kLearningFixture;
    const QByteArray nine = QByteArray("          - \"satu\"\n          - \"dua\"\n          - \"tiga\"\n")
                            + QByteArray("          - \"lagi\"\n").repeated(6);
    const QByteArray second = QByteArray(good).replace("fixtureConcepts", "otherConcepts").replace("alpha", "beta").replace("Alpha", "Beta");
    const struct {
        const char *name;
        QByteArray text;
        QByteArray other; // a second file read with it, when given
        int line;         // 0: accepted
    } rows[] = {
        {"a good file", good, second, 0},
        {"a concept without lessons", good.left(good.indexOf("      - language")).replace("lessons:", "lessons: []"), {}, 8},
        {"a list member without its concept", QByteArray(good).replace("[alpha]", "[alpha, gamma]"), {}, 3},
        {"a lesson without its code", good.left(good.indexOf("        codeExample")), {}, 9},
        {"nine key points", QByteArray(good).replace("          - \"satu\"\n          - \"dua\"\n          - \"tiga\"\n", nine), {}, 12},
        {"a tab in code", QByteArray(good).replace("x := 1", "x :=\t1"), {}, 17},
        {"a trailing line break", QByteArray(good).replace("codeExample: |-", "codeExample: |"), {}, 16},
        {"a short explanation", QByteArray(good).replace("Penjelasan yang cukup panjang untuk aturan.", "Pendek."), {}, 10},
        {"a line break in a key point", QByteArray(good).replace("\"dua\"", "\"dua\\nbaris\""), {}, 14},
        {"an unknown language", QByteArray(good).replace("language: go", "language: cobol"), {}, 9},
        {"an id that is not lower case", QByteArray(good).replace("alpha", "Alpha1"), {}, 5},
        {"a title given twice", good, QByteArray(second).replace("\"Beta\"", "\"Alpha\""), 6},
        {"a carriage return", QByteArray(good).replace("x := 1\n", "x := 1\r\n"), {}, 17},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        QList<QPair<QString, QByteArray>> files{{"fixture.yaml", row.text}};
        if (!row.other.isEmpty()) files.append({"other.yaml", row.other});
        const LearningGenRun run = learningGenerate(dir, files);
        EXPECT_EQ(run.ok, row.line == 0) << run.errors.toStdString();
        if (row.line == 0) {
            EXPECT_TRUE(QFile::exists(dir.filePath("out/fixture.cpp")));
            EXPECT_TRUE(QFile::exists(dir.filePath("out/other.cpp")));
        } else {
            const QString file = row.other.isEmpty() || !QByteArray(row.name).contains("twice") ? "fixture.yaml" : "other.yaml";
            EXPECT_TRUE(run.errors.contains(dir.filePath(file) + ":" + QString::number(row.line) + ":")) << run.errors.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Every code example through its language's own checker.

namespace {

struct LearningCheck {
    bool ok;
    QString output;
};

LearningCheck learningRun(const QString &program, const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return {false, program + " did not start"};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return {false, program + " did not finish"};
    }
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromUtf8(p.readAll())};
}

LearningCheck learningRunOnFile(const QTemporaryDir &dir, const QString &suffix, const QString &program,
                                QStringList args, const QString &text) {
    QFile f(dir.filePath("example" + suffix));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {false, "cannot write the example"};
    f.write(text.toUtf8());
    f.close();
    args << f.fileName();
    return learningRun(program, args);
}

LearningCheck learningCheck(SupportedLanguage language, const QString &code, const QTemporaryDir &dir) {
    switch (language) {
    case SupportedLanguage::python:
        return learningRun("python3", {"-S", "-c", "import ast,sys; ast.parse(sys.stdin.read())"}, code.toUtf8());
    case SupportedLanguage::javascript:
        return learningRunOnFile(dir, ".js", "node", {"--check"}, code);
    case SupportedLanguage::bash:
        return learningRunOnFile(dir, ".sh", "bash", {"-n"}, code);
    case SupportedLanguage::php:
        return learningRunOnFile(dir, ".php", "php", {"-l"}, code.contains("<?php") ? code : "<?php\n" + code);
    case SupportedLanguage::go: {
        // A whole file, or statements only: either form must parse.
        static const QRegularExpression package("^package \\w+", QRegularExpression::MultilineOption);
        const QString file = package.match(code).hasMatch() ? code : "package main\n\n" + code;
        const LearningCheck asFile = learningRun("gofmt", {"-e"}, file.toUtf8());
        if (asFile.ok) return asFile;
        const LearningCheck asBody = learningRun("gofmt", {"-e"}, ("package main\n\nfunc main() {\n" + code + "\n}\n").toUtf8());
        return asBody.ok ? asBody : LearningCheck{false, asFile.output + asBody.output};
    }
    default:
        return {false, "no checker"};
    }
}

struct LearningNotCode {
    const char *conceptId;
    const char *language;
    const char *reason;
};

// Examples that are deliberately not valid code, each with its reason.
const std::vector<LearningNotCode> kLearningNotCode = {
};

const char *learningChecker(SupportedLanguage language) {
    switch (language) {
    case SupportedLanguage::python: return "python3";
    case SupportedLanguage::javascript: return "node";
    case SupportedLanguage::bash: return "bash";
    case SupportedLanguage::php: return "php";
    case SupportedLanguage::go: return "gofmt";
    default: return nullptr;
    }
}

} // namespace

class LearningCodeSyntax : public testing::TestWithParam<SupportedLanguage> {};

TEST_P(LearningCodeSyntax, EveryExampleParses) {
    const SupportedLanguage language = GetParam();
    const QString program = learningChecker(language);
    if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program.toStdString() << " is not installed";
    // The checkers start slowly: the examples run side by side, each in a folder of its own.
    QList<const LearningConcept *> offered;
    for (const LearningConcept *lc : learningDistinctConcepts())
        if (lc->content(language)) offered << lc;
    ASSERT_FALSE(offered.isEmpty());
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (qsizetype i = 0; i < offered.size(); ++i) dirs.push_back(std::make_unique<QTemporaryDir>());
    QList<LearningCheck> checks(offered.size());
    QList<qsizetype> indices;
    for (qsizetype i = 0; i < offered.size(); ++i) indices << i;
    QThreadPool pool;
    pool.setMaxThreadCount(6);
    QtConcurrent::blockingMap(&pool, indices, [&](qsizetype i) {
        checks[i] = learningCheck(language, learningText(offered[i]->content(language)->codeExample), *dirs[i]);
    });
    for (qsizetype i = 0; i < offered.size(); ++i) {
        const LearningConcept *lc = offered[i];
        const QString id = learningText(lc->id);
        SCOPED_TRACE(id.toStdString());
        const bool allowed = std::any_of(kLearningNotCode.begin(), kLearningNotCode.end(), [&](const LearningNotCode &n) {
            return id == n.conceptId && name(language) == n.language;
        });
        const LearningCheck &check = checks[i];
        if (allowed)
            EXPECT_FALSE(check.ok) << "parses now: take it off the list of examples that are not code";
        else
            EXPECT_TRUE(check.ok) << check.output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LearningExamples, LearningCodeSyntax,
                         testing::Values(SupportedLanguage::python, SupportedLanguage::javascript, SupportedLanguage::bash,
                                         SupportedLanguage::php, SupportedLanguage::go),
                         [](const testing::TestParamInfo<SupportedLanguage> &info) { return name(info.param).toStdString(); });
