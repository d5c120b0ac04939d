// What a vibe session reads in its tool's output (the preview address, once) and the folder
// change it types, which must never let the remote shell run part of the path.
#include <gtest/gtest.h>

#include "domain/services/terminal/terminal_stream_decoder.h"
#include "domain/services/vibe_session/vibe_output_scanner.h"
#include "support/qt_printers.h"

namespace vibe_output_scanner_test {

namespace {

TEST(VibeOutput, AddressesTheToolAnnounces) {
    struct Case {
        const char *piece;
        std::optional<QString> address;
    };
    const std::vector<Case> cases{
        {"  ➜  Local:   http://localhost:5173/\r\n", QString("http://localhost:5173/")},
        {"Server at http://127.0.0.1:8000 ready", QString("http://localhost:8000")},
        {"open http://localhost", QString("http://localhost")},
        {"HTTP://LocalHost:3000/App?x=1\x1b[0m tail", QString("http://localhost:3000/App?x=1")},
        {"https://localhost:3000 only", std::nullopt},
        {"http://example.com:3000/", std::nullopt},
        {"http://localhost:99999999999/p", QString("http://localhost/p")},
        {"no address at all", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(VibeOutput::detectAddress(QString::fromUtf8(c.piece)), c.address) << c.piece;
    EXPECT_EQ(VibeOutput::detectAddress("at http://localhost:3000", QString("  https://dev.example  ")), "https://dev.example")
        << "the custom address wins";
    EXPECT_EQ(VibeOutput::detectAddress("nothing", QString("https://dev.example")), std::nullopt) << "a match triggers it";
}

TEST(VibeOutput, DetectionHappensOncePerSessionAndOnlyWithAutoOpen) {
    VibeOutput::VibePreviewDetector off;
    EXPECT_EQ(off.take("http://localhost:3000", false, std::nullopt), std::nullopt);
    EXPECT_FALSE(off.hasDetected());

    VibeOutput::VibePreviewDetector d;
    EXPECT_EQ(d.take("building...", true, std::nullopt), std::nullopt);
    // An address split over two pieces is not seen.
    EXPECT_EQ(d.take("http://local", true, std::nullopt), std::nullopt);
    EXPECT_EQ(d.take("host:3000/", true, std::nullopt), std::nullopt);
    EXPECT_EQ(d.take("http://localhost:3000/", true, std::nullopt), "http://localhost:3000/");
    EXPECT_EQ(d.take("http://localhost:4000/", true, std::nullopt), std::nullopt) << "a second address is ignored";
}

TEST(VibeOutput, FolderChangeIsOneWordTheShellCannotRun) {
    struct Case {
        const char *path;
        const char *typed;
    };
    const std::vector<Case> cases{
        {"/srv/my app", "cd '/srv/my app'\r"},
        {"/srv/it's", "cd '/srv/it'\\''s'\r"},
        {"/tmp/$(touch MARKER)`id`$HOME", "cd '/tmp/$(touch MARKER)`id`$HOME'\r"},
        {"~/proj", "cd ~/'proj'\r"},
        {"~/my proj/$(x)", "cd ~/'my proj/$(x)'\r"},
        {"~", "cd ~\r"},
        {"~/", "cd ~/\r"},
        {"  /trimmed  ", "cd '/trimmed'\r"},
        {"~user/x", "cd '~user/x'\r"},
    };
    for (const auto &c : cases) EXPECT_EQ(VibeOutput::folderChange(QString::fromUtf8(c.path)), QString::fromUtf8(c.typed)) << c.path;
}

TEST(TerminalStreamDecoder, KeepsSplitCharactersWholePerStreamAndMarksBrokenBytes) {
    TerminalStreamDecoder d;
    const QByteArray plug = "\xf0\x9f\x94\x8c"; // 🔌
    EXPECT_EQ(d.decode(plug.left(2), false), "");
    EXPECT_EQ(d.decode("err", true), "err") << "the other stream is not held up";
    EXPECT_EQ(d.decode(plug.mid(2) + "!", false), QString::fromUtf8("🔌!"));
    EXPECT_EQ(d.decode("a\xff" "b", false), QString::fromUtf8("a\xef\xbf\xbd" "b"));
    EXPECT_EQ(TerminalInput::carriageReturns("ls\r\nx\ny"), "ls\rx\ry");
}

} // namespace

} // namespace vibe_output_scanner_test
