/*
 * Reads and writes the properties kept on a back-end track and copies a session track's state into
 * them. Readers fetch the track's property store and fall back to a default when it holds no
 * usable value; writers go through checked writes that leave read-only keys alone. The audio and
 * video entry points share one template, which uses the public setters and so obeys their limits.
 */
#include "translation/TrackHelpers.h"

#include <string>

#include "be/Messages.h"
#include "frame/StaticConstants.h"
#include "qelcore/Localizer.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

// The text after the equals sign is the English wording, and @0 takes the track number that
// GetTrackName passes.
constexpr const char* kVideoTrackNameKey = "$$$/SessionPlugIns/KdprojNative/Video=Video @0";
constexpr const char* kAudioTrackNameKey = "$$$/SessionPlugIns/KdprojNative/Audio=Audio @0";
constexpr const char* kSubmixTrackNameKey = "$$$/SessionPlugIns/KdprojNative/Submix=Submix @0";
// Has no @0, so the number GetTrackName passes for it does not appear: every mix track gets the
// same default name.
constexpr const char* kMixTrackNameKey =
    "$$$/SessionPlugIns/KdprojNative/Mix=Mix#{comment}Open a sequence from a Keldran Pro project in Tembrel";

// The empty test comes first so that no query is made on an empty track.
InterfaceRef<BE::IProperties> PropertiesOf(const InterfaceRef<BE::ITrack>& track) {
    return track.IsEmpty() ? InterfaceRef<BE::IProperties>() : Query<BE::IProperties>(track);
}

int ReadInt(const InterfaceRef<BE::ITrack>& track, const PropertyKey& key, int fallback) {
    auto properties = PropertiesOf(track);
    // Starts as the fallback, so a read that leaves it untouched still answers the default.
    int value = fallback;
    // A value of another type (a damaged or foreign project) reads as absent.
    if (!ReadOfOwnType([&] { return GetIntProperty(properties, key, value); })) return fallback;
    return value;
}

/// True when the key may be written; otherwise the warning goes out.
bool WritableOrWarn(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key) {
    if (!properties->IsReadOnly(key)) return true;
    qelcore::messaging::AsyncBroadcastMessage(properties->GetStation(), BE::OverrideReadOnlyPropertyWarningMessage());
    return false;
}

// Flags are stored as the integers 1 and 0, and the readers accept exactly 1 as true. Any other
// stored number reads as false.
void WriteFlag(const InterfaceRef<BE::ITrack>& track, const PropertyKey& key, bool on, uint32_t writeFlag) {
    if (!track.IsEmpty()) WriteCheckedProperty(track, key, BE::SerializeableValue<int32_t>(on ? 1 : 0), writeFlag);
}

// Works for both session track types because they offer the same getters. Each setter applies its
// own rule, so an empty name or an out-of-range height is skipped while the rest is still written.
template <typename SessionTrack>
void WriteTrackProperties(const tbsdk::InterfacePtr<SessionTrack>& sessionTrack, const InterfaceRef<BE::ITrack>& track) {
    if (!sessionTrack || track.IsEmpty()) return;
    SetTrackName(ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(sessionTrack->GetName())), track);
    SetTrackTargeted(sessionTrack->IsTargeted(), track);
    // The session records collapsed and the back-end track records expanded, hence the negation.
    SetTrackExpanded(!sessionTrack->IsCollapsed(), track);
    SetTrackExpandedHeight(sessionTrack->GetHeight(), track);
}

}  // namespace

// The fallback 0 lies below kMinTrackExpandedHeight, so it cannot be confused with a height
// written by SetTrackExpandedHeight.
int GetTrackExpandedHeight(const InterfaceRef<BE::ITrack>& track) { return ReadInt(track, tbs::constants::kTrackExpandedHeight, 0); }

int GetTrackCollapsedHeight(const InterfaceRef<BE::ITrack>&) { return 0; }

bool IsTrackExpanded(const InterfaceRef<BE::ITrack>& track) { return ReadInt(track, tbs::constants::kTrackExpanded, 0) == 1; }

bool IsTrackTargeted(const InterfaceRef<BE::ITrack>& track) { return ReadInt(track, tbs::constants::kTrackTargeted, 0) == 1; }

UTF16String GetTrackName(const InterfaceRef<BE::ITrack>& track) {
    if (track.IsEmpty()) return {};
    UTF16String name;
    auto properties = PropertiesOf(track);
    // Cleared after a failed read so that nothing left in the string is taken for a stored name;
    // the default name is used instead.
    if (!ReadOfOwnType([&] { return GetStringProperty(properties, tbs::constants::kTrackName, name); })) name.clear();
    if (!name.empty()) return name;

    // Indices start at 0 and names at 1, so index 2 gives "Video 3". The index is widened before 1
    // is added.
    const UTF16String number = qelcore::string::AsciiToUTF16(std::to_string(static_cast<unsigned long long>(track->GetIndex()) + 1));
    switch (track->GetMediaType()) {
        case BE::kMediaType_Video:
            return qelcore::config::LocalizeAndReplace(kVideoTrackNameKey, number);
        case BE::kMediaType_Audio: {
            auto audio = Query<BE::IAudioTrack>(track);
            if (audio.IsEmpty()) return {};
            // Only kinds 1, 2 and 3 have a default name. Another kind gives an empty string, so
            // callers must be ready for one.
            switch (audio->GetTrackKind()) {
                case 1: return qelcore::config::LocalizeAndReplace(kAudioTrackNameKey, number);
                case 2: return qelcore::config::LocalizeAndReplace(kSubmixTrackNameKey, number);
                case 3: return qelcore::config::LocalizeAndReplace(kMixTrackNameKey, number);
                default: return {};
            }
        }
        default:
            return {};
    }
}

uint32_t GetAudioTrackChannelCount(const InterfaceRef<BE::IAudioTrack>& track) {
    if (track.IsEmpty()) return 0;
    return static_cast<uint32_t>(track->GetChannelLayout().size());
}

void SetTrackName(const UTF16String& name, const InterfaceRef<BE::ITrack>& track) {
    // An empty name does not erase a stored one. A track that never had a name keeps showing its
    // default.
    if (name.empty() || track.IsEmpty()) return;
    WriteCheckedProperty(track, tbs::constants::kTrackName, name);
}

void SetTrackTargeted(bool targeted, const InterfaceRef<BE::ITrack>& track) { WriteFlag(track, tbs::constants::kTrackTargeted, targeted, 1); }

void SetTrackExpanded(bool expanded, const InterfaceRef<BE::ITrack>& track) { WriteFlag(track, tbs::constants::kTrackExpanded, expanded, 2); }

void SetTrackExpandedHeight(int height, const InterfaceRef<BE::ITrack>& track) {
    // Both limits are included: 50 and 550 are written, while 49 and 551 are dropped rather than
    // clamped, and the stored height stays.
    if (height < kMinTrackExpandedHeight || height > kMaxTrackExpandedHeight) return;
    auto properties = PropertiesOf(track);
    if (properties.IsEmpty()) return;
    SetIntPropertyUnlessReadOnly(properties, tbs::constants::kTrackExpandedHeight, height, 2);
}

bool SetIntPropertyUnlessReadOnly(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, int value, int flag) {
    // The empty test must come first, since WritableOrWarn uses the store without testing it.
    if (properties.IsEmpty() || !WritableOrWarn(properties, key)) return false;
    return SetIntProperty(properties, key, value, flag) >= 0;
}

// The bare write: callers that must respect read-only keys use SetIntPropertyUnlessReadOnly, which
// ends here.
int32_t SetIntProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, int value, int flag) {
    if (properties.IsEmpty()) return qelcore::codes::kGeneralFailure;
    return properties->Write(key, BE::SerializeableValue<int32_t>(value), static_cast<uint32_t>(flag));
}

// This and the video version are plain functions, so the template can stay private to this source
// file.
void WriteAudioTrackProperties(const tbsdk::InterfacePtr<tbses::IQueryAudioTrack>& sessionTrack,
                               const InterfaceRef<BE::ITrack>& track) {
    WriteTrackProperties(sessionTrack, track);
}

void WriteVideoTrackProperties(const tbsdk::InterfacePtr<tbses::IQueryVideoTrack>& sessionTrack,
                               const InterfaceRef<BE::ITrack>& track) {
    WriteTrackProperties(sessionTrack, track);
}

}  // namespace tbs::project
