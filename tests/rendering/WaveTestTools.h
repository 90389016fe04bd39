#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Outside judges of WAVE files for the rendering suite: sox and libsndfile, plus byte access.
namespace wavetest {

/// Runs a shell command; answers its standard output and sets `status` to its exit status.
std::string Run(const std::string& command, int* status = nullptr);
std::string Quote(const std::filesystem::path& path);

/// What soxi says about a file.
struct SoxInfo {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    uint64_t samples = 0;  // frames
    int bits = 0;
    std::string encoding;
};
SoxInfo Soxi(const std::filesystem::path& path);
/// The file decoded by sox to interleaved 32-bit float; `ok` false when sox refuses it.
std::vector<float> SoxDecode(const std::filesystem::path& path, bool* ok);

/// What libsndfile says about a file, and its samples as interleaved float.
struct SndfileInfo {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    int format = 0;
    std::vector<float> samples;
    std::vector<int> channelMap;  // SF_CHANNEL_MAP_*, empty when the file has none
    int ambisonic = 0;            // SF_AMBISONIC_NONE / SF_AMBISONIC_B_FORMAT
};
/// Reads at most `maxFrames` frames starting at `startFrame`.
SndfileInfo SndfileRead(const std::filesystem::path& path, int64_t startFrame = 0, int64_t maxFrames = 1 << 20);

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
/// Reads `size` bytes at `pos` without loading the whole (possibly huge, sparse) file.
std::vector<uint8_t> ReadAt(const std::filesystem::path& path, uint64_t pos, size_t size);

uint16_t Get16(const std::vector<uint8_t>& b, size_t off);
uint32_t Get32(const std::vector<uint8_t>& b, size_t off);
uint64_t Get64(const std::vector<uint8_t>& b, size_t off);
std::string Id(const std::vector<uint8_t>& b, size_t off);
void Put16(std::vector<uint8_t>& b, size_t off, uint32_t v);
void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v);
void Put64(std::vector<uint8_t>& b, size_t off, uint64_t v);

/// Builds RIFF files chunk by chunk for the reader's edge cases.
class RiffBuilder {
public:
    explicit RiffBuilder(const char* riffId = "RIFF", const char* form = "WAVE");
    /// Appends a chunk; `declaredSize` overrides the size field (the body is still as given);
    /// `pad` adds the pad byte after an odd body.
    RiffBuilder& Chunk(const char* id, const std::vector<uint8_t>& body, int64_t declaredSize = -1, bool pad = true);
    /// A plain PCM/float fmt body.
    static std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                    uint16_t blockAlign = 0);
    /// The finished bytes with the RIFF size set (or `riffSize` when given).
    std::vector<uint8_t> Bytes(int64_t riffSize = -1) const;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace wavetest
