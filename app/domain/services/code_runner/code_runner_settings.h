#pragma once
// The addresses and names the code runner's services and messages use. Defaults are the public
// services; tests point a service at a loopback server by passing their own record.
#include <QString>

struct CodeRunnerSettings {
    QString glotBaseUrl = QStringLiteral("https://glot.io");
    QString glotName = QStringLiteral("Glot"); // the Glot service's display name
    QString glotSignUpUrl = QStringLiteral("https://glot.io/account/sign-up");
    QString defaultGlotToken; // empty unless the build sets one
    // The Judge0 CE marketplace endpoint; its host name is also the X-RapidAPI-Host header.
    QString judge0BaseUrl = QStringLiteral("https://judge0-ce.p.rapidapi.com");
    QString judge0SignUpUrl = QStringLiteral("https://rapidapi.com/judge0-official/api/judge0-ce");
    QString pistonPublicUrl = QStringLiteral("https://emkc.org/api/v2/piston");
    QString pistonRepoUrl = QStringLiteral("https://github.com/engineer-man/piston");
    QString pistonImage = QStringLiteral("ghcr.io/engineer-man/piston");
    QString pistonExampleUrl = QStringLiteral("http://localhost:2000");
    int requestTimeoutMs = 30000; // whole HTTP call
    int sshRunTimeoutMs = 30000;  // the remote command, and the channel open
};
