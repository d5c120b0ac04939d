#include <gtest/gtest.h>

#include "domain/models/tunnel_config.h"
#include "domain/services/tunnels/reverse_tunnel_service.h"
#include "domain/services/tunnels/tunnel_first_chunk.h"
#include "support/qt_printers.h"

namespace tunnel_first_chunk_test {

namespace {

using namespace tunnel_chunks;

std::optional<TunnelRequestLog> request(const QByteArray &b) { return _parseRequest(b.constData(), b.size()); }
int status(const QByteArray &b) { return _parseStatus(b.constData(), b.size()); }

TEST(TunnelFirstChunkTest, RequestLines) {
    const struct {
        QByteArray chunk;
        bool logged;
        const char *method;
        const char *path;
    } cases[] = {
        {"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", true, "GET", "/index.html"},
        {"POST /hook?a=1 HTTP/1.0\r\n", true, "POST", "/hook?a=1"},
        {"GET / HTTP/1.1", true, "GET", "/"}, // no line end in the chunk
        {"GET /a b HTTP/1.1\r\n", false, "", ""}, // a blank in the target: four parts
        {"GET  / HTTP/1.1\r\n", false, "", ""},   // two blanks: an empty part
        {"GET /\r\n", false, "", ""},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc", false, "", ""},
        {"SSH-2.0-OpenSSH_9.2\r\n", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto &c : cases) {
        const auto entry = request(c.chunk);
        ASSERT_EQ(entry.has_value(), c.logged) << c.chunk.toStdString();
        if (!entry) continue;
        EXPECT_EQ(entry->method, c.method);
        EXPECT_EQ(entry->path, c.path);
        EXPECT_EQ(entry->status, 0);
        EXPECT_EQ(entry->requestBytes, 0);
        EXPECT_FALSE(entry->durationUs);
    }
}

TEST(TunnelFirstChunkTest, OnlyTheFirst2048BytesOfARequestAreRead) {
    QByteArray longTarget = "GET /" + QByteArray(2040, 'a') + " HTTP/1.1\r\n";
    EXPECT_FALSE(request(longTarget)) << "the protocol word lies past the bytes read";
    QByteArray fits = "GET /" + QByteArray(2000, 'a') + " HTTP/1.1\r\n";
    ASSERT_TRUE(request(fits));
    EXPECT_EQ(request(fits)->path.size(), 2001);
}

TEST(TunnelFirstChunkTest, StatusLines) {
    const struct {
        QByteArray chunk;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", 200},
        {"HTTP/1.1 404 Not Found\r\nServer: nginx\r\n", 404},
        {"HTTP/1.0 502", 502},
        {"HTTP/1.1 abc OK\r\n", 0},
        {"HTTP/1.1\r\n", 0},
        {"hello", 0},
        {" HTTP/1.1 200 OK", 0},
        {"", 0},
        // Only 64 bytes are read: a code past them is not seen.
        {"HTTP/" + QByteArray(50, '1') + " 404", 404},
        {"HTTP/" + QByteArray(60, '1') + " 404", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(status(c.chunk), c.status) << c.chunk.toStdString();
}

TEST(TunnelRecipesTest, HostOfAPublicAddress) {
    const struct {
        const char *text;
        const char *host;
    } cases[] = {
        {"https://Hook.Example.org", "hook.example.org"},
        {"hook.example.org", "hook.example.org"},
        {"hook.example.org:8443/cb/midtrans", "hook.example.org"},
        {"http://user:pw@hook.example.org:80/x", "hook.example.org"},
        {"https://exa mple.org", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(TunnelRecipes::_hostOf(c.text), c.host) << c.text;
}

QString nginxFor(const QString &host) {
    return QStringLiteral("# /etc/nginx/sites-available/%1\n"
                          "server {\n"
                          "    listen 80;\n"
                          "    server_name %1;\n"
                          "\n"
                          "    location / {\n"
                          "        proxy_pass         http://127.0.0.1:9000;\n"
                          "        proxy_http_version 1.1;\n"
                          "        proxy_set_header   Host              $host;\n"
                          "        proxy_set_header   X-Real-IP         $remote_addr;\n"
                          "        proxy_set_header   X-Forwarded-For   $proxy_add_x_forwarded_for;\n"
                          "        proxy_set_header   X-Forwarded-Proto $scheme;\n"
                          "\n"
                          "        # WebSocket / SSE\n"
                          "        proxy_set_header   Upgrade    $http_upgrade;\n"
                          "        proxy_set_header   Connection \"upgrade\";\n"
                          "\n"
                          "        # Callback pihak ketiga kadang lambat; jangan putus di 60 detik.\n"
                          "        proxy_read_timeout 300s;\n"
                          "    }\n"
                          "}\n"
                          "\n"
                          "# Aktifkan lalu pasang HTTPS gratis:\n"
                          "#   sudo ln -s /etc/nginx/sites-available/%1 /etc/nginx/sites-enabled/\n"
                          "#   sudo nginx -t && sudo systemctl reload nginx\n"
                          "#   sudo certbot --nginx -d %1\n")
        .arg(host);
}

TEST(TunnelRecipesTest, GoldenTextsForPort9000) {
    TunnelConfig c = TunnelConfig::create();
    c.remotePort = 9000;
    for (const char *url : {"https://hook.example.org", "hook.example.org", "hook.example.org:8443/cb"}) {
        c.publicUrl = url;
        EXPECT_EQ(TunnelRecipes::nginx(c), nginxFor("hook.example.org")) << url;
    }
    c.publicUrl = "";
    EXPECT_EQ(TunnelRecipes::nginx(c), nginxFor(TunnelRecipes::kExampleHost));
    c.publicUrl = "https://exa mple.org";
    EXPECT_EQ(TunnelRecipes::nginx(c), nginxFor(TunnelRecipes::kExampleHost)) << "an address that does not parse";
    EXPECT_EQ(TunnelRecipes::nginx(c).count('\n'), 26);

    EXPECT_EQ(TunnelRecipes::sshd(c), "# /etc/ssh/sshd_config — hanya perlu kalau bind bukan 127.0.0.1\n"
                                      "GatewayPorts yes\n"
                                      "ClientAliveInterval 30\n"
                                      "ClientAliveCountMax 3\n"
                                      "\n"
                                      "# lalu: sudo systemctl restart ssh\n"
                                      "# Port 9000 akan terbuka langsung ke internet, pastikan firewall sadar:\n"
                                      "#   sudo ufw allow 9000/tcp\n");
}

TEST(ReverseTunnelTextsTest, RefusalsFriendlyTextsAndThe502Reply) {
    TunnelConfig c = TunnelConfig::create();
    c.remotePort = 9000;
    for (const char *bind : {"127.0.0.1", "localhost"}) {
        c.remoteBind = bind;
        EXPECT_EQ(ReverseTunnel::refusedMessage(c),
                  "Server menolak membuka port 9000. Port mungkin sudah dipakai proses lain.");
    }
    c.remoteBind = "0.0.0.0";
    EXPECT_EQ(ReverseTunnel::refusedMessage(c), "Server menolak membuka port 9000. Port mungkin sudah dipakai proses lain, "
                                                "atau sshd belum di-set \"GatewayPorts yes\".");

    const QString socket = "Tidak bisa menghubungi server SSH. Cek host, port, dan jaringan.";
    const QString auth = "Autentikasi SSH ditolak. Cek username, password, atau kunci.";
    const struct {
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(SshException(SshException::Stage::Connect, "Tidak dapat terhubung ke SSH x: Timeout")), socket},
        {std::make_exception_ptr(AppException("SocketException: no route")), socket},
        {std::make_exception_ptr(SshException(SshException::Stage::Session, "Connection refused")), socket},
        {std::make_exception_ptr(SshException(SshException::Stage::Authentication, "SSH AUTHentication failed")), auth},
        {std::make_exception_ptr(AppException("Server menolak")), "Exception: Server menolak"},
        {std::make_exception_ptr(SshException(SshException::Stage::HostKey, "Host key berubah")), "Host key berubah"},
    };
    for (const auto &c : cases) EXPECT_EQ(ReverseTunnel::_friendly(c.failure), c.text);

    const QByteArray reply = ReverseTunnel::badGatewayReply();
    EXPECT_EQ(reply, "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 50\r\n"
                     "Connection: close\r\n\r\nTunnel aktif, tapi tidak ada servis di port lokal.");
    EXPECT_EQ(reply.size() - reply.indexOf("\r\n\r\n") - 4, 50);
}

} // namespace

} // namespace tunnel_first_chunk_test
