#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

/// A folder of the benchmark program's own under `base`, named by `kind` and the process id, so
/// that runs side by side never share files.
inline std::filesystem::path MakeScratchDir(const std::filesystem::path& base, const char* kind) {
    auto d = base / ("tbs-bench-" + std::string(kind) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

/// The program's folder under the system's temporary folder, made on first use.
inline const std::filesystem::path& ScratchDir(const char* kind) {
    static const std::filesystem::path dir = MakeScratchDir(std::filesystem::temp_directory_path(), kind);
    return dir;
}
