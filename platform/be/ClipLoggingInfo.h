#pragma once

#include <cstdint>

#include "be/InterfaceIDs.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"

namespace BE {

/// The class of clip logging infos (ours), created through the class registry.
inline constexpr auto kClipLoggingInfoClassID = ids::kClipLoggingInfoClassID;

/// What a master clip is logged as: its name, a description, the kinds of media it holds and
/// the time base its times are shown in.
class IClipLoggingInfo : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIClipLoggingInfo;
    /// Media kinds: 1 audio, 2 video, 3 both; 0 none.
    enum MediaKind : int32_t {
        kMediaKind_None = 0,
        kMediaKind_Audio = 1,
        kMediaKind_Video = 2,
        kMediaKind_AudioVideo = 3
    };

    virtual qelcore::UTF16String GetClipName() const = 0;
    virtual void SetClipName(const qelcore::UTF16String& name) = 0;
    virtual qelcore::UTF16String GetDescription() const = 0;
    virtual void SetDescription(const qelcore::UTF16String& text) = 0;
    virtual int32_t GetMediaKind() const = 0;
    virtual void SetMediaKind(int32_t kind) = 0;
    virtual qelmediatypes::FrameRate GetTimeBase() const = 0;
    virtual void SetTimeBase(qelmediatypes::FrameRate rate) = 0;
};

}  // namespace BE
