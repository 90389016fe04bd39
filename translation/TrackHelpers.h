#pragma once

#include <cstdint>

#include "be/Properties.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"
#include "translation/BackendAccess.h"

// The per-track properties the video editor keeps on a back-end track (name, targeted,
// expanded, expanded height), default track names and the copy of a session track onto a
// back-end track, shared by the audio and the video track translation.
namespace tbs::project {

// Readers: the default (0, false, empty) for an empty reference, a track without properties,
// or a property that is absent or holds another type.
int GetTrackExpandedHeight(const InterfaceRef<BE::ITrack>& track);
/// No property holds it: always 0.
int GetTrackCollapsedHeight(const InterfaceRef<BE::ITrack>& track);
bool IsTrackExpanded(const InterfaceRef<BE::ITrack>& track);
bool IsTrackTargeted(const InterfaceRef<BE::ITrack>& track);
/// The name property, else the default name of the track's kind ("Video 3", "Submix 5", "Mix").
UTF16String GetTrackName(const InterfaceRef<BE::ITrack>& track);
/// Channels of the track's layout; 0 for an empty reference.
uint32_t GetAudioTrackChannelCount(const InterfaceRef<BE::IAudioTrack>& track);
/// Session track indices start here.
constexpr uint32_t GetFirstSessionTrackIndex() { return 1; }

/// The expanded heights a track may take; others are not written.
inline constexpr int kMinTrackExpandedHeight = 50;
inline constexpr int kMaxTrackExpandedHeight = 550;

// Writers: nothing for an empty reference or a track without properties. A read-only key is
// not written; BE::OverrideReadOnlyPropertyWarningMessage is broadcast on the store's station
// instead.
/// Nothing for an empty name.
void SetTrackName(const UTF16String& name, const InterfaceRef<BE::ITrack>& track);
void SetTrackTargeted(bool targeted, const InterfaceRef<BE::ITrack>& track);
void SetTrackExpanded(bool expanded, const InterfaceRef<BE::ITrack>& track);
/// Only kMinTrackExpandedHeight..kMaxTrackExpandedHeight.
void SetTrackExpandedHeight(int height, const InterfaceRef<BE::ITrack>& track);

/// Writes an int (flag non-zero: the back end's write flag) unless the key is read-only (then
/// the warning is broadcast). Answers whether the write succeeded.
bool SetIntPropertyUnlessReadOnly(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, int value,
                                  int flag);
/// The store's answer to the write; no read-only test (a general failure for no store).
int32_t SetIntProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, int value, int flag);

/// The session track's name, targeted state, expanded state (not collapsed) and height onto
/// the back-end track, in that order; nothing unless both are present.
void WriteAudioTrackProperties(const tbsdk::InterfacePtr<tbses::IQueryAudioTrack>& sessionTrack,
                               const InterfaceRef<BE::ITrack>& track);
void WriteVideoTrackProperties(const tbsdk::InterfacePtr<tbses::IQueryVideoTrack>& sessionTrack,
                               const InterfaceRef<BE::ITrack>& track);

}  // namespace tbs::project
