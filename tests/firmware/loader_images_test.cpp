/*
 * Checks the loader images built into the program and the reading of a user's own loader file. The
 * built-in texts are split into lines, parsed as S-records and joined again into program bytes, so
 * that layout, addresses and content can be compared across the images. The file tests write small
 * files into a folder of their own and pass them to ReadLoaderFile, which gives either the text
 * with CR LF line ends or nothing and a reason in `error`.
 */
#include "firmware/loader_images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/srecord.h"

namespace orbilux {
namespace {

using ::testing::HasSubstr;

// Lines of an image, split at LF; each must have ended CR LF.
std::vector<std::string> CrLfLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        EXPECT_GT(end, start);
        EXPECT_EQ(text[end - 1], '\r');
        // Leaves out the CR as well as the LF. For "S9\r\n" the LF is at 3, so the line is 2
        // characters long and the next start is 4, the size of the text, as the check after the
        // loop demands.
        lines.emplace_back(text.substr(start, end - 1 - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// The 4732 program bytes of an image, in address order.
std::vector<uint8_t> ProgramOf(const std::vector<std::string>& lines) {
    std::vector<uint8_t> program;
    for (const auto& line : lines) {
        const auto record = ParseSRecord(line);
        if (record && record->type == '3') {
            // Each data record must begin where the last one ended: after two records of 16 bytes
            // the third has to be at the base plus 32. A gap or overlap would make offsets into
            // `program` wrong.
            EXPECT_EQ(record->address, kLoaderBaseAddress + program.size());
            program.insert(program.end(), record->data.begin(), record->data.end());
        }
    }
    return program;
}

TEST(LoaderImagesTest, EveryBuiltInImageHasTheLoadersLayout) {
    std::vector<uint8_t> first;
    for (const LoaderImageEntry& entry : kLoaderImages) {
        SCOPED_TRACE(entry.name);
        const std::string_view text = EmbeddedLoaderImage(entry.id);
        EXPECT_EQ(static_cast<int>(text.size()), entry.size);
        const auto lines = CrLfLines(text);
        // One name record, 296 data records and one start record.
        ASSERT_EQ(lines.size(), 298u);

        std::vector<SRecord> records;
        for (const auto& line : lines) {
            const auto record = ParseSRecord(line);
            // Must end the test on a line that does not parse, since the record is dereferenced
            // next.
            ASSERT_TRUE(record) << line;
            records.push_back(*record);
        }
        EXPECT_EQ(
            records.front(),
            (SRecord{'0', 0,
                     std::vector<uint8_t>(entry.name, entry.name + std::strlen(entry.name))}));
        EXPECT_EQ(records.back(), (SRecord{'7', kLoaderBaseAddress, {}}));
        for (size_t i = 1; i + 1 < records.size(); ++i) {
            EXPECT_EQ(records[i].type, '3');
            // The last data record, at index 296 of 298, is the short one: 295 * 16 + 12 gives the
            // 4732 program bytes expected below.
            EXPECT_EQ(records[i].data.size(), i + 2 == records.size() ? 12u : 16u);
        }

        auto program = ProgramOf(lines);
        // The size has to hold before the rate byte is reached by its offset from the base
        // address.
        ASSERT_EQ(program.size(), 4732u);
        EXPECT_EQ(program[kLoaderRateByteAddress - kLoaderBaseAddress], entry.baudIndex);
        // Apart from the rate byte, the six carry the same program.
        program[kLoaderRateByteAddress - kLoaderBaseAddress] = 0;
        // The first image becomes the reference, with its rate byte already cleared; the later
        // ones are compared with it.
        if (first.empty()) {
            first = program;
        }
        EXPECT_EQ(program, first);
    }
    // An id without an image gives an empty text.
    EXPECT_TRUE(EmbeddedLoaderImage(186).empty());
}

class LoaderFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; within one process
        // the tests take turns, and TearDown empties the place for the next.
        m_dir = std::filesystem::temp_directory_path() /
                ("orbilux-loader-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto path = m_dir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path m_dir;
};

TEST_F(LoaderFileTest, AUsersLoaderIsTakenWithItsLinesEndedCrLf) {
    const std::string builtIn(EmbeddedLoaderImage(kUpdateLoaderId));
    std::string unixEnds = builtIn;
    for (size_t at; (at = unixEnds.find("\r\n")) != std::string::npos;) {
        unixEnds.erase(at, 1);
    }
    std::string error;
    const auto crlf = ReadLoaderFile(Write("crlf.srec", builtIn), error);
    ASSERT_TRUE(crlf) << error;
    EXPECT_EQ(*crlf, builtIn);
    // The added LF makes an empty last line, which must be dropped for the result to equal the
    // built-in text.
    const auto lf = ReadLoaderFile(Write("lf.srec", unixEnds + "\n"), error);
    ASSERT_TRUE(lf) << error;
    EXPECT_EQ(*lf, builtIn);
}

TEST_F(LoaderFileTest, FilesThatAreNoLoaderAreRefusedWithTheReason) {
    struct Case {
        std::string name;
        std::string text;
        const char* reason;
    };
    // The "\x7F" literal is split from "ELF" because the E would otherwise be read as another hex
    // digit. In "broken.srec" the checksum is off by one: the bytes 03 00 00 add up to 03, whose
    // complement is FC, not FD. In "trailing.srec" both records are valid, but nothing may follow
    // the start record.
    const Case cases[] = {
        {"binary.srec",
         std::string("\x7F"
                     "ELF\x02\x01",
                     6),
         "is not an S-record file (line 1)"},
        {"broken.srec", "S00600004844521B\r\nS9030000FD\r\n", "is not an S-record file (line 2)"},
        {"nostart.srec", "S00600004844521B\r\nS5030001FB\r\n", "has no start record"},
        {"trailing.srec", "S9030000FC\r\nS5030001FB\r\n", "is not an S-record file (line 2)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadLoaderFile(Write(c.name, c.text), error)) << c.name;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.name;
    }
    std::string error;
    EXPECT_FALSE(ReadLoaderFile(m_dir / "missing.srec", error));
    EXPECT_THAT(error, HasSubstr("Cannot open the loader file"));
    EXPECT_THAT(error, HasSubstr("No such file or directory"));
}

}  // namespace
}  // namespace orbilux
