#include "presentation/providers/snippet_provider.h"

#include <QUuid>
#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/restore_scope.h"

namespace {
struct BuiltIn {
    const char *key;
    const char *title;
    SnippetType type;
    SnippetCategory category;
    const char *tags; // comma-separated, empty for none
    const char *description;
    const char *code;
};

// Stored titles are English, stored descriptions Indonesian; the library shows the string
// table's texts of the key instead.
const BuiltIn kBuiltIns[] = {
    {"snip_select_all", "Select All", SnippetType::sql, SnippetCategory::select, "", "Ambil semua kolom dari tabel",
     "SELECT * FROM table_name\nLIMIT 100;"},
    {"snip_count_rows", "Count Rows", SnippetType::sql, SnippetCategory::aggregation, "", "Hitung jumlah baris dalam tabel",
     "SELECT COUNT(*) AS total\nFROM table_name;"},
    {"snip_inner_join", "Inner Join", SnippetType::sql, SnippetCategory::join, "", "Gabungkan dua tabel berdasarkan kolom id",
     "SELECT a.*, b.column\nFROM table_a a\nINNER JOIN table_b b ON a.id = b.a_id\nWHERE a.status = 1;"},
    {"snip_insert_row", "Insert Row", SnippetType::sql, SnippetCategory::insert, "", "Tambah satu baris ke tabel",
     "INSERT INTO table_name (col1, col2, col3)\nVALUES (\n  'value1',\n  'value2',\n  NULL\n);"},
    {"snip_update_row", "Update Row", SnippetType::sql, SnippetCategory::update, "", "Perbarui satu baris berdasarkan id",
     "UPDATE table_name\nSET\n  col1 = 'new_value',\n  col2 = NOW()\nWHERE id = 1;"},
    {"snip_delete_row", "Delete Row", SnippetType::sql, SnippetCategory::delete_, "", "Hapus satu baris berdasarkan id",
     "DELETE FROM table_name\nWHERE id = 1;"},
    {"snip_create_table", "Create Table", SnippetType::sql, SnippetCategory::ddl, "", "Buat tabel baru dengan kolom umum",
     "CREATE TABLE new_table (\n  id INT AUTO_INCREMENT PRIMARY KEY,\n  name VARCHAR(255) NOT NULL,\n  created_at TIMESTAMP "
     "DEFAULT NOW()\n);"},
    {"snip_group_by", "Group By + Having", SnippetType::sql, SnippetCategory::aggregation, "", "Agregasi dengan filter HAVING",
     "SELECT category, COUNT(*) AS total, SUM(amount) AS sum_amount\nFROM orders\nGROUP BY category\nHAVING COUNT(*) > "
     "5\nORDER BY total DESC;"},
    {"snip_disk_usage", "Check Disk Usage", SnippetType::ssh, SnippetCategory::other, "disk,storage", "Cek penggunaan disk VPS",
     "df -h\n# atau untuk folder tertentu:\ndu -sh /var/www/*"},
    {"snip_ram_cpu", "Check RAM & CPU", SnippetType::ssh, SnippetCategory::other, "ram,cpu,monitor", "Cek penggunaan RAM dan CPU",
     "free -h\n# CPU usage\ntop -bn1 | grep \"Cpu(s)\"\n# atau live:\nhtop"},
    {"snip_nginx", "Nginx Restart & Status", SnippetType::ssh, SnippetCategory::other, "nginx,service", "Kelola service Nginx",
     "sudo systemctl restart nginx\nsudo systemctl status nginx\n# Check config syntax:\nsudo nginx -t"},
    {"snip_mysql_svc", "MySQL Service", SnippetType::ssh, SnippetCategory::other, "mysql,service", "Restart dan status MySQL",
     "sudo systemctl restart mysql\nsudo systemctl status mysql\n# Login MySQL:\nmysql -u root -p"},
    {"snip_live_log", "View Live Log", SnippetType::ssh, SnippetCategory::other, "log,monitor", "Monitor log server secara live",
     "# Nginx access log:\ntail -f /var/log/nginx/access.log\n# Error log:\ntail -f /var/log/nginx/error.log\n# Syslog:\ntail "
     "-f /var/log/syslog"},
    {"snip_ports", "List Active Ports", SnippetType::ssh, SnippetCategory::other, "port,network",
     "Lihat port yang sedang aktif/mendengarkan", "sudo ss -tlnp\n# atau:\nsudo netstat -tlnp"},
    {"snip_ufw", "UFW Firewall", SnippetType::ssh, SnippetCategory::other, "firewall,ufw,security", "Cek dan konfig firewall UFW",
     "sudo ufw status\nsudo ufw allow 80/tcp\nsudo ufw allow 443/tcp\nsudo ufw enable"},
    {"snip_upgrade", "Update & Upgrade", SnippetType::ssh, SnippetCategory::other, "apt,update,ubuntu",
     "Update package dan upgrade sistem Ubuntu",
     "sudo apt update && sudo apt upgrade -y\n# Reboot jika diperlukan:\nsudo reboot"},
};

QString newSnippetId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
} // namespace

SnippetProvider::SnippetProvider()
    : m_store(
          {.key = QStringLiteral("saved_snippets"),
           .storeName = QStringLiteral("SnippetProvider"),
           .format = StoredListFormat::TextPerItem,
           .keepGoodElements = true},
          [](const Snippet &s) { return s.toJson(); }, &Snippet::fromJson) {
    load();
}

SnippetProvider::~SnippetProvider() = default;

QList<Snippet> SnippetProvider::buildDefaults(const QDateTime &now) {
    QList<Snippet> out;
    for (const BuiltIn &b : kBuiltIns) {
        const QString tags = QString::fromUtf8(b.tags);
        out << Snippet(newSnippetId(), QString::fromUtf8(b.title), QString::fromUtf8(b.code), QString::fromUtf8(b.description),
                       b.category, now, now, b.type, tags.isEmpty() ? QStringList() : tags.split(QLatin1Char(',')),
                       QString::fromLatin1(b.key));
    }
    return out;
}

void SnippetProvider::sortNewestFirst(QList<Snippet> &list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Snippet &a, const Snippet &b) { return a.updatedAtMicros() > b.updatedAtMicros(); });
}

QFuture<void> SnippetProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<Snippet> &result) { loaded(result); });
    return m_gate.whenOpen();
}

void SnippetProvider::loaded(const StoredListLoad<Snippet> &result) {
    if (result.skipped > 0)
        wfLog("SnippetProvider") << result.skipped << "stored snippets could not be read and were skipped; kept under"
                                 << result.backupKey;
    m_snippets = result.items;
    sortNewestFirst(m_snippets);
    bool write = false;
    if (m_snippets.isEmpty()) {
        m_snippets = buildDefaults(QDateTime::currentDateTime());
        write = true;
    } else {
        for (Snippet &s : m_snippets) {
            if (s.builtInKey) continue;
            for (const BuiltIn &b : kBuiltIns) {
                if (s.title == QString::fromUtf8(b.title)) {
                    s.builtInKey = QString::fromLatin1(b.key);
                    write = true;
                    break;
                }
            }
        }
    }
    m_loaded = true;
    // The load notifies exactly once, also when its write fails; changes that waited run after.
    auto finish = [this] {
        notifyListeners();
        m_gate.open();
    };
    if (!write) return finish();
    m_store.save(m_snippets).then(this, [finish](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            wfLog("SnippetProvider") << "library not written after loading:" << exceptionText(std::current_exception());
        }
        finish();
    });
}

QFuture<void> SnippetProvider::saveThenNotify() {
    return m_store.save(m_snippets).then(this, [this] { notifyListeners(); });
}

QFuture<void> SnippetProvider::add(const QString &title, const QString &code, const QString &description,
                                   SnippetCategory category, SnippetType snippetType, const QStringList &tags) {
    return m_gate.run<void>(this, [=, this] {
        const QDateTime now = QDateTime::currentDateTime();
        m_snippets.prepend(Snippet(newSnippetId(), title, code, description, category, now, now, snippetType, tags));
        return saveThenNotify();
    });
}

QFuture<void> SnippetProvider::update(Snippet snippet) {
    return m_gate.run<void>(this, [this, snippet]() mutable {
        snippet.updatedAt = QDateTime::currentDateTime();
        const auto it = std::find_if(m_snippets.begin(), m_snippets.end(), [&](const Snippet &s) { return s.id == snippet.id; });
        if (it == m_snippets.end()) return async::ready();
        *it = snippet;
        sortNewestFirst(m_snippets);
        return saveThenNotify();
    });
}

QFuture<void> SnippetProvider::remove(const QString &id) {
    const bool byUser = !RestoreScope::instance().active();
    return m_gate.run<void>(this, [this, id, byUser] {
        const bool removed = m_snippets.removeIf([&](const Snippet &s) { return s.id == id; }) > 0;
        if (removed && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser({id});
        return saveThenNotify();
    });
}

QFuture<void> SnippetProvider::restoreAll(QList<Snippet> snippets) {
    return m_gate.run<void>(this, [this, snippets]() mutable {
        sortNewestFirst(snippets);
        m_snippets = snippets;
        return saveThenNotify();
    });
}

bool SnippetProvider::matches(const Snippet &s, const QString &query) {
    const QString q = query.toLower();
    return s.title.toLower().contains(q) || s.description.toLower().contains(q) || s.code.toLower().contains(q) ||
           std::any_of(s.tags.begin(), s.tags.end(), [&](const QString &t) { return t.toLower().contains(q); });
}

QList<Snippet> SnippetProvider::search(const QString &query) const {
    if (query.trimmed().isEmpty()) return m_snippets;
    QList<Snippet> out;
    for (const Snippet &s : m_snippets)
        if (matches(s, query)) out << s;
    return out;
}
