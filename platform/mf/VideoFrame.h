#pragma once

#include <array>
#include <cstdint>

#include "qelcore/Geometry.h"
#include "qelcore/GuidLiteral.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"

namespace MF {

/// A 16-byte property of a frame that consumers copy without interpreting.
using OpaqueFrameProperty = std::array<uint8_t, 16>;

/// A frame of the framework's renderers. Pixel memory is reached through the VF access
/// interfaces that the frame object answers.
class IVideoFrame {
public:
    // Invented for the stand-in: the framework's id of this interface is not known.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4401}");

    virtual qelcore::geom::RectT<int> GetBounds() const = 0;
    virtual qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const = 0;
    virtual qelmediatypes::PixelFormat GetPixelFormat() const = 0;
    virtual qelmediatypes::FieldType GetFieldType() const = 0;
    virtual void SetFieldType(qelmediatypes::FieldType type) = 0;
    virtual OpaqueFrameProperty GetFirstOpaqueProperty() const = 0;
    virtual OpaqueFrameProperty GetSecondOpaqueProperty() const = 0;

protected:
    ~IVideoFrame() = default;
};

}  // namespace MF
