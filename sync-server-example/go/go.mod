module wrenfold-sync-server

go 1.19
