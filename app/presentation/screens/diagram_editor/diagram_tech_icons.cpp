#include "presentation/screens/diagram_editor/diagram_tech_icons.h"

namespace diagram {

const QList<TechIcon> &_techIcons() {
    static const QList<TechIcon> table = {
        {QStringLiteral("python"), QStringLiteral("Python"), 0xFF3776AB, 0xF3E2},
        {QStringLiteral("js"), QStringLiteral("JavaScript"), 0xFFF7DF1E, 0xF3B8},
        {QStringLiteral("java"), QStringLiteral("Java"), 0xFF007396, 0xF4E4},
        {QStringLiteral("php"), QStringLiteral("PHP"), 0xFF777BB4, 0xF457},
        {QStringLiteral("html5"), QStringLiteral("HTML5"), 0xFFE34F26, 0xF13B},
        {QStringLiteral("css"), QStringLiteral("CSS3"), 0xFF1572B6, 0xF38B},
        {QStringLiteral("node"), QStringLiteral("Node.js"), 0xFF339933, 0xF3D3},
        {QStringLiteral("react"), QStringLiteral("React"), 0xFF61DAFB, 0xF41B},
        {QStringLiteral("vue"), QStringLiteral("Vue"), 0xFF4FC08D, 0xF41F},
        {QStringLiteral("angular"), QStringLiteral("Angular"), 0xFFDD0031, 0xF420},
        {QStringLiteral("laravel"), QStringLiteral("Laravel"), 0xFFFF2D20, 0xF3BD},
        {QStringLiteral("swift"), QStringLiteral("Swift"), 0xFFF05138, 0xF8E1},
        {QStringLiteral("rust"), QStringLiteral("Rust"), 0xFFDE4A1F, 0xE07A},
        {QStringLiteral("go"), QStringLiteral("Go"), 0xFF00ADD8, 0xE40F},
        {QStringLiteral("c"), QStringLiteral("C / C++"), 0xFF5C6BC0, 0x0043, true},
        {QStringLiteral("docker"), QStringLiteral("Docker"), 0xFF2496ED, 0xF395},
        {QStringLiteral("aws"), QStringLiteral("AWS"), 0xFFFF9900, 0xF375},
        {QStringLiteral("git"), QStringLiteral("Git"), 0xFFF05032, 0xF841},
        {QStringLiteral("github"), QStringLiteral("GitHub"), 0xFF6E5494, 0xF09B},
        {QStringLiteral("gitlab"), QStringLiteral("GitLab"), 0xFFFC6D26, 0xF296},
        {QStringLiteral("npm"), QStringLiteral("npm"), 0xFFCB3837, 0xF3D4},
        {QStringLiteral("apple"), QStringLiteral("Apple"), 0xFF555555, 0xF179},
        {QStringLiteral("linux"), QStringLiteral("Linux"), 0xFFF59E0B, 0xF17C},
        {QStringLiteral("windows"), QStringLiteral("Windows"), 0xFF0078D6, 0xF17A},
        {QStringLiteral("android"), QStringLiteral("Android"), 0xFF3DDC84, 0xF17B},
        {QStringLiteral("ubuntu"), QStringLiteral("Ubuntu"), 0xFFE95420, 0xF7DF},
        {QStringLiteral("figma"), QStringLiteral("Figma"), 0xFFF24E1E, 0xF799},
    };
    return table;
}

const TechIcon *techIcon(const QString &key) {
    for (const TechIcon &icon : _techIcons())
        if (icon.key == key) return &icon;
    return nullptr;
}

} // namespace diagram
