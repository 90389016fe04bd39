/*
 * Builds a small session by hand and carries it into a new project in two stages: its files become
 * master clips, then its one clip is written onto an audio track. One file already has a master
 * clip in the project and the other has none, so both outcomes of the matching are printed. The
 * clip's effects go through the same write and come out as components, with warnings gathered in
 * the context. The master clips must exist before the clip is written, since the context carries
 * them into that step.
 */
#include "WriteDemo.h"

#include <cstdio>
#include <string>

#include <tbs/project/ClipWrite.h>
#include <tbs/project/OfflineMedia.h>
#include <boost/intrusive_ptr.hpp>

#include "be/MediaFactory.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "qelcore/StringConversion.h"
#include "tbses/MemorySession.h"

namespace host {
namespace {

using BE::InterfaceRef;
using qelcore::string::UTF16to8;
using qelmediatypes::TickTime;

// Session lengths are counted in frames at this rate, so 48000 frames are one second.
constexpr uint32_t kSampleRate = 48000;
// An effect the video editor does not have (the session's id of it).
constexpr char16_t kOldReverb[] = u"{F2DF34F7-3259-4B5C-A8D2-3B6C1A8B368D}";

// Getters hand objects out without a use, so each one is wrapped in an InterfacePtr that holds it
// until the function ends.
void AddEffect(tbses::IEditEffectsRack* rack, const char16_t* id, const char16_t* name, bool bypass) {
    tbsdk::InterfacePtr<tbses::IEditRackEffect> entry(rack->AddRackEffect());
    entry->SetBypass(bypass);
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> component(entry->GetComponent());
    component->SetEffectId(id);
    component->SetDisplayName(name);
    component->SetParameter(0, 0.8f);
}

// The clip refers to file 2, the one without a master clip, so writing it depends on the offline
// clip made for that file.
void BuildSession(tbses::MemorySession& session) {
    session.SetSampleRate(kSampleRate);
    auto edit = session.Edit();
    // Asking for a file index creates the file; the temporary pointer gives its use back at the
    // end of the statement while the session keeps the file.
    tbsdk::InterfacePtr<tbses::IEditFile>(edit->GetFile(1))->SetPath(u"/media/music.wav");
    tbsdk::InterfacePtr<tbses::IEditFile>(edit->GetFile(2))->SetPath(u"/media/voice over.wav");
    tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(session.Track(1).NewClip(0));
    clip->SetFileIndex(2);
    clip->SetName(u"Voice over");
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 0.8f);
    // 10 * 48000 gives 480000 frames, which is ten seconds.
    clip->SetDuration(10 * kSampleRate);
    clip->SetChannelSource(0, 0);
    tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
    AddEffect(rack.Get(), u"Tembrel.EQ", u"Equalizer", false);
    AddEffect(rack.Get(), kOldReverb, u"Old Reverb", false);
    AddEffect(rack.Get(), qelaudiofilters::kAmplifyID, u"Amplify", true);
}

// Each id in clips must also be in files, because at() throws for a missing one. Comparing with
// the clip made beforehand tells a found master clip from a new one.
void PrintMasterClips(const tbs::project::OfflineMediaMap& files, const tbs::project::MasterClipMap& clips,
                      const InterfaceRef<BE::IMasterClip>& existing) {
    for (const auto& [id, clip] : clips) {
        const auto& record = files.at(id);
        std::printf("  file %u %s: master clip \"%s\" (%s), %zu audio and %zu video streams, %.1f s\n", id,
                    UTF16to8(record.path).c_str(), UTF16to8(clip->GetName()).c_str(),
                    clip == existing ? "found in the project" : "offline", record.audioStreams.size(),
                    record.videoStreams.size(), clip->GetContent()->GetLength().ToSeconds());
    }
}

}  // namespace

bool RunWriteDemo() {
    auto project = BE::GetBackend()->CreateProject(u"/tmp/tbs-host-write.sproj", {}, {}, {}, false);
    auto projectImpl = BE::model::ImplOf<BE::model::ProjectImpl>(project);
    if (!projectImpl) return false;
    // Made before the session's files are matched, so that /media/music.wav finds a master clip
    // while the voice-over file finds none.
    auto existing = BE::model::Ref<BE::IMasterClip>(
        BE::model::CreateMediaMasterClip(projectImpl, u"music", projectImpl->AddMedia(u"/media/music.wav"),
                                         TickTime::FromSeconds(30), true, false, 2));

    tbses::MemorySession session;
    BuildSession(session);

    tbs::project::OfflineMediaMap files;
    tbs::project::MasterClipMap clips;
    bool ok = tbs::project::ConvertFileInfo(session.Query(), files) == 0;
    ok = ok && tbs::project::CreateMasterClipMap(files, project, clips) == 0;
    ok = ok && tbs::project::WriteFiles(files, project, clips) == 0;
    // File 2 is the source of the session clip; without its master clip there is nothing to place.
    if (!ok || !clips.count(2)) return false;
    PrintMasterClips(files, clips, existing);

    // The session clip placed on a new sequence through the editor, with its name, gain and effects.
    auto sequence = BE::model::CreateSequence(projectImpl, u"From the session");
    auto track = sequence->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"Audio 1");
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> context(
        new tbs::project::WriteTranslationContext);
    context->BindQuerySession(session.Query());
    context->masterClips = clips;
    // The query side counts by position from 0, so the track made with index 1 is found at 0.
    tbsdk::InterfacePtr<tbses::IQueryAudioTrack> sessionTrack(session.Query()->GetAudioTrack(0));
    tbsdk::InterfacePtr<tbses::IQueryAudioClip> sessionClip(sessionTrack->GetClip(0));
    const int written = tbs::project::WriteAudioClipTrack(sessionClip, context, BE::model::Ref<BE::ISequence>(sequence),
                                                          BE::model::Ref<BE::IAudioTrack>(track));
    // Exactly one item must have been made before front() is used.
    if (track->items.size() != 1) return false;
    const auto& item = track->items.front();
    std::printf("  clip \"%s\" written at %.1f s: %d, gain %.2f\n", UTF16to8(item->childClip->name).c_str(),
                item->start.ToSeconds(), written, item->childClip->clip->gain);
    // Success needs four components: the two built-in ones and two of the session's three effects.
    // A component with fewer than two parameters prints level 0.00.
    for (const auto& component : item->chain->components)
        std::printf("    %s (%s)%s, level %.2f\n", UTF16to8(component->GetDisplayName()).c_str(),
                    component->GetMatchName().ToString().c_str(), component->IsBypassed() ? ", bypassed" : "",
                    component->params.size() > 1 ? component->params[1]->floatValue : 0.0f);
    for (const auto& warning : context->warnings) std::printf("  warning: %s\n", UTF16to8(warning).c_str());
    // The built-in volume and channel volume come first.
    return written == 0 && item->chain->components.size() == 4;
}

}  // namespace host
