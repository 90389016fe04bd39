/*
 * Asks the importer host for its formats and prints them, then opens one bundled wave file and
 * prints what its reader reports. The listing has no influence on the answer, which depends only
 * on whether a reader came back.
 */
#include "ImportDemo.h"

#include <cstdio>
#include <string>

#include <tbs/ImporterHostWrapper.h>

#include "qelcore/StringConversion.h"

namespace host {
namespace {

using qelcore::string::UTF16to8;

// Takes the code from its highest byte down, so 0x57415645 becomes "WAVE". Bytes outside printable
// ASCII turn into '?', and a code of zero gives "----".
std::string FourCC(uint32_t code) {
    if (code == 0) return "----";
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

}  // namespace

bool RunImportDemo() {
    const auto& formats = tbs::ImporterHostWrapper::Instance().GetImportFormats();
    std::printf("  import   %zu formats\n", formats.size());
    for (const auto& format : formats) {
        std::string extensions;
        for (const auto& extension : format.extensions) extensions += (extensions.empty() ? "" : " ") + UTF16to8(extension);
        std::printf("  format   %s  %-20s %s [%s]\n", FourCC(format.fourCC).c_str(), UTF16to8(format.importerName).c_str(),
                    UTF16to8(format.description).c_str(), extensions.c_str());
    }

    const auto path = qelcore::string::UTF8to16(std::string(TBS_HOST_SAMPLES_DIR) + "/tone.wav");
    // OpenFile fills these; when no reader comes back, the code and error text are what gets
    // printed.
    qelcore::UTF16String privateData, errorText;
    std::list<qelcore::UTF16String> messages;
    bool cancelled = false;
    int code = 0;
    auto reader = tbs::ImporterHostWrapper::Instance().OpenFile(path, false, privateData, cancelled, code, errorText,
                                                               messages);
    if (!reader) {
        std::printf("  import   %s failed: 0x%08X %s\n", UTF16to8(path).c_str(), unsigned(code), UTF16to8(errorText).c_str());
        return false;
    }
    const auto& format = reader->GetAudioFormat();
    std::printf("  import   opened %s\n", UTF16to8(path).c_str());
    std::printf("  import   title \"%s\", %s, %.3f s, %d Hz, %u channel(s), pending %s\n",
                UTF16to8(reader->GetTitle()).c_str(), UTF16to8(reader->GetFormatDescription()).c_str(),
                reader->GetAudioDuration().ToSeconds(), format.GetSampleRate(), format.GetNumChannels(),
                reader->IsMediaPending(nullptr) ? "yes" : "no");
    // Closed only after the last query, since every value printed above is asked from the open
    // reader.
    reader->Close();
    return true;
}

}  // namespace host
