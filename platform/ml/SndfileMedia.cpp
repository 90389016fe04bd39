// Real audio files behind the importer, read with libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

#include "ml/MediaBackend.h"
#include "qelcore/StringTools.h"

namespace ML {
namespace {

// The top bit is set in each of these codes, so the cast makes them negative and callers can tell
// them from 0, which means success.
constexpr int32_t kImporterNotFound = static_cast<int32_t>(0xA0070064u);
constexpr int32_t kImporterBadFile = static_cast<int32_t>(0xA0070066u);
constexpr int32_t kImporterBadRate = static_cast<int32_t>(0xA007006Au);
constexpr int32_t kImporterTooManyChannels = static_cast<int32_t>(0xA0070073u);
constexpr int kMaxChannels = 256;

/// One handle per opened file; libsndfile handles are not thread-safe, so reads are locked.
class SndfileSource : public MediaSource {
public:
    // Takes ownership of the open handle: the destructor closes it, so nothing else may close it
    // once the source exists.
    SndfileSource(SNDFILE* file, SF_INFO info) : file_(file), info_(info) {}
    ~SndfileSource() override { sf_close(file_); }
    uint64_t ReadAudio(size_t stream, int64_t start, uint64_t frames, float* const* buffers, size_t channels) override {
        // These checks need no lock because info_ does not change after construction. Past this
        // line at least one frame remains, so the subtraction below cannot go negative.
        if (stream != 0 || start < 0 || start >= info_.frames || frames == 0) return 0;
        // The handle has a single read position, so the seek and all reads that follow it must
        // happen under one lock, or another thread's seek would move them.
        std::lock_guard lock(mutex_);
        if (sf_seek(file_, start, SEEK_SET) < 0) return 0;
        const size_t fileChannels = size_t(info_.channels);
        const uint64_t want = std::min<uint64_t>(frames, uint64_t(info_.frames - start));
        // Reads go through an interleaved block of at most 4096 frames, which bounds the memory
        // for long requests. Asking for 9000 frames from 3000 in a 10000-frame file wants 7000,
        // read as 4096 and then 2904.
        std::vector<float> block(size_t(std::min<uint64_t>(want, 4096)) * fileChannels);
        uint64_t done = 0;
        while (done < want) {
            const sf_count_t n = sf_readf_float(file_, block.data(), sf_count_t(std::min<uint64_t>(want - done, 4096)));
            // An early end or a decoding error stops the loop, and the caller gets the count of
            // frames already delivered.
            if (n <= 0) break;
            // Channels the file has beyond the caller's are skipped, and the caller's buffers
            // beyond the file's are left unwritten. In a stereo block, frame 5 of channel 1 is at
            // index 5 * 2 + 1 = 11.
            for (size_t c = 0; c < std::min(channels, fileChannels); ++c)
                for (sf_count_t i = 0; i < n; ++i) buffers[c][done + uint64_t(i)] = block[size_t(i) * fileChannels + c];
            done += uint64_t(n);
        }
        return done;
    }

private:
    std::mutex mutex_;
    SNDFILE* file_;
    SF_INFO info_;
};

// The mask drops the container and byte-order bits, leaving the encoding. The result only
// describes the file; ReadAudio delivers float whatever it says.
int32_t SampleTypeOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return AR::kAudioSampleType_8Int;
    case SF_FORMAT_PCM_16: return AR::kAudioSampleType_16Int;
    case SF_FORMAT_PCM_24: return AR::kAudioSampleType_24Int;
    case SF_FORMAT_PCM_32: return AR::kAudioSampleType_32Int;
    case SF_FORMAT_DOUBLE: return AR::kAudioSampleType_64Float;
    default: return AR::kAudioSampleType_32Float;  // float and every compressed format decode to float
    }
}

// Several libsndfile positions share a label, such as mono and centre on 102. Positions not
// listed, side channels among them, get 0.
uint32_t LabelOf(int sfChannel) {
    switch (sfChannel) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT: return 100;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT: return 101;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_MONO: return 102;
    case SF_CHANNEL_MAP_LFE: return 103;
    case SF_CHANNEL_MAP_REAR_LEFT: return 104;
    case SF_CHANNEL_MAP_REAR_RIGHT: return 105;
    default: return 0;
    }
}

// Prefers the positions stored in the file, in file order, so label i belongs to the buffer i that
// ReadAudio fills. `channels` must be positive, which OpenSndfileMedia checks first.
qelmediatypes::AudioChannelLayout LayoutOf(SNDFILE* file, int channels) {
    std::vector<int> map(size_t(channels), 0);
    // libsndfile wants the size in bytes to match the channel count exactly. Without a stored map,
    // the count alone picks the layout below: 6 gives 5.1, 4 a plain multichannel one.
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE) {
        qelmediatypes::AudioChannelLayout layout;
        for (int c : map) layout.push_back({LabelOf(c)});
        return layout;
    }
    if (channels == 1) return qelmediatypes::CreateMonoChannelLayout();
    if (channels == 2) return qelmediatypes::CreateStereoChannelLayout();
    if (channels == 6) return qelmediatypes::Create51ChannelLayout();
    return qelmediatypes::CreateMultichannelChannelLayout(uint32_t(channels));
}

UTF16String MajorFormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    // This command returns 0 on success and asks about the library rather than a file, hence the
    // null handle.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return u"Audio";
    return qelcore::string::UTF8to16(info.name);
}

// Packs the first four characters in upper case, first one in the highest byte, padding with
// spaces: "flac" gives 0x464C4143 and "au" gives 0x41552020.
uint32_t FourCCFromExtension(const std::string& extension) {
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i) {
        const char c = i < extension.size() ? char(std::toupper(static_cast<unsigned char>(extension[i]))) : ' ';
        code = (code << 8) | uint8_t(c);
    }
    return code;
}

}  // namespace

namespace detail {

int32_t OpenSndfileMedia(const UTF16String& path, MediaDescription& description, std::shared_ptr<MediaSource>& source) {
    // Must start zeroed, since libsndfile looks at the format field when opening for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(qelcore::string::UTF16to8(path).c_str(), SFM_READ, &info);
    if (!file) return std::filesystem::exists(qelcore::string::UTF16to8(path)) ? kImporterNotFound : kImporterBadFile;
    if (info.channels <= 0 || info.channels > kMaxChannels) {
        // No SndfileSource owns the handle yet, so each refusal has to close it itself.
        sf_close(file);
        return kImporterTooManyChannels;
    }
    // The tick rate is a multiple of every common sample rate; other rates cannot be timed exactly.
    if (info.samplerate <= 0 || qelmediatypes::TickTime::kTicksPerSecond % info.samplerate != 0) {
        sf_close(file);
        return kImporterBadRate;
    }
    // At 254016000000 ticks per second, 48000 Hz gives 5292000 ticks a sample and 44100 Hz gives
    // 5760000; 44056 Hz leaves a remainder and was refused above.
    const qelmediatypes::FrameRate sampleDuration{qelmediatypes::TickTime::kTicksPerSecond / info.samplerate};
    MediaDescription d;
    const char* title = sf_get_string(file, SF_STR_TITLE);
    // An empty title tag counts as none, and the file name without its extension is used:
    // "takes/song.wav" becomes "song".
    d.title = title && *title ? qelcore::string::UTF8to16(title)
                              : qelcore::string::UTF8to16(std::filesystem::path(qelcore::string::UTF16to8(path)).stem().string());
    d.formatName = MajorFormatName(info.format);
    d.audioStreams.push_back(LayoutOf(file, info.channels));
    d.audioFrameRate = sampleDuration;
    d.sampleType = SampleTypeOf(info.format);
    d.duration = qelmediatypes::TickTime::FromFrames(info.frames, sampleDuration);
    // The outputs are written only after every check has passed, so a refused file leaves the
    // caller's description and source as they were.
    description = std::move(d);
    source = std::make_shared<SndfileSource>(file, info);
    return 0;
}

std::vector<testing::ModuleSpec> DefaultModules() {
    testing::ModuleSpec wave{u"ImporterWave", u"ImporterWave", 100, {}};
    wave.fileTypes = {{0x57415645, u"Waveform Audio", u"*.wav;*.bwf", 4, {}},
                      {0x52463634, u"RF64 Waveform Audio", u"*.rf64", 4, {}},
                      {0x57363420, u"Wave64 Audio", u"*.w64", 4, {}}};
    testing::ModuleSpec aiff{u"ImporterAIFF", u"ImporterAIFF", 100, {}};
    aiff.fileTypes = {{0x41494646, u"Audio Interchange File Format", u"*.aif;*.aiff", 4, {}},
                      {0x41494643, u"Compressed Audio Interchange File Format", u"*.aifc", 4, {}}};
    // Every other family that libsndfile reads.
    testing::ModuleSpec sndfile{u"ImporterSndfile", u"ImporterSndfile", 50, {}};
    // Starts at 0 so that the loop does not run if the query fails.
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The field is used both ways: it passes the index in and returns the format's code.
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.name || !info.extension) continue;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const std::string extension = info.extension;
        // The wave and AIFF modules own these (libsndfile's WAVEX and NIST also say "wav").
        if (major == SF_FORMAT_RAW) continue;  // needs its format from outside: no file opens as it
        if (major == SF_FORMAT_WAV || major == SF_FORMAT_AIFF || major == SF_FORMAT_RF64 || major == SF_FORMAT_W64 ||
            extension == "wav" || extension == "aif" || extension == "aiff" || extension == "aifc")
            continue;
        sndfile.fileTypes.push_back({FourCCFromExtension(extension), qelcore::string::UTF8to16(info.name),
                                     u"*." + qelcore::string::UTF8to16(extension), 4, {}});
    }
    testing::ModuleSpec synthetic{u"ImporterSynthetic", u"ImporterSynthetic", 10, {}};
    synthetic.fileTypes = {{0x53594E54, u"Synthetic Media", u"*.synth", 8, {}}};
    // These are the extensions that IsKeldranProject and IsVexmoorProject test for, so the two
    // lists need to change together.
    testing::ModuleSpec linked{u"Tethra Media", u"TethraMediaImporter", 10, {}};
    linked.fileTypes = {{0x4B445052, u"Keldran Project", u"*.kdproj", 4, {}},
                        {0x56584D52, u"Vexmoor Project", u"*.vxcomp", 4, {}}};
    return {wave, aiff, sndfile, synthetic, linked};
}

}  // namespace detail
}  // namespace ML
