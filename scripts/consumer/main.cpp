// Writes a synthetic medium's settings as JSON through the installed library and reads them back.
#include <tbs/SyntheticMediaPrivateSettings.h>

#include <cstdio>

int main() {
    tbs::SyntheticMediaPrivateSettings settings;
    settings.width = 640;
    settings.height = 360;
    const auto text = tbs::SyntheticMediaPrivateSettings::ToJSON(settings);
    tbs::SyntheticMediaPrivateSettings read;
    if (!tbs::SyntheticMediaPrivateSettings::FromJSON(text, read) || !(read == settings)) {
        std::fprintf(stderr, "consumer: the settings did not read back\n");
        return 1;
    }
    std::printf("consumer: %s\n", qelcore::string::UTF16to8(text).c_str());
    return 0;
}
