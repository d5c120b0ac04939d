#include <QMutex>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "domain/services/db/http_call.h"
#include "platform/preferences.h"
#include "presentation/screens/image_tools/image_operations.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "support/await.h"
#include "support/image_fixtures.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"
#include "utils/image_codec.h"

namespace image_operations_test {

namespace {
using namespace image_editor;
using namespace image_fixtures;

// A request for `tool` over a picture read from `path`, named as the file.
OperationRequest opsRequest(Tool tool, const QByteArray &bytes, const QString &fileName) {
    OperationRequest r;
    r.operation = operationOf(tool);
    r.tool = tool;
    r.state.sourceBytes = bytes;
    r.state.sourceImage = ImageCodec::decode(bytes).value_or(QImage());
    r.state.fileName = fileName;
    r.state.formatLabel = formatLabelOfName(fileName);
    return r;
}

OperationOutcome opsRun(const OperationRequest &r, QNetworkAccessManager *network = nullptr) {
    return testawait::await(runOperation(r, network));
}

QString opsFailure(const OperationRequest &r, QNetworkAccessManager *network = nullptr) {
    return testawait::failureOf(runOperation(r, network));
}

QImage opsNoisy(QSize size) {
    QImage image(size, QImage::Format_RGBA8888);
    quint32 v = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            v = v * 1103515245u + 12345u;
            image.setPixelColor(x, y, QColor(int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)));
        }
    return image;
}

// Pixel for pixel, whatever colour space the files carry.
bool opsSamePixels(const QImage &a, const QImage &b) {
    QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
    if (x.size() != y.size()) return false;
    for (int r = 0; r < x.height(); ++r)
        if (memcmp(x.constScanLine(r), y.constScanLine(r), size_t(x.width()) * 4) != 0) return false;
    return true;
}

double opsPsnr(const QImage &a, const QImage &b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double se = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width() * 3; ++c) {
            const double d = double(x.constScanLine(r)[c]) - double(y.constScanLine(r)[c]);
            se += d * d;
        }
    const double mse = se / (double(x.width()) * x.height() * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
} // namespace

TEST(ImageOperations, FlipAndRotateMatchImageMagick) {
    AppStrings::setLanguage("en");
    QTemporaryDir dir;
    const QString in = dir.filePath("in.png");
    ASSERT_TRUE(writeAll(in, ImageCodec::encodePng(opsNoisy(QSize(30, 20)))));
    const QByteArray source = readAll(in);
    const struct {
        Tool tool;
        int angle;
        QStringList magick;
        const char *name;
    } cases[] = {
        {Tool::flipH, 0, {"-flop"}, "in_flipped.png"}, {Tool::flipV, 0, {"-flip"}, "in_flipped.png"},
        {Tool::rotate, 90, {"-rotate", "90"}, "in_rotated.png"}, {Tool::rotate, 180, {"-rotate", "180"}, "in_rotated.png"},
        {Tool::rotate, 270, {"-rotate", "270"}, "in_rotated.png"},
    };
    for (const auto &c : cases) {
        OperationRequest r = opsRequest(c.tool, source, "in.png");
        r.state.rotationAngle = c.angle;
        const QString theirs = dir.filePath("theirs.png");
        ASSERT_EQ(runTool("convert", QStringList{in} << c.magick << theirs).exitCode, 0);
        const OperationOutcome o = opsRun(r);
        ASSERT_TRUE(o.result) << c.name;
        EXPECT_EQ(o.result->fileName, c.name);
        EXPECT_EQ(o.result->format, "PNG");
        EXPECT_TRUE(opsSamePixels(*ImageCodec::decode(o.result->bytes), *ImageCodec::decode(readAll(theirs))))
            << c.magick.join(' ').toStdString();
    }
    // Two flips without applying give the same result; the source stays.
    const OperationRequest twice = opsRequest(Tool::flipH, source, "in.png");
    EXPECT_EQ(opsRun(twice).result->bytes, opsRun(twice).result->bytes);
    EXPECT_EQ(*twice.state.sourceBytes, source);

    // 300 × 200 by 90 → 200 × 300 named "_rotated.".
    OperationRequest wide = opsRequest(Tool::rotate, ImageCodec::encodeJpeg(opsNoisy(QSize(300, 200)), 90), "shot.jpg");
    const OperationOutcome turned = opsRun(wide);
    EXPECT_EQ(QSize(turned.result->width, turned.result->height), QSize(200, 300));
    EXPECT_EQ(turned.result->fileName, "shot_rotated.jpg");
    EXPECT_EQ(ImageCodec::formatOf(turned.result->bytes), "jpeg");
}

TEST(ImageOperations, ResizeSizesAndBilinearAgainstVips) {
    AppStrings::setLanguage("en");
    const QSize s(800, 600);
    const struct {
        const char *name;
        QString width, height;
        bool lock;
        std::optional<QSize> size; // none: refused
    } cases[] = {
        {"lock on, height ignored", "400", "9999", true, QSize(400, 300)},
        {"lock on, half rounds away from zero", "3", "x", true, QSize(3, 2)},
        {"lock off, a height that is no number", "400", "tall", false, QSize(400, 600)},
        {"lock off, a width that is no number", "", "100", false, QSize(800, 100)},
        {"lock off, width 0 follows the height", "0", "300", false, QSize(400, 300)},
        {"lock off, height below 0 follows the width", "200", "-5", false, QSize(200, 150)},
        {"lock on, width 0", "0", "300", true, std::nullopt},
        {"lock off, both 0", "0", "-1", false, std::nullopt},
    };
    for (const auto &c : cases) {
        if (c.size) {
            EXPECT_EQ(resizeTarget(c.width, c.height, c.lock, s), *c.size) << c.name;
        } else {
            EXPECT_THROW(resizeTarget(c.width, c.height, c.lock, s), AppException) << c.name;
        }
    }
    // 3 × 600 / 800 = 2.25 → 2; 2 on a 4 × 3 source gives 1.5 → 2.
    EXPECT_EQ(resizeTarget("2", "", true, QSize(4, 3)), QSize(2, 2));

    QTemporaryDir dir;
    const QImage smooth = gaussianBlur(opsNoisy(QSize(200, 150)), 3);
    const QString in = dir.filePath("in.png");
    ASSERT_TRUE(writeAll(in, ImageCodec::encodePng(smooth)));
    OperationRequest r = opsRequest(Tool::resize, readAll(in), "in.png");
    r.state.widthText = "300";
    r.state.keepAspect = true;
    const OperationOutcome o = opsRun(r);
    ASSERT_TRUE(o.result);
    EXPECT_EQ(o.result->fileName, "in_resized.png");
    EXPECT_EQ(QSize(o.result->width, o.result->height), QSize(300, 225));
    const QString theirs = dir.filePath("vips.png");
    const auto run = runTool("vips", {"resize", in, theirs, "1.5", "--kernel", "linear"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    const auto vips = ImageCodec::decode(readAll(theirs));
    ASSERT_TRUE(vips);
    ASSERT_EQ(vips->size(), QSize(300, 225));
    EXPECT_GT(opsPsnr(*ImageCodec::decode(o.result->bytes), *vips), 30.0);

    // A refused size fails naming it; the request's source is untouched.
    r.state.widthText = "0";
    EXPECT_EQ(opsFailure(r), "Invalid size: 0 × 0 px (width and height must be at least 1)");
}

TEST(ImageOperations, CropCompressAndConvert) {
    AppStrings::setLanguage("en");
    QTemporaryDir dir;
    QImage marked = opsNoisy(QSize(1000, 500));
    marked.setPixelColor(100, 50, QColor(1, 2, 3));
    const QByteArray png = ImageCodec::encodePng(marked);
    const OperationOutcome crop = opsRun(opsRequest(Tool::crop, png, "wide.png"));
    ASSERT_TRUE(crop.newSourceImage && crop.newSourceBytes);
    EXPECT_EQ(crop.newSourceImage->size(), QSize(800, 400));
    EXPECT_EQ(crop.newSourceImage->pixelColor(0, 0), QColor(1, 2, 3)) << "taken from (100, 50)";
    EXPECT_EQ(crop.newFormatLabel, "PNG");
    EXPECT_EQ(cropRectangle(0, 0, 1, 1, QSize(7, 5)), QRect(0, 0, 7, 5));
    EXPECT_EQ(cropRectangle(0.99, 0.99, 1.5, 1.5, QSize(10, 10)), QRect(9, 9, 1, 1)) << "limited to the picture";

    const struct {
        QByteArray bytes;
        const char *name;
        const char *label;
        const char *format;
    } sources[] = {
        {ImageCodec::encodeWebp(opsNoisy(QSize(50, 40))), "pic.webp", "PNG", "png"},
        {ImageCodec::encodeJpeg(opsNoisy(QSize(50, 40)), 90), "pic.jpg", "JPEG", "jpeg"},
        {ImageCodec::encodeBmp(opsNoisy(QSize(50, 40))), "pic.bmp", "PNG", "png"},
    };
    for (const auto &c : sources) {
        const OperationOutcome o = opsRun(opsRequest(Tool::crop, c.bytes, c.name));
        EXPECT_EQ(o.newFormatLabel, c.label) << c.name;
        EXPECT_EQ(ImageCodec::formatOf(*o.newSourceBytes), c.format) << c.name;
    }

    // Compress at 100: named "_compressed.jpg", the quality readable by identify.
    OperationRequest compress = opsRequest(Tool::compress, png, "wide.png");
    for (int quality : {100, 30}) {
        compress.state.quality = quality;
        const OperationOutcome o = opsRun(compress);
        ASSERT_TRUE(o.result);
        EXPECT_EQ(o.result->fileName, "wide_compressed.jpg");
        EXPECT_EQ(o.result->format, "JPEG");
        const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(quality));
        ASSERT_TRUE(writeAll(path, o.result->bytes));
        EXPECT_EQ(identify(path, "%Q"), QString::number(quality));
    }

    // Convert photo.png to JPEG and BMP.
    const struct {
        const char *target;
        const char *name;
        const char *magick;
    } targets[] = {{"JPEG", "photo.jpg", "JPEG"}, {"BMP", "photo.bmp", "BMP3"}, {"GIF", "photo.gif", "GIF"}, {"WEBP", "photo.webp", "WEBP"}};
    for (const auto &t : targets) {
        OperationRequest r = opsRequest(Tool::convert, ImageCodec::encodePng(opsNoisy(QSize(20, 10))), "photo.png");
        r.state.targetFormat = t.target;
        const OperationOutcome o = opsRun(r);
        ASSERT_TRUE(o.result);
        EXPECT_EQ(o.result->fileName, t.name);
        EXPECT_EQ(o.result->format, t.target);
        const QString path = dir.filePath(t.name);
        ASSERT_TRUE(writeAll(path, o.result->bytes));
        EXPECT_EQ(identify(path, "%m %wx%h"), QStringLiteral("%1 20x10").arg(t.magick));
    }
}

// ---- background removal through the web service ----

class RemoveBgWeb : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        AppStrings::setLanguage("en");
        source = ImageCodec::encodePng(opsNoisy(QSize(40, 30)));
        answer = ImageCodec::encodePng(opsNoisy(QSize(21, 13)));
        server = std::make_unique<LoopbackHttpServer>([this](const HttpExchange &) {
            QMutexLocker lock(&mutex);
            return reply;
        });
        Preferences::instance().setString(RemoveBgService::kUrlKey, server->baseUrl());
    }
    OperationRequest webRequest(const QString &key) {
        OperationRequest r = opsRequest(Tool::removeBg, source, "cat \"one\".png");
        r.state.bgLocal = false;
        r.state.apiKey = key;
        return r;
    }
    void answerWith(HttpAnswer a) {
        QMutexLocker lock(&mutex);
        reply = std::move(a);
    }

    QByteArray source;
    QByteArray answer;
    QMutex mutex;
    HttpAnswer reply;
    QNetworkAccessManager network;
    std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F(RemoveBgWeb, SendsTheFormAndReadsTheAnswers) {
    const QString key = QStringLiteral("sk-test-4711-secret");
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });

    answerWith({200, answer, "image/png"});
    const OperationOutcome ok = opsRun(webRequest("  " + key + " "), &network);
    ASSERT_TRUE(ok.result);
    EXPECT_EQ(ok.result->bytes, answer);
    EXPECT_EQ(QSize(ok.result->width, ok.result->height), QSize(21, 13));
    EXPECT_EQ(ok.result->fileName, "cat \"one\"_no_bg.png");
    EXPECT_EQ(ok.result->format, "PNG");

    const QList<HttpExchange> seen = server->requests();
    ASSERT_EQ(seen.size(), 1);
    const HttpExchange &ex = seen.first();
    EXPECT_EQ(ex.method, "POST");
    EXPECT_EQ(ex.path, "/v1.0/removebg");
    EXPECT_EQ(ex.header("X-Api-Key"), key.toUtf8()) << "trimmed";
    const QByteArray type = ex.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    EXPECT_EQ(ex.body, removeBgForm(boundary, "cat \"one\".png", source));
    EXPECT_TRUE(ex.body.contains("Content-Disposition: form-data; name=\"image_file\"; filename=\"cat \\\"one\\\".png\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" + source + "\r\n"));
    EXPECT_TRUE(ex.body.contains("Content-Disposition: form-data; name=\"size\"\r\n\r\nauto\r\n"));

    const struct {
        int status;
        QByteArray body;
        const char *failure;
    } refusals[] = {{403, "invalid key", "API error: invalid key"}, {402, "no credits left", "API error: no credits left"}};
    for (const auto &c : refusals) {
        answerWith({c.status, c.body, "text/plain"});
        const OperationOutcome o = opsRun(webRequest(key), &network);
        EXPECT_FALSE(o.result);
        EXPECT_EQ(o.failure, c.failure);
    }
    // A redirect is not followed: its answer is a refusal, and only one request arrived.
    const qsizetype before = server->requests().size();
    answerWith({302, "moved", "text/plain", false, {{"Location", "http://127.0.0.2:1/steal"}}});
    EXPECT_EQ(opsRun(webRequest(key), &network).failure, "API error: moved");
    EXPECT_EQ(server->requests().size(), before + 1);

    qInstallMessageHandler(previous);
    for (const QString &line : logged) EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

TEST_F(RemoveBgWeb, RefusesWithoutAKeyOrOverPlainHttp) {
    for (const char *blank : {"", "   \t"}) EXPECT_EQ(opsRun(webRequest(blank), &network).failure, "Enter API Key.");
    EXPECT_TRUE(server->requests().isEmpty());

    const struct {
        const char *url;
        bool allowed;
    } urls[] = {{"http://example.com", false}, {"http://10.0.0.1:8080", false}, {"ftp://127.0.0.1", false}, {"not a url", false},
                {"https://api.remove.bg", true}, {"https://api.remove.bg/", true}, {"http://127.0.0.1:9", true},
                {"http://localhost:9", true}, {"http://[::1]:9", true}};
    for (const auto &u : urls) {
        if (u.allowed) {
            EXPECT_NO_THROW(removeBgEndpoint(u.url)) << u.url;
        } else {
            EXPECT_THROW(removeBgEndpoint(u.url), AppException) << u.url;
        }
    }
    EXPECT_EQ(removeBgEndpoint("https://api.remove.bg/").toString(), "https://api.remove.bg/v1.0/removebg");
    Preferences::instance().setString(RemoveBgService::kUrlKey, "http://example.com");
    EXPECT_EQ(opsFailure(webRequest("k"), &network),
              "The service address must use HTTPS (plain HTTP only to loopback): http://example.com");
}

TEST_F(RemoveBgWeb, TimeLimitsEndTheWait) {
    // A silent server runs into the inactivity limit.
    Preferences::instance().setInt(RemoveBgService::kTimeoutKey, 300);
    answerWith({200, {}, {}, true});
    EXPECT_EQ(opsFailure(webRequest("k"), &network), HttpCall::timeoutText(300, "127.0.0.1"));

    // A listener whose accept queue is full never completes the connect: the connect limit ends it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, ntohs(addr.sin_port));
        fillers.back()->waitForConnected(200);
    }
    Preferences::instance().setString(RemoveBgService::kUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(ntohs(addr.sin_port)));
    Preferences::instance().setInt(RemoveBgService::kConnectTimeoutKey, 400);
    Preferences::instance().setInt(RemoveBgService::kTimeoutKey, 20000);
    EXPECT_EQ(opsFailure(webRequest("k"), &network), HttpCall::timeoutText(400, "127.0.0.1"));
    fillers.clear();
    ::close(fd);
}

} // namespace image_operations_test
