/*
 * Gives tests several independent views of a WAVE file. The sox route builds a shell command from
 * a quoted path, captures its standard output and parses that as text or raw floats; the
 * libsndfile route opens the file in-process and copies format, channel map and samples into one
 * struct. Beside them, little-endian helpers read and patch byte vectors at absolute offsets, and
 * the builder uses the same helpers to assemble RIFF images in memory, filling in the overall size
 * only when the bytes are requested.
 */
#include "rendering/WaveTestTools.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace wavetest {

// Status is what pclose returns, so zero means the command exited with zero; -1 also covers a pipe
// that could not be opened. Output is collected by byte count, so binary data with embedded zeros
// survives.
std::string Run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Single quotes stop the shell from expanding anything. An embedded quote closes the string, adds
// an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::filesystem::path& path) {
    std::string q = "'";
    for (char c : path.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// ok turns true only after both commands succeed, so a failed second call can leave the other
// fields filled with ok still false.
SoxInfo Soxi(const std::filesystem::path& path) {
    SoxInfo info;
    int status = 0;
    std::string out = Run("soxi -V1 " + Quote(path) + " 2>/dev/null", &status);
    if (status != 0) return info;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first colon only, so a value with colons of its own stays whole.
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key == "Channels") info.channels = std::stoi(value);
        else if (key == "Sample Rate") info.rate = std::stoi(value);
        else if (key == "Precision") info.bits = std::stoi(value);
        else if (key == "Sample Encoding") info.encoding = value;
    }
    std::string samples = Run("soxi -V1 -s " + Quote(path) + " 2>/dev/null", &status);
    if (status != 0) return info;
    info.samples = std::stoull(samples);
    info.ok = true;
    return info;
}

// ok must not be null. Whatever sox printed before failing is still returned, so check ok first.
std::vector<float> SoxDecode(const std::filesystem::path& path, bool* ok) {
    int status = 0;
    std::string raw = Run("sox -V1 " + Quote(path) + " -t f32 -L - 2>/dev/null", &status);
    *ok = status == 0;
    // Division drops an incomplete trailing sample. The copy relies on a little-endian host,
    // matching -L.
    std::vector<float> samples(raw.size() / 4);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

SndfileInfo SndfileRead(const std::filesystem::path& path, int64_t startFrame, int64_t maxFrames) {
    SndfileInfo info;
    // libsndfile wants the format field zero before opening for reading, hence the zeroed struct.
    SF_INFO sfinfo{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &sfinfo);
    if (!f) return info;
    info.ok = true;
    info.rate = sfinfo.samplerate;
    info.channels = sfinfo.channels;
    info.frames = sfinfo.frames;
    info.format = sfinfo.format;
    std::vector<int> map(size_t(sfinfo.channels));
    if (sf_command(f, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE)
        info.channelMap = map;
    info.ambisonic = sf_command(f, SFC_WAVEX_GET_AMBISONIC, nullptr, 0);
    // Clamps to what is left after startFrame: 300 frames with a start of 350 gives 0, not -50.
    int64_t frames = std::min<int64_t>(maxFrames, std::max<int64_t>(sfinfo.frames - startFrame, 0));
    if (startFrame > 0 && sf_seek(f, startFrame, SEEK_SET) != startFrame) info.ok = false;
    info.samples.resize(size_t(frames * sfinfo.channels));
    if (frames > 0 && sf_readf_float(f, info.samples.data(), frames) != frames) info.ok = false;
    sf_close(f);
    return info;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadAt(const std::filesystem::path& path, uint64_t pos, size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(pos));
    std::vector<uint8_t> b(size);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(size));
    // A read that reaches the end of the file returns fewer bytes than asked.
    b.resize(size_t(in.gcount()));
    return b;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t off) { return uint16_t(b.at(off) | b.at(off + 1) << 8); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t off) { return uint32_t(Get16(b, off)) | uint32_t(Get16(b, off + 2)) << 16; }
uint64_t Get64(const std::vector<uint8_t>& b, size_t off) { return uint64_t(Get32(b, off)) | uint64_t(Get32(b, off + 4)) << 32; }
// The caller must ensure that four bytes remain at off.
std::string Id(const std::vector<uint8_t>& b, size_t off) { return std::string(b.begin() + long(off), b.begin() + long(off) + 4); }
// Keeps the low 16 bits of v. The vector must already reach off + 1, otherwise at() throws.
void Put16(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    b.at(off) = uint8_t(v);
    b.at(off + 1) = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    Put16(b, off, v & 0xFFFF);
    Put16(b, off + 2, v >> 16);
}
void Put64(std::vector<uint8_t>& b, size_t off, uint64_t v) {
    Put32(b, off, uint32_t(v));
    Put32(b, off + 4, uint32_t(v >> 32));
}

RiffBuilder::RiffBuilder(const char* riffId, const char* form) : bytes_(12, 0) {
    std::memcpy(bytes_.data(), riffId, 4);
    std::memcpy(bytes_.data() + 8, form, 4);
}

RiffBuilder& RiffBuilder::Chunk(const char* id, const std::vector<uint8_t>& body, int64_t declaredSize, bool pad) {
    size_t at = bytes_.size();
    bytes_.resize(at + 8);
    std::memcpy(bytes_.data() + at, id, 4);
    Put32(bytes_, at + 4, uint32_t(declaredSize >= 0 ? uint64_t(declaredSize) : body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    // Padding follows the real body length, not declaredSize, and is not counted in the size
    // field.
    if (pad && (body.size() & 1)) bytes_.push_back(0);
    return *this;
}

std::vector<uint8_t> RiffBuilder::Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                      uint16_t blockAlign) {
    std::vector<uint8_t> b(16, 0);
    // Zero means computed, with bits rounded up to whole bytes: 2 channels of 12 bits give 4.
    if (blockAlign == 0) blockAlign = uint16_t(channels * ((bits + 7) / 8));
    Put16(b, 0, tag);
    Put16(b, 2, channels);
    Put32(b, 4, rate);
    Put32(b, 8, rate * blockAlign);
    Put16(b, 12, blockAlign);
    Put16(b, 14, bits);
    return b;
}

std::vector<uint8_t> RiffBuilder::Bytes(int64_t riffSize) const {
    // Patches a copy, so more chunks can be added afterwards.
    auto b = bytes_;
    Put32(b, 4, uint32_t(riffSize >= 0 ? uint64_t(riffSize) : b.size() - 8));
    return b;
}

}  // namespace wavetest
