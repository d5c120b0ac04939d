namespace dependency_audit_screen_test {}
