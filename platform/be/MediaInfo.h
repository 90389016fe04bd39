#pragma once

#include <cstdint>
#include <vector>

#include "qelcore/Geometry.h"
#include "be/InterfaceIDs.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"

// What an importer knows of a media file: its streams and their formats. The media layer
// makes these objects; the back end's media and master clips are built from them.
namespace BE {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using qelcore::classref::UnknownBase;

/// One stream of a media file. A stream object also answers IVideoStream or IAudioStream
/// for its type, IVideoSource for video, MF::ISource, and AR::IAudioSource for audio.
class IMediaStream : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMediaStream;
    virtual int32_t GetMediaType() const = 0;
    /// One frame (video) or one sample frame (audio).
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    virtual qelmediatypes::TickTime GetDuration() const = 0;
};

class IVideoStream : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIVideoStream;
    virtual qelcore::geom::RectT<int> GetFrameRect() const = 0;
    virtual qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const = 0;
    virtual int32_t GetFieldType() const = 0;
};

class IAudioStream : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioStream;
    virtual qelmediatypes::FrameRate GetAudioFrameRate() const = 0;
    virtual qelmediatypes::AudioChannelLayout GetChannelLayout() const = 0;
};

/// The decoder side of a video stream.
class IVideoSource : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIVideoSource;
    /// The pixel formats the decoder delivers, the preferred one first.
    virtual void GetPixelFormats(std::vector<qelmediatypes::PixelFormat>& formats) const = 0;
    /// May be empty; then the FourCC says what the codec is.
    virtual UTF16String GetCodecDescription() const = 0;
    /// Four characters, the first in the most significant byte; 0 when unknown.
    virtual uint32_t GetFourCC() const = 0;
};

/// An opened media file.
class IMediaInfo : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMediaInfo;
    virtual UTF16String GetPath() const = 0;
    virtual UTF16String GetTitle() const = 0;
    virtual UTF16String GetFormatName() const = 0;
    virtual size_t GetStreamCount(int32_t mediaType) const = 0;
    /// Empty for an index past the end.
    virtual InterfaceRef<UnknownBase> GetStream(int32_t mediaType, size_t index) const = 0;
    /// True while the importer still indexes the file; its streams may change until then.
    virtual bool IsPending() const = 0;
    /// The number of back-end media the file makes (1 for an ordinary file).
    virtual size_t GetMediaCount() const = 0;
};

/// Metadata of an opened media file.
class IMediaMetaData : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMediaMetaData;
    virtual qelmediatypes::TickTime GetEmbeddedTimecodeStart() const = 0;
};

}  // namespace BE
