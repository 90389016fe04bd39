// The whole road of a translation from a project file: open, read each sequence (at most four)
// into a session, write the session back as a new sequence, save and open again. No exception
// leaves the read, only toolkit failures leave the other steps, a read that succeeds gives a
// session the write takes whole, every packet the read hands the session parses, the saved
// project opens again with all its sequences, and no session use outlives the contexts.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <tbs/project/OfflineMedia.h>
#include <tbs/project/SequenceRead.h>
#include <tbs/project/SequenceWrite.h>
#include <boost/intrusive_ptr.hpp>

#include "FuzzSupport.h"
#include "be/Project.h"
#include "be/Properties.h"
#include "qelcore/StringConversion.h"
#include "qelcore/Threads.h"
#include "tbses/MemorySession.h"
#include "xmp/VornexXMP.h"
#include "xmp/XMPError.h"

namespace {

using qelcore::classref::Query;

constexpr size_t kMaxSequences = 4;

/// Runs one step: its answer, or -1 when a toolkit failure left it. Any other exception is a
/// fault.
template <typename Step>
int Run(Step&& step) {
    try {
        return step();
    } catch (const XMP_Error&) {
        return -1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(!"an exception other than XMP_Error left a step");
    } catch (...) {
        FUZZ_CHECK(!"an exception other than XMP_Error left a step");
    }
    return -1;
}

bool Parses(const std::string& packet) {
    XMPEntryResult r{};
    XMPMeta_Create(&r);
    FUZZ_CHECK(r.errMessage == nullptr);
    XMPMetaRef meta = r.ptrResult;
    XMPEntryResult parsed{};
    XMPMeta_ParseFromBuffer(meta, packet.data(), uint32_t(packet.size()), 0, &parsed);
    XMPEntryResult released{};
    XMPMeta_Release(meta, &released);
    return parsed.errMessage == nullptr;
}

/// The sequence's own packet, as the project holds it (empty when it holds none as text).
std::string SequencePacket(const BE::InterfaceRef<BE::ISequence>& sequence) {
    auto properties = Query<BE::IProperties>(sequence);
    BE::SerializeableValue<std::string> value;
    try {
        if (!properties.IsEmpty() && properties->Read(qelcore::utility::ImmutableString("Seq.Metadata"), value))
            return value.GetValue();
    } catch (const std::exception&) {
        // Held as another type: the read skips it the same way.
    }
    return {};
}

/// What the session holds as its packet.
std::string SessionPacket(tbses::MemorySession& session) {
    auto text = tbsdk::Hold(session.Query()->GetMetadata());
    if (!text || !text->GetData()) return {};
    return qelcore::string::UTF16to8(std::u16string(text->GetData(), text->GetLength()));
}

/// Whether the write answers a failure that the steps prescribe for this session, each ending
/// its track with 1: an output to a plain audio track (or to itself), which the back end refuses;
/// an audio clip of no length, or whose master clip (found by media path alone) has no audio or
/// no audio channel, or whose master-clip range an overlap covers, which gives no selection to
/// place (or one whose fades the editor refuses); a crossfade towards a clip the session does not
/// hold (the read makes no clip whose routing uses none of its track's channels, yet keeps its
/// partner), which the editor refuses.
bool PrescribedWriteFailure(tbses::MemorySession& session, const tbs::project::MasterClipMap& clips) {
    auto query = session.Query();
    std::map<uint32_t, uint32_t> kinds;  // session track id → kind
    std::set<uint32_t> audioFiles;        // the files audio clips play
    for (uint32_t t = 0; t < query->GetAudioTrackCount(); ++t)
        if (auto track = tbsdk::Hold(query->GetAudioTrack(t))) kinds.emplace(track->GetId(), track->GetKind());
    for (uint32_t t = 0; t < query->GetAudioTrackCount(); ++t) {
        auto track = tbsdk::Hold(query->GetAudioTrack(t));
        if (!track) continue;
        const auto target = kinds.find(track->GetOutputTargetId());
        const bool routed = track->GetKind() == 1 || track->GetKind() == 2;
        if (routed && target != kinds.end() && (target->second == 1 || target->first == track->GetId())) return true;
        std::set<int64_t> indices;
        for (uint32_t c = 0; c < track->GetClipCount(); ++c)
            if (auto clip = tbsdk::Hold(track->GetClip(c))) {
                if (clip->GetDuration() <= 0) return true;
                indices.insert(clip->GetIndex());
                audioFiles.insert(clip->GetFileIndex());
            }
        for (uint32_t c = 0; c < track->GetClipCount(); ++c)
            if (auto clip = tbsdk::Hold(track->GetClip(c)); clip && clip->GetFadeOutPartner() != -1 &&
                                                            !indices.count(clip->GetFadeOutPartner()))
                return true;
    }
    for (const auto& [id, master] : clips) {
        if (!audioFiles.count(id)) continue;
        const auto clip = master.IsEmpty() ? BE::InterfaceRef<BE::IClip>() : master->GetClip(BE::kMediaType_Audio);
        if (clip.IsEmpty() || clip->GetOutPoint() <= clip->GetInPoint()) return true;
        if (const auto audio = Query<BE::IAudioClip>(clip); audio.IsEmpty() || audio->GetChannelCount() == 0) return true;
    }
    return false;
}

/// Reads one sequence into a session of its own and writes the session back into the project.
void Translate(const BE::InterfaceRef<BE::IProject>& project, const BE::InterfaceRef<BE::ISequence>& sequence) {
    tbses::MemorySession session;  // outlives the contexts, which hold uses of it
    int read = -1;
    std::set<qelcore::UTF16String> warnings;  // the read's, shown when a check fails
    {
        tbs::project::ReadTranslationContextPtr context(new tbs::project::ReadTranslationContext);
        context->project = project;
        context->sequence = sequence;
        auto edit = session.Edit();
        try {
            read = tbs::project::ReadSequence(sequence, context, edit);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            FUZZ_CHECK(!"an exception left ReadSequence");
        } catch (...) {
            FUZZ_CHECK(!"an exception left ReadSequence");
        }
        warnings = context->warnings;
    }
    const std::string packet = SessionPacket(session);
    // What the read wrote parses; a packet it could not read it passes on untouched.
    FUZZ_CHECK(packet.empty() || Parses(packet) || packet == SequencePacket(sequence));

    tbs::project::WriteTranslationContextPtr context(new tbs::project::WriteTranslationContext);
    tbs::project::OfflineMediaMap files;
    tbs::project::MasterClipMap clips;
    auto target = project;
    const int converted = Run([&] { return tbs::project::ConvertFileInfo(session.Query(), files); });
    const int mapped = Run([&] { return tbs::project::CreateMasterClipMap(files, project, clips); });
    const int made = Run([&] { return tbs::project::WriteFiles(files, project, clips); });
    context->masterClips = clips;
    const int written = Run([&] { return tbs::project::WriteSequence(session.Query(), context, target); });
    if (read == 0) {
        const bool taken = converted == 0 && mapped == 0 && made == 0 &&
                           (written == 0 || PrescribedWriteFailure(session, clips));
        if (!taken) {
            std::fprintf(stderr, "answers: files %d, master clips %d, offline files %d, sequence %d\n", converted,
                         mapped, made, written);
            for (const auto& w : warnings) std::fprintf(stderr, "read warning: %s\n", qelcore::string::UTF16to8(w).c_str());
        }
        FUZZ_CHECK(taken);
    }
    context.reset();
    FUZZ_CHECK(tbses::testing::GetUsesHeld(session) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Back-end edits run on the main thread; this one is it.
    qelcore::threads::RegisterMainThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ForgetLogs();
    const auto in = qelcore::string::UTF8to16(fuzzsupport::WriteFile("in.sproj", data, size).string());
    const auto saved = qelcore::string::UTF8to16((fuzzsupport::WorkDir() / "saved.sproj").string());

    BE::InterfaceRef<BE::IProject> project;
    if (BE::GetBackend()->OpenProject(in, {}, project) < 0 || project.IsEmpty()) return 0;
    auto sequences = project->GetSequences();
    if (sequences.size() > kMaxSequences) sequences.resize(kMaxSequences);
    for (const auto& sequence : sequences) Translate(project, sequence);

    const size_t count = project->GetSequences().size();
    FUZZ_CHECK(project->Save(saved, false, {}, 0, 0) >= 0);
    BE::InterfaceRef<BE::IProject> reopened;
    FUZZ_CHECK(BE::GetBackend()->OpenProject(saved, {}, reopened) >= 0 && !reopened.IsEmpty());
    FUZZ_CHECK(reopened->GetSequences().size() == count);
    return 0;
}
