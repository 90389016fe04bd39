// The synthetic medium's settings as JSON text from the application: any text is refused or
// read; a refusal leaves the settings as they were, and what is read writes and reads back the same.
#include <tbs/SyntheticMediaPrivateSettings.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzzsupport::ForgetLogs();
    // The first byte picks the text's form: UTF-8 as applications write it, or raw UTF-16 units
    // (unpaired surrogates included).
    qelcore::UTF16String text;
    if (data[0] & 1) {
        for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
    } else {
        text = qelcore::string::UTF8to16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    }

    using Settings = tbs::SyntheticMediaPrivateSettings;
    Settings sentinel;
    sentinel.identifier = u"sentinel";
    sentinel.width = 7;
    Settings read = sentinel;
    const bool valid = Settings::IsValidSerializedJSONS(text);
    if (!Settings::FromJSON(text, read)) {
        FUZZ_CHECK(read == sentinel);
        return 0;
    }
    FUZZ_CHECK(valid);
    FUZZ_CHECK(read.width > 0 && read.height > 0);
    FUZZ_CHECK(read.pixelAspectRatio.GetNumerator() > 0 && read.pixelAspectRatio.GetDenominator() > 0);

    const auto written = Settings::ToJSON(read);
    Settings again;
    FUZZ_CHECK(Settings::FromJSON(written, again));
    FUZZ_CHECK(again == read);
    FUZZ_CHECK(Settings::ToJSON(again) == written);
    return 0;
}
