#pragma once

#include <cstdint>
#include <vector>

#include "qelcore/ImmutableString.h"
#include "qelcore/Message.h"
#include "qelcore/StringConversion.h"

namespace ML {

/// Station of indexing and audio conforming.
inline const char* const kConformedAudioStation = "ML.Station.ConformedAudio";
/// Station of the importers' SDK events.
inline const char* const kSDKEventStation = "ml.brambletsupport.sdkeventsuite";

class IndexingStarted : public qelcore::messaging::MessageT<IndexingStarted> {
public:
    explicit IndexingStarted(qelcore::UTF16String path) : path(std::move(path)) {}
    qelcore::UTF16String path;
};

class IndexingProgress : public qelcore::messaging::MessageT<IndexingProgress> {
public:
    IndexingProgress(qelcore::UTF16String path, float progress) : path(std::move(path)), progress(progress) {}
    qelcore::UTF16String path;
    float progress;
};

class IndexingFinished : public qelcore::messaging::MessageT<IndexingFinished> {
public:
    explicit IndexingFinished(qelcore::UTF16String path) : path(std::move(path)) {}
    qelcore::UTF16String path;
};

class AudioConformationStarted : public qelcore::messaging::MessageT<AudioConformationStarted> {};
class AudioConformationProgress : public qelcore::messaging::MessageT<AudioConformationProgress> {
public:
    explicit AudioConformationProgress(float progress) : progress(progress) {}
    float progress;
};
class AudioConformationFinished : public qelcore::messaging::MessageT<AudioConformationFinished> {};

namespace SDKErrors {
/// Flag of events that report an error.
inline constexpr uint32_t kSDKEventFlag_Error = 0x400;

/// An event an importer reported: flags and texts (the first names the source, the second is
/// the message).
class SDKEventReceived : public qelcore::messaging::MessageT<SDKEventReceived> {
public:
    SDKEventReceived(uint32_t flags, std::vector<qelcore::UTF16String> texts) : flags(flags), texts(std::move(texts)) {}
    uint32_t flags;
    std::vector<qelcore::UTF16String> texts;
};
}  // namespace SDKErrors

}  // namespace ML
