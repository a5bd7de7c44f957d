#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A promise of the code under test that an input broke: abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace orbilux::fuzz {

// One file per fuzzing process for the readers that take a path: each input replaces its
// contents. Removed when the process ends normally.
class InputFile {
public:
    InputFile() {
        char pattern[] = "/tmp/orbilux-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        FUZZ_CHECK(fd >= 0);
        ::close(fd);
        m_path = pattern;
    }
    ~InputFile() { ::unlink(m_path.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Write(const uint8_t* data, size_t size) {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
        FUZZ_CHECK(std::fclose(file) == 0);
        return m_path;
    }

private:
    std::string m_path;
};

}  // namespace orbilux::fuzz
