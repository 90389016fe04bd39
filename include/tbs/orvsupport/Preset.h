#pragma once

#include <cstdint>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include <tbs/Export.h>

#include "qelcore/FileSupport.h"
#include "qelcore/Guid.h"
#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"

namespace tbs::orvsupport {

/// A preset of the encoding application. Its queries answer through callbacks that may run on
/// any thread; once the server is disconnected or destroyed their replies are dropped.
class TBS_API Preset : public qelcore::utility::RefCountedObject {
public:
    using ChannelLayouts = std::vector<std::vector<qelmediatypes::AudioChannelDescription>>;
    using AudioChannelConfigurationsCallback = boost::function<void(bool, const ChannelLayouts&)>;
    using SettingsSummaryCallback = boost::function<void(bool, const qelcore::UTF16String&)>;
    using OutputFilesCallback = boost::function<void(bool, const std::vector<qelcore::filesupport::File>&)>;

    Preset();
    Preset(const Preset& other);
    Preset(Preset&& other) noexcept;
    ~Preset() override;

    virtual const qelcore::UTF16String& GetName() const = 0;
    virtual qelcore::utility::Guid GetID() const = 0;
    virtual uint32_t GetFormatFileType() const = 0;
    virtual uint32_t GetFormatClassID() const = 0;
    /// The channel layouts the preset's audio can take. A preset without audio answers (true,
    /// no layouts) at once on the caller's thread; a missing settings reader throws the
    /// framework's null-pointer exception.
    virtual void GetAudioChannelConfigurations(const AudioChannelConfigurationsCallback& callback) const = 0;
    virtual void GetSettingsSummary(const SettingsSummaryCallback& callback) const = 0;
    /// The files that encoding to `output` with this preset makes.
    virtual void GetOutputFiles(const qelcore::filesupport::File& output, const OutputFilesCallback& callback) const = 0;
};

using PresetRef = boost::intrusive_ptr<Preset>;
using PresetList = std::vector<PresetRef>;

}  // namespace tbs::orvsupport
