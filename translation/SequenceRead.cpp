/*
 * Fills an edit session from a back-end sequence: sample rate and length first, then audio and
 * video tracks, then pan law, metadata, points, markers and time display. The context carries
 * shared state, so its frame duration and session binding are set before any track reader runs.
 * Session positions count audio frames, whose duration comes from the sequence's audio rate. A
 * track failure ends the read at once with its result, while optional properties, XMP errors in
 * the markers and an unusable time display do not fail it.
 */
#include <tbs/project/SequenceRead.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <tbs/project/ClipMediaInfo.h>
#include <tbs/project/MarkerTranslation.h>

#include "frame/ScopedProgressPhase.h"
#include "frame/StaticConstants.h"
#include "frame/TraceSite.h"
#include "qelmediatypes/MediaTypes.h"
#include "translation/AudioTrackRead.h"
#include "translation/BackendAccess.h"
#include "translation/Markers.h"
#include "translation/VideoTrackRead.h"
#include "xmp/XMPError.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

constexpr const char* kTimeDisplayTraceCategory = "ProjectTranslationResult ReadTimeDisplayFormat";
// Stands for "no format found". It is outside the types listed in CodesOfTimeDisplay, and
// ReadTimeDisplayFormat tests for it before any lookup.
constexpr int32_t kInvalidTimeDisplay = 999;
/// The length of a sequence that tells none.
constexpr TickTime kDefaultSequenceLength{30 * TickTime::kTicksPerSecond};

/// A frame duration of 0 or less counts as unset.
bool IsSetDuration(TickTime duration) { return !duration.IsUnset() && duration.GetTicks() > 0; }

/// A time property, when it was read and is not the not-read mark. A property of another type
/// counts as absent.
bool ReadTimePoint(const InterfaceRef<BE::ISequence>& sequence, const PropertyKey& key, TickTime& time) {
    // The value starts at the not-read mark, so a getter that reports success without writing
    // still counts as absent. On false, the caller's time is untouched.
    const auto properties = Query<BE::IProperties>(sequence);
    TickTime value(TickTime::kNotReadTicks);
    if (!ReadOfOwnType([&] { return GetTickTimeProperty(properties, key, value); })) return false;
    if (value.GetTicks() == TickTime::kNotReadTicks) return false;
    time = value;
    return true;
}

// Codes outside the listed ones give 32 bits, so an unknown format does not fail the read.
uint32_t BitsOfSampleFormat(int32_t code) {
    switch (code) {
        case 1:
        case 2:
            return 8;
        case 3:
        case 11:
            return 16;
        case 4:
        case 12:
            return 24;
        default:
            return 32;
    }
}

int ReadAudioTrackGroup(const InterfaceRef<BE::IAudioTrackGroup>& group, ReadTranslationContextPtr& context,
                        tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (group.IsEmpty() || !session || !context) return 2;
    session->SetBitDepth(BitsOfSampleFormat(group->GetSampleFormat()));
    ScopedProgressPhase phase(context->progress, 2, 2);
    const auto trackGroup = Query<BE::ITrackGroup>(group);
    // Media is collected only when there are tracks to play it.
    if (!trackGroup.IsEmpty() && trackGroup.CheckedGet()->GetTrackCount() > 0) {
        // Every clip's media gets its session file (or its render) before any track is read.
        if (const int result = CollectClipMediaInfo(trackGroup, context); result != 0) return result;
        // CollectClipMediaInfo must have run first, as this copies the context's paths to the
        // session files at the matching indices. An index for which the session returns no file is
        // skipped.
        for (const auto& [path, index] : context->mediaFileIndices) {
            tbsdk::InterfacePtr<tbses::IEditFile> file(session->GetFile(index));
            if (file) file->SetPath(path.c_str());
        }
    }
    // Also for a group without tracks: its submixes and master are still made.
    return ReadAudioTracks(group, session, context);
}

// The frame alignment picks which property holds the format: 0 the video one, 1 the audio one. A
// missing alignment, or one of another type, counts as 0. Any other alignment, such as 2, leaves
// the invalid mark, as does a chosen property that cannot be read.
qelmediatypes::TimeDisplay ReadSequenceTimeDisplay(InterfaceRef<BE::ISequence> sequence) {
    int32_t type = kInvalidTimeDisplay;
    const auto properties = Query<BE::IProperties>(sequence);
    if (!properties.IsEmpty()) {
        unsigned int alignment = 0;
        if (!ReadOfOwnType(
                [&] { return GetUIntProperty(properties, constants::kFrameAlignment, alignment); }))
            alignment = 0;
        if (alignment == 0 || alignment == 1) {
            const auto& key =
                alignment == 0 ? constants::kVideoTimeDisplayFormat : constants::kAudioTimeDisplayFormat;
            // Starting at the invalid mark keeps a read that writes nothing from passing as format
            // 0.
            unsigned int value = kInvalidTimeDisplay;
            if (ReadOfOwnType([&] { return GetUIntProperty(properties, key, value); }))
                type = static_cast<int32_t>(value);
        }
    }
    return qelmediatypes::TimeDisplay(type);
}

// The arguments for the session's time display call. `listed` is not passed on; it separates a
// type that maps to format 0 from one the table does not know.
struct DisplayCodes {
    int32_t format = 0;
    bool flagA = false;
    bool flagB = false;
    bool listed = true;
};

// Rows with three values leave `listed` at its default of true, and only the last row clears it.
// For example, 201 and an unknown type both give format 0, but only the unknown one makes the
// caller return 1.
DisplayCodes CodesOfTimeDisplay(int32_t type) {
    switch (type) {
        case 100:
        case 101:
        case 104:
        case 105:
        case 108:
        case 109:
        case 113:
            return {2, false, false};
        case 102:
            return {4, true, true};
        case 103:
            return {3, true, false};
        case 106:
            return {13, true, true};
        case 107:
            return {12, true, false};
        case 110:
            return {14, true, false};
        case 111:
        case 112:
        case 201:
            return {0, false, false};
        case 200:
            return {1, false, false};
        default:
            return {0, false, false, false};
    }
}

int ReadTimeDisplayFormat(const InterfaceRef<BE::ISequence>& sequence,
                          tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (!session || sequence.IsEmpty()) return 1;
    const auto display = ReadSequenceTimeDisplay(sequence);
    // Despite the name, this is the duration of one frame, hence the division of ticks per second
    // by it below.
    const auto rate = sequence->GetVideoFrameRate();
    auto displayRate = rate;
    if (display.value != kInvalidTimeDisplay)
        displayRate = qelmediatypes::GetFrameRateForTimeDisplay(display, rate);
    // Rounding up gives the whole number of frames a fractional rate is counted in: 29.97 becomes
    // 30. An unset duration gives 0 instead of a division by zero.
    const uint32_t framesPerSecond =
        IsSetDuration(rate)
            ? static_cast<uint32_t>(std::ceil(double(TickTime::kTicksPerSecond) / double(rate.GetTicks())))
            : 0;
    // Plain format 0 stays in force when the display is invalid or belongs to another rate. Of
    // those two cases, only the invalid one returns 1.
    DisplayCodes codes{0, false, false, true};
    int result = 0;
    if (display.value == kInvalidTimeDisplay) {
        std::ostringstream text;
        text << "Invalid TimeDisplay specified: " << display;
        TBS_TRACE(5, kTimeDisplayTraceCategory, text.str());
        result = 1;
    } else if (displayRate != rate) {
        // The display counts in a rate the sequence does not run at: the session's plain format.
    } else {
        codes = CodesOfTimeDisplay(display.value);
        if (!codes.listed) result = 1;
    }
    // Reached on every path past the first check, so the session gets a display format even when
    // the result is 1.
    session->SetTimeDisplayFormat(codes.format, framesPerSecond, codes.flagA, codes.flagB, 0);
    return result;
}

/// Selection from the in and out points, then the edit line; frames within the sequence.
void ReadSequencePoints(const InterfaceRef<BE::ISequence>& sequence, TickTime frameDuration,
                        int64_t sequenceFrames, tbses::IEditSession& session) {
    TickTime inPoint, outPoint, editLine;
    const bool hasIn = ReadTimePoint(sequence, constants::kInPoint, inPoint);
    const bool hasOut = ReadTimePoint(sequence, constants::kOutPoint, outPoint);
    bool selectionSet = false;
    // Either point alone makes a selection, the missing one being replaced by the sequence's start
    // or end. With only an in point at frame 50 of 200, the selection starts at 50 and is 150
    // long.
    if (hasIn || hasOut) {
        const int64_t start = hasIn ? inPoint.ToFrame64(frameDuration) : 0;
        const int64_t end = hasOut ? outPoint.ToFrame64(frameDuration) : sequenceFrames;
        // An out point before the in point selects nothing rather than a negative stretch.
        session.SetSelection(start, std::max<int64_t>(end - start, 0));
        selectionSet = true;
    }
    if (ReadTimePoint(sequence, constants::kEditLine, editLine)) {
        // An edit line beyond either end is pulled back to the nearest end: frame 250 of 200
        // becomes 200.
        const int64_t frame = std::clamp<int64_t>(editLine.ToFrame64(frameDuration), 0, sequenceFrames);
        // The selection must be set before this. When there is one, only the current time moves,
        // so the in and out points survive; otherwise an empty selection marks the edit line.
        if (selectionSet)
            session.SetCurrentTime(frame);
        else
            session.SetSelection(frame, 0);
    }
}

void ReadMarkers(const InterfaceRef<BE::ISequence>& sequence, ReadTranslationContextPtr& context,
                 tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    const auto owner = Query<BE::IMarkerOwner>(sequence);
    if (owner.IsEmpty()) return;
    // Only XMP errors are absorbed here; other exceptions go on to the caller. The context is used
    // without a check, which relies on ReadSequence having tested it.
    try {
        ReadSequenceMarkers(owner, context, session);
    } catch (const XMP_Error& error) {
        // The markers are lost, not the read: the rest of the sequence is in the session.
        TBS_TRACE(5, "ProjectTranslationResult ReadSequenceMarkers",
                  std::string("Markers not read: ") + (error.GetErrMsg() ? error.GetErrMsg() : ""));
        context->AddWarning(MarkersNotCarriedWarning());
    }
}

}  // namespace

// Returns 2 when an argument is missing, a track reader's nonzero result when one fails, else 0.
// After a track failure the session keeps what was already set, such as its sample rate and
// duration.
int ReadSequence(const InterfaceRef<BE::ISequence>& sequence, ReadTranslationContextPtr& context,
                 tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (sequence.IsEmpty() || !session || !context) return 2;

    const TickTime frameDuration = sequence->GetAudioFrameRate();
    const bool rateSet = IsSetDuration(frameDuration);
    // Without a usable rate the largest integer is stored, so ticksPerFrame is positive here in
    // every case.
    context->ticksPerFrame = rateSet ? frameDuration.GetTicks() : std::numeric_limits<int64_t>::max();
    context->BindEditSession(session);
    // Ticks per second divided by ticks per audio frame, with any fraction cut off; a frame
    // lasting 1/48000 second gives 48000. An unset rate gives 0.
    session->SetSampleRate(
        rateSet ? static_cast<int64_t>(double(TickTime::kTicksPerSecond) / double(frameDuration.GetTicks()))
                : 0);

    TickTime length = sequence->GetDuration();
    // An unset, zero or negative length and the not-read mark all fall back to 30 seconds, which
    // is 1,440,000 frames at 48000 per second.
    if (length.IsUnset() || length.GetTicks() <= 0 || length.GetTicks() == TickTime::kNotReadTicks)
        length = kDefaultSequenceLength;
    const int64_t sequenceFrames = length.ToFrame64(frameDuration);
    session->SetDuration(sequenceFrames);

    // A sequence without an audio group is accepted and goes straight on to the video tracks.
    if (const auto group = Query<BE::IAudioTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Audio));
        !group.IsEmpty())
        if (const int result = ReadAudioTrackGroup(group, context, session); result != 0) return result;
    if (const int result = ReadVideoTracks(sequence, context, session); result != 0) return result;

    // The same law is set for every sequence; nothing is read from the back end for it.
    session->SetPanLaw(true, -3.0);

    UTF16String metadata;
    if (ReadOfOwnType([&] {
            return GetStringProperty(Query<BE::IProperties>(sequence), constants::kSeqMetadata, metadata);
        })) {
        session->SetMetadata(metadata.c_str());
        // The context keeps a copy of the text given to the session, and neither is set when the
        // property cannot be read.
        context->sessionMetadata = metadata;
    }
    // An absent zero point leaves the session's own value in place rather than setting it to 0.
    if (TickTime zero; ReadTimePoint(sequence, constants::kZeroPoint, zero))
        session->SetZeroPoint(zero.ToFrame64(frameDuration));
    ReadSequencePoints(sequence, frameDuration, sequenceFrames, *session);
    ReadMarkers(sequence, context, session);
    // The result is dropped on purpose of the flow here: a display format that cannot be mapped
    // does not turn a finished read into a failure.
    ReadTimeDisplayFormat(sequence, session);
    return 0;
}

}  // namespace tbs::project
