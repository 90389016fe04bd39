#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "qelcore/CallLog.h"
#include "qelcore/Logging.h"

// What the fuzz targets share: a check that keeps the input, and files in a folder of their own.

// A broken promise found by a fuzz target: report it and abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace fuzzsupport {

/// The fields of an input, split at NUL bytes.
class Fields {
public:
    explicit Fields(std::string_view text) : text_(text) {}
    Fields(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
    bool More() const { return at_ < text_.size(); }
    std::string Next() {
        if (!More()) return {};
        const size_t end = std::min(text_.find('\0', at_), text_.size());
        std::string field(text_.substr(at_, end - at_));
        at_ = end + 1;
        return field;
    }
    /// The next field's first four bytes as a little-endian number.
    uint32_t Number() {
        const std::string f = Next();
        uint32_t n = 0;
        for (size_t i = 0; i < f.size() && i < 4; ++i) n |= uint32_t(uint8_t(f[i])) << (8 * i);
        return n;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

/// Forgets the stand-in's call log and the library's error log, which keep every entry: a
/// target calls it first for each input, so memory stays flat over millions of inputs.
inline void ForgetLogs() {
    qelcore::testing::ClearCallLog();
    qelcore::logging::testing::ClearLog();
}

/// A folder of this process's own (in memory where the system has /dev/shm), made once.
inline const std::filesystem::path& WorkDir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                          : std::filesystem::temp_directory_path();
        auto d = base / ("tbs-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        std::atexit([] { std::filesystem::remove_all(WorkDir()); });
        return d;
    }();
    return dir;
}

/// Writes the bytes to `name` in the work folder and answers its path.
inline std::filesystem::path WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    const auto path = WorkDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
    FUZZ_CHECK(out.good());
    return path;
}

/// The whole file, or an empty text when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fuzzsupport
