/*
 * Reads a sample sequence into an in-memory session and prints the session as text. After the
 * read, printing descends from the session to its files and tracks, from each track to its sends,
 * effects and clips, and from a clip to its fades, volume keys and effects. Small helpers turn
 * strings, lanes and fades into text and accept null, so optional parts need no checks at the
 * place of printing. The marker data and warnings come from the read context, not from the
 * session.
 */
#include "SequenceDemo.h"

#include <cstdio>
#include <string>

#include <tbs/project/SequenceRead.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "MarkerDemo.h"
#include "qelcore/StringConversion.h"
#include "support/SampleProject.h"
#include "tbses/MemorySession.h"

namespace host {
namespace {

using qelcore::string::UTF16to8;

// Used for turning frame positions into seconds. The session's own rate is printed but not used
// for this, so the printed times hold for a session at 48000 Hz.
constexpr double kSampleRate = 48000.0;

// Null objects and null data both become an empty string. The length comes from the object, so the
// characters need no terminator.
std::string Text(tbses::IQueryString* raw) {
    tbsdk::InterfacePtr<tbses::IQueryString> text(raw);
    if (!text || !text->GetData()) return "";
    return UTF16to8(std::u16string_view(text->GetData(), text->GetLength()));
}

double Seconds(int64_t frames) { return double(frames) / kSampleRate; }

// Kinds outside the three known values are still printed, as "other".
const char* KindName(uint32_t kind) {
    switch (kind) {
        case 1:
            return "track";
        case 2:
            return "submix";
        case 3:
            return "master";
        default:
            return "other";
    }
}

/// A lane's keys as "value@seconds" (h: hold).
std::string LaneText(tbses::IQueryLane* raw) {
    // No lane and a lane without keys give the same empty text, which the caller uses to leave out
    // the automation line.
    tbsdk::InterfacePtr<tbses::IQueryLane> lane(raw);
    if (!lane || lane->GetKeyCount() == 0) return "";
    std::string text;
    for (uint32_t i = 0; i < lane->GetKeyCount(); ++i) {
        float value = 0;
        int64_t frame = 0;
        bool hold = false, second = false;
        lane->GetKey(i, value, frame, hold, second);
        char key[64];
        std::snprintf(key, sizeof key, "%s%.3f@%.2fs%s", i ? " " : "", value, Seconds(frame),
                      hold ? "h" : "");
        text += key;
    }
    return text;
}

std::string FadeText(tbses::IQueryFade* raw) {
    tbsdk::InterfacePtr<tbses::IQueryFade> fade(raw);
    if (!fade) return "none";
    char text[80];
    // Start and end are both shown in seconds, so a fade over frames 0 to 24000 reads
    // "0.00-0.50s".
    std::snprintf(text, sizeof text, "%.2f-%.2fs%s", Seconds(fade->GetStart()), Seconds(fade->GetEnd()),
                  fade->IsConstantPower() ? " constant power" : "");
    return text;
}

// Used for both clips and tracks; the indent sets a clip's effects deeper than a track's.
void PrintRack(tbses::IQueryEffectsRack* raw, const char* indent) {
    tbsdk::InterfacePtr<tbses::IQueryEffectsRack> rack(raw);
    // The rack is tested in the loop condition, so a missing rack prints nothing. Inside, a
    // missing effect leads to a null component, and the entry is skipped.
    for (uint32_t i = 0; rack && i < rack->GetEffectCount(); ++i) {
        tbsdk::InterfacePtr<tbses::IQueryRackEffect> effect(rack->GetEffect(i));
        tbsdk::InterfacePtr<tbses::IQueryAudioComponent> component(effect ? effect->GetComponent() : nullptr);
        if (component)
            std::printf("  sequence     %seffect \"%s\"%s%s\n", indent,
                        Text(component->GetDisplayName()).c_str(), rack->IsPreFader() ? " pre-fader" : "",
                        effect->IsBypassed() ? " (bypassed)" : "");
    }
}

void PrintClip(const tbses::IQueryAudioClip& clip) {
    // Speed is the inverse of the stretch ratio: a ratio of 2 makes the clip twice as long and
    // prints as speed 0.50. A clip without stretch data prints 1.00.
    tbsdk::InterfacePtr<tbses::IQueryStretch> stretch(clip.GetStretch());
    std::printf("  sequence     clip \"%s\" at %.2f s for %.2f s, file %u, speed %.2f\n",
                Text(clip.GetName()).c_str(), Seconds(clip.GetStart()), Seconds(clip.GetDuration()),
                clip.GetFileIndex(), stretch ? 1.0 / stretch->GetRatio() : 1.0);
    std::printf("  sequence       fade in %s, fade out %s\n", FadeText(clip.GetFadeIn()).c_str(),
                FadeText(clip.GetFadeOut()).c_str());
    // Parameter 0 of the clip's volume component is its level. The line appears only when the lane
    // has keys; a constant level is not printed.
    if (tbsdk::InterfacePtr<tbses::IQueryAudioComponent> volume(clip.GetVolume()); volume)
        if (const auto keys = LaneText(volume->GetParameterLane(0)); !keys.empty())
            std::printf("  sequence       volume automation %s\n", keys.c_str());
    PrintRack(clip.GetEffectsRack(), "  ");
}

void PrintTrack(const tbses::IQueryAudioTrack& track) {
    std::printf("  sequence   %s %u \"%s\": %u channels, output to %u\n", KindName(track.GetKind()),
                track.GetId(), Text(track.GetName()).c_str(), track.GetChannelCount(),
                track.GetOutputTargetId());
    // A missing send is passed over, and the others are still printed.
    for (uint32_t s = 0; s < track.GetSendCount(); ++s) {
        tbsdk::InterfacePtr<tbses::IQuerySend> send(track.GetSend(s));
        if (!send) continue;
        float level = 0;
        tbsdk::InterfacePtr<tbses::IQuerySendParameters> parameters(send->GetParameters());
        // The level is parameter 1 of the send's parameters and is optional: when it cannot be
        // read, the send is printed without it instead of with the initial 0.
        const bool hasLevel = parameters && parameters->GetParameter(1, level);
        std::printf("  sequence     send to %u%s%s\n", send->GetTarget(),
                    send->IsPreFader() ? " pre-fader" : "",
                    hasLevel ? (", level " + std::to_string(level)).c_str() : "");
    }
    PrintRack(track.GetEffectsRack(), "");
    for (uint32_t c = 0; c < track.GetClipCount(); ++c)
        if (tbsdk::InterfacePtr<tbses::IQueryAudioClip> clip(track.GetClip(c)); clip) PrintClip(*clip);
}

void PrintSession(tbses::IQuerySession& session) {
    // The start values of 0 are what gets printed if one of the calls below leaves its output
    // untouched, as their results are not looked at.
    int64_t start = 0, length = 0, now = 0, zero = 0;
    session.GetSelection(start, length);
    session.GetCurrentTime(now);
    session.GetZeroPoint(zero);
    std::printf(
        "  sequence   %u Hz, %.2f s, %u bits; selection %.2f s for %.2f s, edit line %.2f s, zero %.2f s\n",
        session.GetSampleRate(), Seconds(session.GetDuration()), session.GetBitDepth(), Seconds(start),
        Seconds(length), Seconds(now), Seconds(zero));
    for (uint32_t f = 0; f < session.GetFileCount(); ++f)
        if (tbsdk::InterfacePtr<tbses::IQueryFile> file(session.GetFile(f)); file)
            std::printf("  sequence   file %u %s\n", file->GetId(), Text(file->GetPath()).c_str());
    for (uint32_t t = 0; t < session.GetAudioTrackCount(); ++t)
        if (tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(session.GetAudioTrack(t)); track)
            PrintTrack(*track);
    // Only the first video track is shown. The pointer is tested in the loop condition, so a
    // session without one prints no video lines.
    tbsdk::InterfacePtr<tbses::IQueryVideoTrack> video(session.GetVideoTrack(0));
    for (uint32_t c = 0; video && c < video->GetClipCount(); ++c)
        if (tbsdk::InterfacePtr<tbses::IQueryVideoClip> clip(video->GetClip(c)); clip)
            std::printf("  sequence   video clip \"%s\" for %.2f s, file %u%s\n",
                        Text(clip->GetName()).c_str(), Seconds(clip->GetDuration()), clip->GetFileIndex(),
                        clip->IsWholeSequence() ? ", the whole sequence" : "");
}

}  // namespace

bool RunSequenceDemo() {
    tbs::testsupport::SampleProject sample;
    tbses::MemorySession session;  // outlives the context, which holds a use of it
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    // The context gets the project and sequence before the read, and afterwards holds the metadata
    // and warnings printed below.
    context->project = sample.Project();
    context->sequence = sample.Sequence();
    auto edit = session.Edit();
    const int answer = tbs::project::ReadSequence(sample.Sequence(), context, edit);
    std::printf("  sequence   \"Sample\" read into the session (answer %d)\n", answer);

    // Taken after the read, so that the printout shows the finished session.
    auto query = session.Query();
    PrintSession(*query);
    PrintMarkerPacket(UTF16to8(context->sessionMetadata));
    for (const auto& warning : context->warnings)
        std::printf("  sequence   warning %s\n", UTF16to8(warning).c_str());
    // Warnings are printed but do not count as failure; only the read's own answer decides.
    return answer == 0;
}

}  // namespace host
