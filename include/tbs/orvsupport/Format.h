#pragma once

#include <cstdint>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include <tbs/Export.h>
#include <tbs/orvsupport/Preset.h>

#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"

namespace tbs::orvsupport {

/// An output format of the encoding application.
class TBS_API Format : public qelcore::utility::RefCountedObject {
public:
    /// (success, presets of type 1, presets that match the source, all others), each by name.
    using PresetsCallback =
        boost::function<void(bool, const PresetList&, const PresetList&, const PresetList&)>;

    Format();
    Format(const Format& other);
    Format(Format&& other) noexcept;
    ~Format() override;

    virtual const qelcore::UTF16String& GetName() const = 0;
    virtual const qelcore::UTF16String& GetDetail() const = 0;
    virtual uint32_t GetFirstID() const = 0;
    virtual uint32_t GetSecondID() const = 0;
    virtual void GetPresets(const PresetsCallback& callback) const = 0;
};

using FormatRef = boost::intrusive_ptr<Format>;
using FormatList = std::vector<FormatRef>;

}  // namespace tbs::orvsupport
