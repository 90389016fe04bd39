// An exporter's settings as XML text from the encoding application: the reader refuses a text
// or reads it, and the channel layouts it offers come out of the values. What is read, written
// again as settings XML, reads back the same values and layouts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "be/XMLStringReader.h"
#include "frame/StaticConstants.h"
#include "ml/AudioChannelConfiguration.h"
#include "qelcore/ClassRegistry.h"

namespace {

using qelcore::classref::InterfaceRef;

constexpr const char* kLayoutName = "AudioChannelLayout";

std::string EscapeAttribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#xA;"; break;
            case '\r': out += "&#xD;"; break;
            default: out += c;
        }
    }
    return out;
}

InterfaceRef<BE::ISettings> Read(const std::string& xml) {
    const auto reader = qelcore::classref::CreateInstance<BE::IXMLStringReader>(BE::kXMLStringReaderClassID);
    FUZZ_CHECK(!reader.IsEmpty());
    return InterfaceRef<BE::ISettings>::QueryFrom(reader->Read(xml, BE::CreateKey(tbs::constants::kExporterSettings)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ForgetLogs();
    const auto settings = Read(std::string(reinterpret_cast<const char*>(data), size));
    if (settings.IsEmpty()) return 0;
    const std::vector<std::string> values = settings->GetValues(kLayoutName);
    const auto layouts = ML::GetAudioChannelConfiguration(settings);
    FUZZ_CHECK(layouts.size() <= values.size());
    for (const auto& layout : layouts) FUZZ_CHECK(!layout.empty());

    std::string xml = "<ExporterSettings>";
    for (const auto& value : values) xml += "<Param name=\"AudioChannelLayout\" value=\"" + EscapeAttribute(value) + "\"/>";
    xml += "</ExporterSettings>";
    const auto again = Read(xml);
    FUZZ_CHECK(!again.IsEmpty());
    FUZZ_CHECK(again->GetValues(kLayoutName) == values);
    FUZZ_CHECK(ML::GetAudioChannelConfiguration(again) == layouts);
    return 0;
}
