// The names of rendered wave files, made from whatever names and times a project holds: a clip,
// synthetic media or a nested sequence always gets one file name in the render folder, free of
// control characters and lone surrogates, short enough for any file system, of its kind's
// form, and the same one for the same item.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "be/model/Node.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/StringConversion.h"
#include "translation/TrackItemRendering.h"

namespace {

using qelmediatypes::TickTime;

enum Kind : uint8_t { kClip, kSynthetic, kNested };

/// One input, read once and built as often as asked.
struct Input {
    Kind kind = kClip;
    bool contentFlag = false;  // synthetic media: the item's length instead of the content's
    bool withoutClip = false;  // a clip item without its child clip
    bool silentInner = false;  // a nested sequence without audio
    int64_t start = 0, end = 0, in = 0, length = 0;
    std::u16string folder, name;
};

/// A text as the application hands it over: UTF-8, or raw UTF-16 units (lone surrogates and
/// U+0000 included).
std::u16string Text(FuzzedDataProvider& data, size_t maxBytes, bool units) {
    const std::string bytes = data.ConsumeRandomLengthString(maxBytes);
    if (!units) return qelcore::string::UTF8to16(bytes);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return text;
}

Input Read(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    Input in;
    const uint8_t flags = data.ConsumeIntegral<uint8_t>();
    in.kind = Kind((flags & 0x03) % 3);
    in.contentFlag = flags & 0x04;
    in.withoutClip = flags & 0x08;
    in.silentInner = flags & 0x10;
    in.start = data.ConsumeIntegral<int64_t>();
    in.end = data.ConsumeIntegral<int64_t>();
    in.in = data.ConsumeIntegral<int64_t>();
    in.length = data.ConsumeIntegral<int64_t>();
    in.folder = Text(data, 512, flags & 0x20);
    in.name = Text(data, 2048, flags & 0x40);
    return in;
}

/// The item of the input in a project of its own, which holds the item's sequences.
struct Built {
    std::shared_ptr<BE::model::ProjectImpl> project;
    BE::InterfaceRef<BE::ITrackItem> item;
};

Built Build(const Input& in) {
    using namespace BE::model;
    auto project = ImplOf<ProjectImpl>(BE::GetBackend()->CreateProject(u"/fuzz/names.sproj", {}, {}, {}, false));
    auto sequence = CreateSequence(project, u"Main");
    auto track = sequence->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"A1");
    std::shared_ptr<MasterClipImpl> clip;
    switch (in.kind) {
        case kClip: clip = CreateMediaMasterClip(project, in.name, project->AddMedia(u"/media/a.wav"), TickTime(1), true, false, 2); break;
        case kSynthetic:
            // A path that reads as a positive number and names no file: synthetic media.
            clip = CreateMediaMasterClip(project, in.name, project->AddMedia(u"97531"), TickTime(in.length), true, false, 2);
            clip->content->flag = in.contentFlag;
            break;
        case kNested: {
            auto inner = CreateSequence(project, in.name);
            if (!in.silentInner) {
                auto media = CreateMediaMasterClip(project, u"Inner", project->AddMedia(u"/media/b.wav"),
                                                   TickTime(TickTime::kTicksPerSecond), true, false, 2);
                AddClipItem(inner->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"I1"), media, TickTime(0),
                            TickTime(TickTime::kTicksPerSecond), TickTime(0));
            }
            clip = CreateSequenceMasterClip(project, inner);
            break;
        }
    }
    // Placed at a safe time first, then given the input's times, the extremes included.
    auto item = AddClipItem(track, clip, TickTime(0), TickTime(1), TickTime(0));
    item->start = TickTime(in.start);
    item->end = TickTime(in.end);
    item->childClip->clip->inPoint = TickTime(in.in);
    if (in.kind == kClip) {
        item->childClip->name = in.name;
        if (in.withoutClip) item->childClip->clip.reset();
    }
    return {project, Ref<BE::ITrackItem>(item)};
}

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// The file name part of a path, when the path is the folder and one name.
bool FileName(const std::u16string& folder, const std::u16string& path, std::u16string& file) {
    std::u16string prefix = folder;
    if (!prefix.empty() && prefix.back() != u'/') prefix += u'/';
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    file = path.substr(prefix.size());
    return !file.empty() && file != u"." && file != u".." && file.find_first_of(u"/\\") == std::u16string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ForgetLogs();
    const Input in = Read(data, size);
    std::u16string path, name;
    const int result = tbs::project::MakeRenderedMediaPath(in.folder, Build(in).item, path, name);
    if (in.kind == kNested && in.silentInner) {
        FUZZ_CHECK(result == 1);  // no audio, no content key: nothing to render
        return 0;
    }
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(name == in.name);  // shown as it is

    std::u16string file;
    FUZZ_CHECK(FileName(in.folder, path, file));
    for (size_t i = 0; i < file.size(); ++i) {
        const char16_t c = file[i];
        FUZZ_CHECK(!IsControl(c));
        if (c >= 0xD800 && c <= 0xDBFF) {
            FUZZ_CHECK(i + 1 < file.size() && file[i + 1] >= 0xDC00 && file[i + 1] <= 0xDFFF);
            ++i;
        } else {
            FUZZ_CHECK(c < 0xDC00 || c > 0xDFFF);
        }
    }
    FUZZ_CHECK(qelcore::string::UTF16to8(file).size() <= 255);
    static const char16_t* const kPrefixes[] = {u"Clip_", u"Synthetic_", u"Sequence_"};
    FUZZ_CHECK(file.rfind(kPrefixes[in.kind], 0) == 0);
    FUZZ_CHECK(file.size() > 4 && file.compare(file.size() - 4, 4, u".wav") == 0);

    // Another build of the same input, other node ids and addresses: the same path.
    std::u16string again, againName;
    FUZZ_CHECK(tbs::project::MakeRenderedMediaPath(in.folder, Build(in).item, again, againName) == 0);
    FUZZ_CHECK(again == path);
    return 0;
}
