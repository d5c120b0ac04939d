#pragma once
// The fixed texts the Docker file generators are made of (raw text, {{x}} placeholders).
namespace DockerBlocks {
extern const char *const laravelDockerfile;
extern const char *const frontendDockerfile;
extern const char *const nodeDockerfile;
extern const char *const goDockerfile;
extern const char *const pythonDockerfile;
extern const char *const customDockerfile;
extern const char *const composeApp;
extern const char *const composeDependsOn;
extern const char *const composeHealthyCondition;
extern const char *const composeAppTail;
extern const char *const composeQueue;
extern const char *const composeScheduler;
extern const char *const composeReverb;
extern const char *const composeMysql;
extern const char *const composePostgres;
extern const char *const composeRedis;
extern const char *const composeMailpit;
extern const char *const composeMinio;
extern const char *const composeNetworks;
extern const char *const envHead;
extern const char *const envDbConnection;
extern const char *const envDbServer;
extern const char *const envRedis;
extern const char *const envFileDrivers;
extern const char *const envMailpit;
extern const char *const envMinio;
extern const char *const nginxConf;
extern const char *const entrypoint;
} // namespace DockerBlocks
