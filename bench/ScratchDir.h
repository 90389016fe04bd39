#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

/// The benchmark program's own folder under the system's temporary folder, made on first use and
/// named by `kind` and the process id, so that runs side by side never share files.
inline const std::filesystem::path& ScratchDir(const char* kind) {
    static const std::filesystem::path dir = [kind] {
        auto d = std::filesystem::temp_directory_path() /
                 ("tbs-bench-" + std::string(kind) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
