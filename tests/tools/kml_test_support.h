/*
 * Helpers for tests that compare files: whole files are read and written in binary, so CR LF
 * survives unchanged, and each test's output goes to a temporary folder that is removed with its
 * object.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orbilux::test {

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::filesystem::path KmlData(const std::string& name) {
    return std::filesystem::path(ORBILUX_TEST_DATA) / "kml" / name;
}

// A folder of its own for each test's files.
class KmlTempFolder {
public:
    // The process id keeps parallel runs apart. Create it inside a running test, since the name
    // comes from there, and once per test: a second one would get the same path and empty the
    // first.
    KmlTempFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("orbilux-kml-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~KmlTempFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace orbilux::test
