#include "sim/line_noise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbilux::sim {
namespace {

// No sentence start and no line end anywhere, including where one call's output meets the next.
void ExpectNoLineStructure(const std::vector<uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find('$'), std::string::npos);
    EXPECT_EQ(text.find("\r\n"), std::string::npos);
}

TEST(LineNoise, ScrambledSentencesAndGarbageNeverFormLines) {
    LineNoise noise(7);
    std::vector<uint8_t> all;
    // Every byte value, many times, with CR LF and '$' in every position of the calls.
    for (int round = 0; round < 64; ++round) {
        std::vector<uint8_t> bytes;
        for (int value = 0; value < 256; ++value) {
            bytes.push_back(static_cast<uint8_t>(value));
            bytes.push_back('\r');
            bytes.push_back('\n');
            bytes.push_back('$');
        }
        bytes.resize(bytes.size() - static_cast<size_t>(round % 4));
        noise.Scramble(bytes);
        all.insert(all.end(), bytes.begin(), bytes.end());
        const std::vector<uint8_t> garbage = noise.Garbage(round);
        EXPECT_EQ(garbage.size(), static_cast<size_t>(round));
        all.insert(all.end(), garbage.begin(), garbage.end());
    }
    ExpectNoLineStructure(all);
}

TEST(LineNoise, ScrambleChangesWhatItTouches) {
    LineNoise noise(1);
    const std::string sentence = "$GPGGA,000000.000,,,,,0,00,,,M,,M,,*66\r\n";
    std::vector<uint8_t> bytes(sentence.begin(), sentence.end());
    noise.Scramble(bytes);
    ASSERT_EQ(bytes.size(), sentence.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("GPGGA"), std::string::npos);
}

}  // namespace
}  // namespace orbilux::sim
