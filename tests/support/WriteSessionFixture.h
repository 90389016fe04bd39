#pragma once

#include <cstdint>
#include <string>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "qelcore/ClassRegistry.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"

// What the write-side suites share: a 48 kHz session, media master clips by session file
// id, a write context holding them, and a new stereo sequence made by the sequence builder.
namespace tbs::testsupport {

/// A session audio clip in session frames.
struct SessionClipFields {
    uint32_t file = 1;
    int64_t start = 0;
    int64_t length = 0;
    int64_t offset = 0;
    int32_t stacking = 0;
    /// Fade lengths in frames (0: none) and the partner clip of a crossfade (-1: none).
    int64_t fadeIn = 0;
    int64_t fadeOut = 0;
    int32_t fadeInPartner = -1;
    int32_t fadeOutPartner = -1;
    const char16_t* name = nullptr;
};

/// Adds the clip to session track `track` (1-based) as item `item`.
inline void AddSessionClip(tbses::MemorySession& session, uint32_t track, uint32_t item,
                           const SessionClipFields& fields) {
    tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(session.Track(track).NewClip(item));
    clip->SetFileIndex(fields.file);
    clip->SetStart(fields.start);
    clip->SetDuration(fields.length);
    clip->SetSourceOffset(fields.offset);
    clip->SetStackingOrder(fields.stacking);
    if (fields.name) clip->SetName(fields.name);
    // Every clip the read side makes has its volume: gain 1 (parameter 1).
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 1.0f);
    if (fields.fadeIn > 0) {
        tbsdk::InterfacePtr<tbses::IEditFade> fade(clip->GetFadeIn());
        fade->SetStart(0);
        fade->SetEnd(fields.fadeIn);
    }
    if (fields.fadeOut > 0) {
        tbsdk::InterfacePtr<tbses::IEditFade> fade(clip->GetFadeOut());
        fade->SetStart(fields.length - fields.fadeOut);
        fade->SetEnd(fields.length);
    }
    if (fields.fadeInPartner >= 0) clip->SetFadeInPartner(uint32_t(fields.fadeInPartner));
    if (fields.fadeOutPartner >= 0) clip->SetFadeOutPartner(uint32_t(fields.fadeOutPartner));
}

/// A session track of a kind (1 audio, 2 bus, 3 master) and channel count.
inline tbses::MemoryTrack& AddSessionTrack(tbses::MemorySession& session, uint32_t index, uint32_t kind,
                                           uint32_t channels, const char16_t* name = nullptr) {
    auto& track = session.Track(index);
    track.SetType(kind);
    track.SetChannelCount(channels);
    if (name) track.SetName(name);
    return track;
}

class WriteFixture {
public:
    static constexpr uint32_t kRate = 48000;

    WriteFixture() {
        session.SetSampleRate(kRate);
        session.SetChannelCodes({100, 101});  // stereo, as the read side's master setting leaves it
        context->BindQuerySession(session.Query());
        context->sourceFactory =
            qelcore::classref::CreateInstance<BE::ISourceFactory>(BE::ids::kSourceFactoryClassID);
    }

    /// A 10-second media file as session file `id`, its master clip in the context.
    BE::InterfaceRef<BE::IMasterClip> File(uint32_t id, uint32_t channels = 2) {
        auto clip = project.MediaClip(u"F" + qelcore::string::UTF8to16(std::to_string(id)), 10.0, channels);
        context->masterClips[id] = clip;
        return clip;
    }

    /// A new detached sequence with a stereo audio group (and its master) and a video group.
    BE::InterfaceRef<BE::ISequence> NewSequence() {
        BE::SequenceFactory::SequenceBuilder builder(u"New", false);
        builder.CreateVideoTrackGroup(qelmediatypes::FrameRate(qelmediatypes::TickTime::kTicksPerSecond / 25),
                                      {0, 0, 720, 576}, qelmediatypes::kPixelAspectRatio_Square, 0, {},
                                      MF::WorkingSpace::OR709, {});
        builder.CreateAudioTrackGroup(qelmediatypes::FrameRate(context->ticksPerFrame), 1, 2,
                                      context->sourceFactory);
        sequence = builder.Build();
        context->sequence = sequence;
        return sequence;
    }
    std::shared_ptr<BE::model::SequenceImpl> SequenceImpl() const {
        return BE::model::ImplOf<BE::model::SequenceImpl>(sequence);
    }
    std::shared_ptr<BE::model::TrackGroupImpl> AudioGroup() const {
        return SequenceImpl()->FindGroup(BE::kMediaType_Audio);
    }

    ProjectBuilder project;
    tbses::MemorySession session;
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> context{
        new tbs::project::WriteTranslationContext};
    BE::InterfaceRef<BE::ISequence> sequence;
};

}  // namespace tbs::testsupport
