/*
 * Takes the sample project's sequence through a full round trip and prints each stage. The read
 * context fills a MemorySession through its edit side; the write-back then works from the query
 * side, first turning the session's files into master clips and then writing the sequence.
 * Translation steps answer 0 for success, and one failed step stops the steps that depend on it.
 * The project is saved to a scratch file, opened again for comparison and the file removed.
 */
#include "WriteBackDemo.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <tbs/project/OfflineMedia.h>
#include <tbs/project/SequenceRead.h>
#include <tbs/project/SequenceWrite.h>
#include <boost/intrusive_ptr.hpp>

#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "qelcore/StringConversion.h"
#include "support/SampleProject.h"
#include "tbses/MemorySession.h"

namespace host {
namespace {

using qelcore::classref::Query;
using qelcore::string::UTF16to8;

double Seconds(qelmediatypes::TickTime time) { return time.ToSeconds(); }

// The name is stored as a property, so a track without properties or without that entry gives an
// empty string and prints as "".
std::string TrackName(const BE::InterfaceRef<BE::ITrack>& track) {
    std::string name;
    auto properties = Query<BE::IProperties>(track);
    BE::SerializeableValue<std::string> value;
    if (!properties.IsEmpty() && properties->Read(qelcore::utility::ImmutableString("VX.TrackName"), value))
        name = value.GetValue();
    return name;
}

// Serves audio, submix, master and video tracks alike by asking for each interface: a track that
// is no audio track loses the channel part, one that holds no clips prints its first line only.
void PrintTrack(const BE::InterfaceRef<BE::ITrack>& track, const char* kind) {
    auto audio = Query<BE::IAudioTrack>(track);
    std::printf("  write-back   %s %u \"%s\"", kind, track->GetID(), TrackName(track).c_str());
    if (!audio.IsEmpty())
        std::printf(": %zu channels, output to %u, mode %d", audio->GetChannelLayout().size(),
                    audio->GetOutputTrackID(), audio->GetTrackMode());
    std::printf("\n");
    auto clips = Query<BE::IClipTrack>(track);
    for (const auto& item :
         clips.IsEmpty() ? std::vector<BE::InterfaceRef<BE::ITrackItem>>() : clips->GetTrackItems()) {
        // Three objects share the data: the item has the place on the timeline, the child clip the
        // name and the inner clip the in point.
        auto child = Query<BE::IClipTrackItem>(item)->GetChildClip();
        auto clip = child->GetClip();
        std::printf("  write-back     clip \"%s\" at %.2f s to %.2f s, from %.2f s of its media\n",
                    UTF16to8(child->GetName()).c_str(), Seconds(item->GetStart()), Seconds(item->GetEnd()),
                    Seconds(clip->GetInPoint()));
    }
}

}  // namespace

bool RunWriteBackDemo(const std::string& scratch) {
    tbs::testsupport::SampleProject sample;
    auto project = sample.Project();
    tbses::MemorySession session;  // outlives the contexts, which hold uses of it
    {
        // The block drops its own references to the read context and the edit side before the
        // write-back begins.
        boost::intrusive_ptr<tbs::project::ReadTranslationContext> read(
            new tbs::project::ReadTranslationContext);
        read->project = project;
        read->sequence = sample.Sequence();
        auto edit = session.Edit();
        const int answer = tbs::project::ReadSequence(sample.Sequence(), read, edit);
        std::printf("  write-back   \"Sample\" read into the session (answer %d)\n", answer);
        if (answer != 0) return false;
    }

    boost::intrusive_ptr<tbs::project::WriteTranslationContext> write(
        new tbs::project::WriteTranslationContext);
    tbs::project::OfflineMediaMap files;
    tbs::project::MasterClipMap clips;
    // The order matters: the first step fills files, the second builds clips from them and the
    // third takes both. After a failure the && skips the remaining steps.
    bool ok = tbs::project::ConvertFileInfo(session.Query(), files) == 0;
    ok = ok && tbs::project::CreateMasterClipMap(files, project, clips) == 0;
    ok = ok && tbs::project::WriteFiles(files, project, clips) == 0;
    // WriteSequence receives no clip map of its own, so the map has to be in the context before
    // the call.
    write->masterClips = clips;
    // A skipped write counts as answer 1, so the result below is false.
    const int written = ok ? tbs::project::WriteSequence(session.Query(), write, project) : 1;
    std::printf("  write-back   session written back as a new sequence (answer %d)\n", written);
    if (!write->sequence.IsEmpty()) {
        const auto audio = Query<BE::IAudioTrackGroup>(write->sequence->GetAudioTrackGroup());
        for (const auto& track : write->sequence->GetAudioTrackGroup()->GetTracks())
            PrintTrack(track, "track");
        // Submixes and the master exist only on the audio group interface, not on the plain track
        // group.
        if (!audio.IsEmpty()) {
            for (const auto& track : audio->GetSubmixTracks()) PrintTrack(track, "submix");
            if (auto master = audio->GetMasterTrack(); !master.IsEmpty()) PrintTrack(master, "master");
        }
        for (const auto& track : write->sequence->GetVideoTrackGroup()->GetTracks())
            PrintTrack(track, "video track");
    }
    for (const auto& warning : write->warnings)
        std::printf("  write-back   warning %s\n", UTF16to8(warning).c_str());

    const auto path = std::filesystem::path(scratch) / "tbs-host-write-back.sproj";
    // Unlike the translation steps, saving and opening succeed with any answer of 0 or more.
    const int saved = project->Save(qelcore::string::UTF8to16(path.string()), true, {}, 0, 0);
    std::printf("  write-back   project saved with %zu sequences (answer %d)\n",
                project->GetSequences().size(), saved);
    // The saved file opens again with both sequences.
    BE::InterfaceRef<BE::IProject> reopened;
    // After a failed save nothing is opened, and -1 makes the final test fail.
    const int opened =
        saved >= 0 ? BE::GetBackend()->OpenProject(qelcore::string::UTF8to16(path.string()), {}, reopened) : -1;
    const size_t sequences = reopened.IsEmpty() ? 0 : reopened->GetSequences().size();
    std::printf("  write-back   saved file opened again with %zu sequences (answer %d)\n", sequences, opened);
    // With an error code the removal does not throw, even when a failed save left no file.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return written == 0 && saved >= 0 && opened >= 0 && sequences == project->GetSequences().size();
}

}  // namespace host
