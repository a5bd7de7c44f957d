// Runs a fuzz target's entry point once on each file named (or each file in each folder named),
// without libFuzzer: the seed and regression runs of builds made with gcc, sanitizers included.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named(argv[i]);
        if (!std::filesystem::is_directory(named)) {
            inputs += RunFile(named) ? 1 : 0;
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(named)) {
            if (entry.is_regular_file() && !RunFile(entry.path())) {
                return 1;
            }
            inputs += entry.is_regular_file() ? 1 : 0;
        }
    }
    std::printf("%d inputs ran\n", inputs);
    // No input at all means the seeds went missing: that must not pass as a clean run.
    return inputs > 0 ? 0 : 1;
}
