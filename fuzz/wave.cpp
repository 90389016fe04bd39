// WAVE and RF64 files from anywhere: the reader refuses them with an error or opens them, and
// what it opens reads within its bounds, converts, and writes back through the writer as a file
// that reads the same (format, labels, samples and metadata chunks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "rendering/WaveFile.h"

namespace {

using namespace qelaudiofile;

// Bytes read and written per input at most, so a header claiming gigabytes stays cheap.
constexpr uint64_t kMaxBytes = 1 << 16;

struct Contents {
    uint32_t rate = 0;
    int32_t channels = 0, bytes = 0, bits = 0, kind = 0;
    std::vector<uint32_t> labels;
    std::vector<uint8_t> samples;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks;  // id, body
};

Contents ReadAll(WaveFile& file) {
    Contents c;
    c.rate = file.GetSampleRate();
    c.channels = file.GetNumChannels();
    c.bytes = file.GetBytesPerSample();
    c.bits = file.GetBitsPerSample();
    c.kind = file.GetSampleType();
    c.labels = file.GetChannelLabels();
    FUZZ_CHECK(c.channels > 0 && c.bytes > 0);

    const uint64_t frameBytes = uint64_t(c.channels) * uint64_t(c.bytes);
    const uint64_t frames = std::min<uint64_t>(file.GetNumSampleFrames(), kMaxBytes / frameBytes);
    c.samples.resize(frames * frameBytes);
    if (!c.samples.empty()) FUZZ_CHECK(file.ReadSampleBytes(0, int64_t(c.samples.size()), c.samples.data()));
    uint8_t past = 0;  // a whole frame past the last frame is past every sample byte
    FUZZ_CHECK(!file.ReadSampleBytes((file.GetNumSampleFrames() + 1) * frameBytes, 1, &past));

    if (const ReadConverter convert = file.GetReadConverter(); convert && frames > 0) {
        std::vector<float> out(frames);
        for (int32_t ch = 0; ch < c.channels; ++ch)
            convert(c.samples.data() + size_t(ch) * size_t(c.bytes), out.data(), frames, size_t(c.channels));
    }

    for (int32_t i = 0; i < file.GetMetadataChunkCount(); ++i) {
        uint32_t id = 0;
        uint64_t total = 0;
        double placement = -1;
        FUZZ_CHECK(file.GetMetadataChunkInfo(i, &id, &total, &placement));
        // Below 0 for a chunk between two data chunks (the placement is measured from the end of
        // the data), never above 1.
        FUZZ_CHECK(total >= 8 && placement <= 1);
        if (total - 8 > kMaxBytes) continue;
        std::vector<uint8_t> chunk(total);
        if (!file.ReadMetadataChunk(i, 0, int64_t(total), chunk.data())) continue;  // cut short by the file's end
        FUZZ_CHECK(chunk[0] == uint8_t(id) && chunk[3] == uint8_t(id >> 24));
        c.chunks.emplace_back(id, std::vector<uint8_t>(chunk.begin() + 8, chunk.end()));
    }
    FUZZ_CHECK(!file.GetMetadataChunkInfo(file.GetMetadataChunkCount(), nullptr, nullptr, nullptr));
    return c;
}

// The channels' labels as a file can keep them, 0 for a channel without one. A plain fmt chunk
// has none: the writer stores the usual mono and stereo layouts that way, and labels that a
// channel mask cannot hold (some channels without one); an empty list becomes a channel mask of
// 0, which reads as label 0 on every channel. An ambisonic file keeps only its ambisonic labels.
std::vector<uint32_t> Positions(const Contents& c) {
    std::vector<uint32_t> labels = c.labels;
    for (const auto& usual : {qelmediatypes::CreateMonoChannelLayout(), qelmediatypes::CreateStereoChannelLayout()}) {
        std::vector<uint32_t> numbers;
        for (const auto& d : usual) numbers.push_back(d.label);
        if (labels == numbers) labels.clear();
    }
    labels.resize(size_t(c.channels), 0);
    if (labels.front() == kAmbisonicLabels.front()) {
        for (auto& label : labels)
            if (std::find(kAmbisonicLabels.begin(), kAmbisonicLabels.end(), label) == kAmbisonicLabels.end()) label = 0;
    } else if (std::find(labels.begin(), labels.end(), 0u) != labels.end()) {
        labels.assign(labels.size(), 0);
    }
    return labels;
}

// Writes the contents as a new file; false where the writer does not take this format.
bool WriteAll(const Contents& c, const qelcore::UTF16String& path) {
    qelmediatypes::AudioChannelLayout layout;
    for (uint32_t label : c.labels) layout.push_back({label});
    int32_t error = 0;
    const int32_t bits = c.kind == kSampleKindFloat24Range ? 24 : c.bits;
    auto out = WaveFile::CreateWithAudioFormat(path, c.rate, uint32_t(c.channels), c.bytes, bits, c.kind, layout, 1,
                                               &error, false);
    if (!out) return false;
    if (!c.samples.empty()) FUZZ_CHECK(out->WriteSampleBytes(0, int32_t(c.samples.size()), c.samples.data(), &error));
    FUZZ_CHECK(out->CloseDataChunk());
    for (const auto& [id, body] : c.chunks) {
        FUZZ_CHECK(out->BeginChunk(id));
        FUZZ_CHECK(out->WriteChunkBytes(body.data(), int64_t(body.size())));
        FUZZ_CHECK(out->EndChunk());
    }
    FUZZ_CHECK(out->Close());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ForgetLogs();
    const auto input = qelcore::string::UTF8to16(fuzzsupport::WriteFile("in.wav", data, size).string());
    const bool randomAccess = size > 0 && (data[size - 1] & 1);
    WaveFileOpenResult result;
    auto file = WaveFile::Open(input, &result, randomAccess);
    if (!file) {
        FUZZ_CHECK(result.error != kWaveErrorNone);
        return 0;
    }
    const Contents read = ReadAll(*file);
    file.reset();

    const auto copy = qelcore::string::UTF8to16((fuzzsupport::WorkDir() / "copy.wav").string());
    if (!WriteAll(read, copy)) return 0;
    auto again = WaveFile::Open(copy, &result, false);
    FUZZ_CHECK(again);
    const Contents reread = ReadAll(*again);
    FUZZ_CHECK(reread.rate == read.rate && reread.channels == read.channels && reread.bytes == read.bytes &&
               reread.bits == read.bits && reread.kind == read.kind);
    FUZZ_CHECK(Positions(reread) == Positions(read));
    FUZZ_CHECK(reread.samples == read.samples);
    FUZZ_CHECK(reread.chunks == read.chunks);
    return 0;
}
