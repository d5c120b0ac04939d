#include "domain/services/cleaner/category.h"

#include <QHash>

#include "domain/services/cleaner/scanner_service.h"

namespace {

Category row(const char *id, const char *name, const char *group, Safety safety, const char *description,
             const char *icon, QFuture<QStringList> (*scanner)()) {
    Category c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.group = QString::fromUtf8(group);
    c.safety = safety;
    c.description = QString::fromUtf8(description);
    c.icon = QString::fromUtf8(icon);
    c.scanner = scanner;
    return c;
}

} // namespace

QList<Category> buildCatalog() {
    using S = ScannerService;
    constexpr Safety safe = Safety::safe;
    constexpr Safety caution = Safety::caution;
    QList<Category> list{
        row("user_caches", "Cache Aplikasi", "System", safe, "~/.cache", "storage", &S::userCaches),
        row("logs", "Logs Aplikasi", "System", safe, "~/Library/Logs", "article", &S::logs),
        row("trash", "Tempat Sampah", "System", safe, "Kosongkan ~/.local/share/Trash", "delete", &S::trash),
        row("ds_store", ".DS_Store", "System", safe, "File metadata folder macOS", "description", &S::dsStore),
        row("old_installers", "Installer Lama", "System", caution, "DMG/PKG/ISO >30 hari di Downloads", "inventory_2",
            &S::oldInstallers),
        row("xcode_derived", "Xcode DerivedData", "Developer", safe, "Build cache Xcode", "hammer", &S::xcodeDerivedData),
        row("xcode_archives", "Xcode Archives", "Developer", caution, "Archive release (cek dulu!)", "archive",
            &S::xcodeArchives),
        row("ios_device_support", "iOS DeviceSupport", "Developer", safe, "Symbol untuk iOS versi lama", "phone_iphone",
            &S::iosDeviceSupport),
        row("simulator_caches", "iOS Simulator Caches", "Developer", safe, "Cache simulator iOS", "devices_other",
            &S::simulatorCaches),
        row("node_modules", "node_modules", "Developer", safe, "Dependencies Node.js", "folder_zip", &S::nodeModules),
        row("flutter_build", "Flutter build/", "Developer", safe, "build/ & .dart_tool/ Flutter", "flutter_dash",
            &S::flutterBuild),
        row("android_build", "Android build/", "Developer", safe, "build/ & .gradle/ Android", "android", &S::androidBuild),
        row("apk_ipa_builds", "APK & IPA", "Developer", caution, "File hasil build .apk (Android) & .ipa (iOS/macOS)",
            "phone_iphone", &S::apkIpaBuilds),
        row("python_caches", "__pycache__", "Developer", safe, "Bytecode cache Python", "code", &S::pythonCaches),
        row("npm_cache", "npm cache", "Package Managers", safe, "~/.npm/_cacache", "inventory", &S::npmCache),
        row("yarn_cache", "Yarn cache", "Package Managers", safe, "Cache package Yarn", "inventory", &S::yarnCache),
        row("pip_cache", "pip cache", "Package Managers", safe, "Cache Python pip", "inventory", &S::pipCache),
        row("gradle_cache", "Gradle cache", "Package Managers", safe, "~/.gradle/caches", "inventory", &S::gradleCache),
        row("cocoapods_cache", "CocoaPods cache", "Package Managers", safe, "Repos cache CocoaPods", "inventory",
            &S::cocoaPodsCache),
        row("large_files", "File Besar", "Files & Media", caution, "File >100MB di Downloads, Documents, dll", "movie",
            &S::largeFiles),
        row("old_downloads", "Downloads Lama", "Files & Media", caution, "File >6 bulan tidak diakses", "history",
            &S::oldDownloads),
    };
    for (Category &c : list)
        if (c.id == QLatin1String("apk_ipa_builds")) c.includeInScanAll = false;
    return list;
}

QString categoryIconName(const QString &key) {
    // The font names the handyman's tools "handyman"; every other key is the font's own name.
    static const QHash<QString, QString> names{
        {QStringLiteral("storage"), QStringLiteral("storage")},
        {QStringLiteral("article"), QStringLiteral("article")},
        {QStringLiteral("delete"), QStringLiteral("delete")},
        {QStringLiteral("description"), QStringLiteral("description")},
        {QStringLiteral("inventory_2"), QStringLiteral("inventory_2")},
        {QStringLiteral("hammer"), QStringLiteral("handyman")},
        {QStringLiteral("archive"), QStringLiteral("archive")},
        {QStringLiteral("phone_iphone"), QStringLiteral("phone_iphone")},
        {QStringLiteral("devices_other"), QStringLiteral("devices_other")},
        {QStringLiteral("folder_zip"), QStringLiteral("folder_zip")},
        {QStringLiteral("flutter_dash"), QStringLiteral("flutter_dash")},
        {QStringLiteral("android"), QStringLiteral("android")},
        {QStringLiteral("code"), QStringLiteral("code")},
        {QStringLiteral("inventory"), QStringLiteral("inventory")},
        {QStringLiteral("movie"), QStringLiteral("movie")},
        {QStringLiteral("history"), QStringLiteral("history")},
    };
    return names.value(key, QStringLiteral("folder"));
}
