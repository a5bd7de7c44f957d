#pragma once

namespace orbilux {

// One file built into the program (see resources/CMakeLists.txt).
struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    int size;
};

// The loader images of resources/loader, written by the build.
extern const EmbeddedFile kEmbeddedLoaderFiles[];
extern const int kEmbeddedLoaderFileCount;

}  // namespace orbilux
