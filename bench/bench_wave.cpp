// The wave writer and reader beside libsndfile on the same frames: 10 minutes of 48 kHz stereo,
// float and 24-bit, written in one-second blocks with a header update after each (as the
// mixdown writes) and read back to float. The floors move the same bytes in the same blocks at
// the same file offsets: a plain write() after a header of our size, and a plain pread() of the
// sample bytes into the buffer our reader fills. A memcpy() of the samples the caller gets, from
// memory into the caller's buffer, is shown for information only: for 24-bit it copies the
// 4-byte floats, more bytes than the file holds, so it is no floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RunTimesReporter.h"
#include "ScratchDir.h"
#include "rendering/WaveFile.h"

namespace {

using namespace qelaudiofile;

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr size_t kBlockFrames = kRate;
constexpr size_t kFrames = size_t(kRate) * 600;

const std::vector<float>& Signal() {
    static const std::vector<float> signal = [] {
        std::vector<float> s(kFrames * kChannels);
        for (size_t i = 0; i < s.size(); ++i) s[i] = 0.8f * std::sin(float(i) * 0.001f) * ((i & 1) ? 0.5f : 1.0f);
        return s;
    }();
    return signal;
}

const std::filesystem::path& Dir() { return ScratchDir("wave"); }

std::filesystem::path PathOf(const char* name) { return Dir() / name; }

size_t BytesPerSample(bool float32) { return float32 ? 4 : 3; }

void OursWrite(const std::filesystem::path& path, bool float32) {
    int32_t error = 0;
    auto file = WaveFile::CreateWithAudioFormat(qelcore::string::UTF8to16(path.string()), kRate, kChannels,
                                                float32 ? 4 : 3, float32 ? 32 : 24,
                                                float32 ? kSampleKindFloat : kSampleKindInteger,
                                                qelmediatypes::CreateStereoChannelLayout(), 1, &error, false);
    if (!file) std::abort();
    const auto& signal = Signal();
    WriteConverter convert = GetWriteConverter(float32 ? 4 : 3, float32 ? 32 : 24, float32 ? 2 : 1);
    std::vector<uint8_t> scratch(kBlockFrames * kChannels * BytesPerSample(float32));
    uint64_t offset = 0;
    for (size_t f = 0; f < kFrames; f += kBlockFrames) {
        const float* block = signal.data() + f * kChannels;
        const void* bytes = block;
        size_t n = kBlockFrames * kChannels;
        if (!float32) {
            convert(block, scratch.data(), n, 1);
            bytes = scratch.data();
        }
        size_t size = n * BytesPerSample(float32);
        if (!file->WriteSampleBytes(offset, int32_t(size), bytes, &error) || !file->UpdateHeader()) std::abort();
        offset += size;
    }
    if (!file->Close()) std::abort();
}

void SndfileWrite(const std::filesystem::path& path, bool float32) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | (float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) std::abort();
    const auto& signal = Signal();
    for (size_t fr = 0; fr < kFrames; fr += kBlockFrames)
        if (sf_writef_float(f, signal.data() + fr * kChannels, sf_count_t(kBlockFrames)) != sf_count_t(kBlockFrames))
            std::abort();
    sf_close(f);
}

// The file's bytes made ahead, so the plain write moves the same memory as the writers.
const std::vector<uint8_t>& Int24Bytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(Signal().size() * 3);
        converters::FloatToInt24(Signal().data(), b.data(), Signal().size(), 1);
        return b;
    }();
    return bytes;
}

// Where the sample bytes start in a file our writer made, found by walking its chunks. The
// copy speed of read() and write() depends on the file offset's alignment against the
// buffer's, so the floors use our offsets: from offset 0 a read is some three times slower.
uint64_t DataOffset(const std::filesystem::path& path) {
    uint8_t head[4096];
    int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    for (ssize_t at = 12; at + 8 <= n;) {
        const uint32_t size = uint32_t(head[at + 4]) | uint32_t(head[at + 5]) << 8 | uint32_t(head[at + 6]) << 16 |
                              uint32_t(head[at + 7]) << 24;
        if (std::memcmp(head + at, "data", 4) == 0) return uint64_t(at) + 8;
        at += 8 + ssize_t(size) + ssize_t(size & 1);
    }
    std::abort();
}

std::filesystem::path SourceFile(bool float32) { return PathOf(float32 ? "source-float.wav" : "source-24.wav"); }

void PlainWrite(const std::filesystem::path& path, bool float32) {
    const auto* bytes = float32 ? reinterpret_cast<const uint8_t*>(Signal().data()) : Int24Bytes().data();
    const size_t blockBytes = kBlockFrames * kChannels * BytesPerSample(float32);
    const std::vector<uint8_t> header(DataOffset(SourceFile(float32)));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, header.data(), header.size()) != ssize_t(header.size())) std::abort();
    for (size_t f = 0; f < kFrames; f += kBlockFrames, bytes += blockBytes)
        if (::write(fd, bytes, blockBytes) != ssize_t(blockBytes)) std::abort();
    ::close(fd);
}

void OursRead(const std::filesystem::path& path, bool float32, std::vector<float>& out) {
    WaveFileOpenResult result;
    auto file = WaveFile::Open(qelcore::string::UTF8to16(path.string()), &result, false);
    if (!file || file->GetNumSampleFrames() != kFrames) std::abort();
    ReadConverter convert = file->GetReadConverter();
    const size_t blockBytes = kBlockFrames * kChannels * BytesPerSample(float32);
    std::vector<uint8_t> scratch(float32 ? 0 : blockBytes);
    for (size_t f = 0; f < kFrames; f += kBlockFrames) {
        float* dest = out.data() + f * kChannels;
        const uint64_t offset = f * kChannels * BytesPerSample(float32);
        if (float32) {  // the file holds what the caller wants: read in place
            if (!file->ReadSampleBytes(offset, int64_t(blockBytes), dest)) std::abort();
        } else {
            if (!file->ReadSampleBytes(offset, int64_t(blockBytes), scratch.data())) std::abort();
            convert(scratch.data(), dest, kBlockFrames * kChannels, 1);
        }
    }
}

void SndfileRead(const std::filesystem::path& path, std::vector<float>& out) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f || info.frames != sf_count_t(kFrames)) std::abort();
    for (size_t fr = 0; fr < kFrames; fr += kBlockFrames)
        if (sf_readf_float(f, out.data() + fr * kChannels, sf_count_t(kBlockFrames)) != sf_count_t(kBlockFrames))
            std::abort();
    sf_close(f);
}

// The reader's own input side without the reader: the same blocks from the same offsets into
// the buffer it reads into (the caller's for float, a block of scratch for 24-bit).
void PlainRead(const std::filesystem::path& path, bool float32, std::vector<float>& out) {
    const size_t blockBytes = kBlockFrames * kChannels * BytesPerSample(float32);
    const uint64_t start = DataOffset(path);
    std::vector<uint8_t> scratch(float32 ? 0 : blockBytes);
    int fd = ::open(path.c_str(), O_RDONLY);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (size_t f = 0; f < kFrames; f += kBlockFrames) {
        const uint64_t offset = f * kChannels * BytesPerSample(float32);
        auto* dest = float32 ? reinterpret_cast<uint8_t*>(out.data()) + offset : scratch.data();
        if (::pread(fd, dest, blockBytes, off_t(start + offset)) != ssize_t(blockBytes)) std::abort();
    }
    ::close(fd);
}

// The samples the caller gets, held in memory.
const std::vector<float>& Delivered() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(kFrames * kChannels);
        OursRead(SourceFile(false), false, s);
        return s;
    }();
    return samples;
}

// The limit of any reader: the caller's samples copied from memory into its buffer, block by
// block. For 24-bit these are the floats it receives (more bytes than the file holds).
void MemoryRead(bool float32, std::vector<float>& out) {
    const float* source = float32 ? Signal().data() : Delivered().data();
    const size_t blockSamples = kBlockFrames * kChannels;
    for (size_t f = 0; f < kFrames; f += kBlockFrames)
        std::memcpy(out.data() + f * kChannels, source + f * kChannels, blockSamples * sizeof(float));
}

int64_t DataBytes(bool float32) { return int64_t(kFrames * kChannels * BytesPerSample(float32)); }

void Write(benchmark::State& state, void (*write)(const std::filesystem::path&, bool), bool float32,
           const char* file) {
    Signal();
    Int24Bytes();
    for (auto _ : state) {
        state.PauseTiming();  // every writer starts without an old file to truncate
        std::filesystem::remove(PathOf(file));
        state.ResumeTiming();
        write(PathOf(file), float32);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * DataBytes(float32));
}

// Reading takes the files our writer made, written back to the disk before any reader runs so
// that no reader competes with the write-back; all readers see the same bytes.
void PrepareSources() {
    for (bool float32 : {true, false}) {
        OursWrite(SourceFile(float32), float32);
        int fd = ::open(SourceFile(float32).c_str(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
}

// Reading takes the file our writer made; both readers see the same bytes.
void Read(benchmark::State& state, int reader, bool float32) {
    const auto source = SourceFile(float32);
    std::vector<float> out(kFrames * kChannels);
    Delivered();
    for (auto _ : state) {
        if (reader == 0) OursRead(source, float32, out);
        else if (reader == 1) SndfileRead(source, out);
        else if (reader == 2) PlainRead(source, float32, out);
        else MemoryRead(float32, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * DataBytes(float32));
}

#define WAVE_BENCH(name, ...) \
    BENCHMARK_CAPTURE(name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)

WAVE_BENCH(Write, float_ours, OursWrite, true, "ours-float.wav");
WAVE_BENCH(Write, float_sndfile, SndfileWrite, true, "sndfile-float.wav");
WAVE_BENCH(Write, float_plain, PlainWrite, true, "plain-float.raw");
WAVE_BENCH(Write, int24_ours, OursWrite, false, "ours-24.wav");
WAVE_BENCH(Write, int24_sndfile, SndfileWrite, false, "sndfile-24.wav");
WAVE_BENCH(Write, int24_plain, PlainWrite, false, "plain-24.raw");
WAVE_BENCH(Read, float_ours, 0, true);
WAVE_BENCH(Read, float_sndfile, 1, true);
WAVE_BENCH(Read, float_plain, 2, true);
WAVE_BENCH(Read, float_memory, 3, true);
WAVE_BENCH(Read, int24_ours, 0, false);
WAVE_BENCH(Read, int24_sndfile, 1, false);
WAVE_BENCH(Read, int24_plain, 2, false);
WAVE_BENCH(Read, int24_memory, 3, false);

class RatioReporter : public RunTimesReporter {
public:
    // Every row against its floor: the plain write for writes, the pread of the same bytes in
    // the same blocks for reads. The memory copy is information only.
    void PrintRatios() const {
        std::printf("\n%-12s %9s %9s %9s %9s %9s %11s %11s %11s\n", "row", "ours ms", "sf ms", "plain ms",
                    "memory ms", "ours/sf", "ours/plain", "sf/plain", "memory/plain");
        for (const char* op : {"Write", "Read"})
            for (const char* kind : {"float", "int24"}) {
                const double ours = Time(op, kind, "ours"), sf = Time(op, kind, "sndfile");
                const double plain = Time(op, kind, "plain"), memory = Time(op, kind, "memory");
                std::printf("%-12s %9.1f %9.1f %9.1f %9.1f %9.2f %11.2f %11.2f %11.2f\n",
                            (std::string(op) + " " + kind).c_str(), ours, sf, plain, memory, ours / sf,
                            ours / plain, sf / plain, memory / plain);
            }
        const double write = Time("Write", "int24", "ours") / Time("Write", "int24", "plain");
        const double read = Time("Read", "int24", "ours") / Time("Read", "int24", "plain");
        std::printf("\ngoal: 24-bit write within 1.4x the plain write of the same bytes: %.2fx %s\n", write,
                    MetOrMissed(write <= 1.4));
        std::printf("goal: 24-bit read within 2.4x the pread of the same bytes and blocks: %.2fx %s\n", read,
                    MetOrMissed(read <= 2.4));
    }

private:
    double Time(const char* op, const char* kind, const char* who) const {
        return TimeOf(std::string(op) + "/" + kind + "_" + who + "/min_time:1.000/real_time");
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PrepareSources();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    std::error_code ec;
    std::filesystem::remove_all(Dir(), ec);
    benchmark::Shutdown();
    return 0;
}
