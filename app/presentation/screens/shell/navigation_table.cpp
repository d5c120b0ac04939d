#include "presentation/screens/shell/navigation_table.h"

#include "core/l10n/app_strings.h"

namespace Nav {

const QList<NavEntry> &entries() {
    static const QList<NavEntry> table = {
        {"home", "nav_home", "home"},
        {"storage", "nav_db_client", "db"},
        {"terminal", "nav_ssh", "ssh"},
        {"api", "nav_rest_client", "rest"},
        {"folder_zip", "nav_sftp", "sftp"},
        {"compare_arrows", "nav_schema_diff", "schema"},
        {"difference", "nav_data_diff", "datadiff"},
        {"folder_open", "nav_projects", "project"},
        {"sticky_note_2", "nav_notes", "notes"},
        {"code", "nav_snippets", "snippets"},
        {"key", "nav_encoder", "encoder"},
        {"find_in_page", "nav_regex", "regex"},
        {"lock_reset", "nav_hash", "hash"},
        {"data_object", "nav_json", "json"},
        {"html", "nav_html", "html"},
        {"network_ping", "nav_network", "network"},
        {"play_circle", "nav_code_runner", "code"},
        {"cable", "nav_websocket", "websocket"},
        {"backup", "nav_db_backup", "backup"},
        {"desktop_windows", "nav_remote_desktop", "remote_desktop"},
        {"videogame_asset", "nav_games", "games"},
        {"school", "nav_learning", "learning"},
        {"info_outline", "nav_about", "about"},
        {"settings", "nav_settings", "settings"},
        {"auto_awesome", "nav_ai_assistant", "ai_assistant"},
        {"bolt", "nav_quick_commands", "quick_commands"},
        {"description", "nav_code_editor", "code_editor"},
        {"receipt_long", "nav_log_viewer", "log_viewer"},
        {"image_search", "nav_image_tools", "image_tools"},
        {"colorize", "nav_color_picker", "color_picker"},
        {"table_chart", "nav_csv_viewer", "csv_viewer"},
        {"hub", "nav_graphql", "graphql"},
        {"description", "nav_markdown", "markdown"},
        {"schedule", "nav_cron_builder", "cron"},
        {"bolt", "nav_quick_utils", "quick_utils"},
        {"transform", "nav_migration_gen", "migration"},
        {"account_tree", "nav_erd_viewer", "erd"},
        {"monitor_heart", "nav_db_monitor", "db_monitor"},
        {"sailing", "nav_docker_manager", "docker_manager"},
        {"message", "nav_messenger_hub", "messenger_hub"},
        {"public", "nav_browser", "browser"},
        {"cloud_done", "nav_cloud_domain", "cloud_domain"},
        {"local_fire_department", "nav_firebase_manager", "firebase_manager"},
        {"timer", "nav_pomodoro", "pomodoro"},
        {"terminal", "nav_local_terminal", "local_terminal"},
        {"auto_awesome_motion", "nav_vibe_session", "vibe_session"},
        {"mark_email_unread", "nav_email", "email"},
        {"cleaning_services", "nav_mac_cleaner", "mac_cleaner"},
        {"speed", "nav_system_monitor", "system_monitor"},
        {"dns", "nav_redis", "redis"},
        {"speed", "nav_load_test", "load_test"},
        {"account_tree", "nav_streaming", "streaming"},
        {"webhook", "nav_webhook", "webhook"},
        {"do_not_disturb_on", "nav_focus", "focus"},
        {"schema", "nav_diagram", "diagram"},
        {"rocket_launch", "nav_deploy_center", "deploy_center"},
        {"account_tree", "nav_git_client", "git_client"},
        {"auto_fix_high", "nav_prompt_engineer", "prompt_engineer"},
        {"cloud_queue", "nav_object_storage", "object_storage"},
        {"swap_calls", "nav_tunnel", "tunnel"},
        {"rate_review", "nav_code_review", "code_review"},
        {"inventory_2", "nav_dep_audit", "dep_audit"},
    };
    return table;
}

std::optional<int> indexOfId(const QString &id) {
    const auto &t = entries();
    for (int i = 0; i < t.size(); ++i)
        if (id == QLatin1String(t[i].id)) return i;
    return std::nullopt;
}

QString idAt(int index) {
    if (index < 0 || index >= entries().size()) return {};
    return QString::fromLatin1(entries()[index].id);
}

QList<NavItem> resolvedItems() {
    QList<NavItem> out;
    out.reserve(entries().size());
    for (const NavEntry &e : entries()) {
        const QString key = QString::fromLatin1(e.key);
        out.append({QString::fromLatin1(e.icon), AppStrings::of(key), QString::fromLatin1(e.id), key});
    }
    return out;
}

std::optional<QString> closeConfirmationTitle(int index) {
    switch (index) {
    case kSsh: return QStringLiteral("SSH Terminal");
    case kCodeEditor: return QStringLiteral("Code Editor");
    case kLocalTerminal: return QStringLiteral("Local Terminal");
    default: return std::nullopt;
    }
}

} // namespace Nav
