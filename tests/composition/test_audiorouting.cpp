// The analog audio routing document stored under "kona": written byte for
// byte as the unit expects it, read back leniently.

#include "core/audiorouting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Player 2 writes as the number 2, and player 1 with player 4 as 9, inside a four-space-indented
// object that ends in a newline; the 22-byte size fixes the exact length, so any extra space or a
// missing newline fails.
TEST(AudioRouting, WritesTheIndentedDocumentByteForByte) {
    const std::string Player2 = AudioRouting::Write(Tamsel::TAMSEL_PLAYER_2);
    EXPECT_EQ(Player2, "{\n    \"AudioCfg\": 2\n}\n");
    EXPECT_EQ(Player2.size(), 22u);
    EXPECT_EQ(AudioRouting::Write(0), "{\n    \"AudioCfg\": 0\n}\n");
    EXPECT_EQ(AudioRouting::Write(Tamsel::TAMSEL_PLAYER_1 | Tamsel::TAMSEL_PLAYER_4), "{\n    \"AudioCfg\": 9\n}\n");
    EXPECT_EQ(AudioRouting::SinkOptionsKey, std::string("kona"));
}

// Read gives 0 unless the text is a JSON object whose "AudioCfg" member, matched with case, is a
// whole number that fits int32_t: 4.0 reads as 4, while 4.5, 2147483648 and a quoted "4" all give
// 0.
TEST(AudioRouting, ReadsAnyJsonObjectAndTakesAnythingElseForNoPlayer) {
    const struct {
        const char* Document;
        int32_t Bits;
    } Cases[] = {
        {"{\n    \"AudioCfg\": 4\n}\n", 4},
        {"{\"AudioCfg\":5}", 5},
        {" { \"Other\": [1, 2], \"AudioCfg\": 8, \"More\": {} } ", 8},
        {"{\"AudioCfg\": 4.0}", 4},
        {"{\"AudioCfg\": 2147483647}", 2147483647},
        {"{\"AudioCfg\": -2147483648}", -2147483647 - 1},
        // No document, not an object, no member, no whole number in range.
        {"", 0},
        {"not json", 0},
        {"{\"AudioCfg\": 4", 0},
        {"[4]", 0},
        {"4", 0},
        {"{\"Audio\": 4}", 0},
        {"{\"audiocfg\": 4}", 0},
        {"{\"AudioCfg\": \"4\"}", 0},
        {"{\"AudioCfg\": true}", 0},
        {"{\"AudioCfg\": null}", 0},
        {"{\"AudioCfg\": 4.5}", 0},
        {"{\"AudioCfg\": 2147483648}", 0},
        {"{\"AudioCfg\": -2147483649}", 0},
        {"{\"AudioCfg\": 1e300}", 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(AudioRouting::Read(Case.Document), Case.Bits) << Case.Document;
}

TEST(AudioRouting, ReadsOddStoredDocumentsWithoutFailing) {
    const std::string Deep = std::string(100000, '[') + std::string(100000, ']');
    // 8 << 20 makes a pad of 8388608 bytes, and the member after it must still be found.
    const std::string Big = "{\"Pad\": \"" + std::string(8 << 20, 'x') + "\", \"AudioCfg\": 2}";
    const struct {
        std::string Document;
        int32_t Bits;
    } Cases[] = {
        {"{\"Nested\": " + Deep + ", \"AudioCfg\": 2}", 0}, // too deep to read
        {Big, 2},
        {std::string("{\"AudioCfg\": 2}\0garbage", 24), 0},
        {std::string("{\"AudioCfg\": 2}") + std::string(4, '\0'), 0},
        {"{\"AudioCfg\": {\"AudioCfg\": 2}}", 0},
        {"\xEF\xBB\xBF{\"AudioCfg\": 2}", 2}, // a leading byte order mark is read past
        {"{\"AudioCfg\": -1}", -1},
    };
    // Only the first 40 bytes go into a failure message, so the 8 MiB case does not flood the log.
    for (const auto& Case : Cases)
        EXPECT_EQ(AudioRouting::Read(Case.Document), Case.Bits) << Case.Document.substr(0, 40);
}

TEST(AudioRouting, ReadsWhatItWrites) {
    // 15 sets bits 1, 2, 4 and 8 together, so the round trip covers no bit, each single bit and
    // all four at once.
    for (uint32_t Bits : {0u, 1u, 2u, 4u, 8u, 15u})
        EXPECT_EQ(AudioRouting::Read(AudioRouting::Write(Bits)), int32_t(Bits)) << Bits;
}

} // namespace
