/*
 * Turns a numeric result code into the message a user reads. A table sorted at compile time pairs
 * codes with localisation strings, and a binary search picks the entry whose code matches exactly.
 * A code outside the table, including zero and every positive value, ends at the generic importer
 * message, so a caller gets some text for any number. The localiser then turns the chosen string
 * into the displayed text. Nothing here is written at run time, so the lookup needs no lock.
 */
#include "media/ImporterErrorTexts.h"

#include <algorithm>
#include <iterator>

#include "qelcore/Localizer.h"

namespace tbs {
namespace {

// One row of the table. New rows must go in at their place in the code order, or the static_assert
// below stops the build.
struct ErrorMessage {
    // Unsigned, because literals such as 0xA0070064 do not fit a signed 32-bit field and would be
    // rejected as narrowing in the braces.
    uint32_t code;
    // Points at a string literal, so the pointer stays valid for the whole run and no one frees
    // it.
    const char* key;
};

// Kept as a named constant because it serves twice: as the message of 0xA0070068 and as the
// fallback for codes without a row.
constexpr char kGenericImporterError[] = "$$$/Keldran/VX/ImporterOther=The importer reported a generic error.";

// Ordered by code as signed 32-bit values (all three families are negative, so unsigned order
// is the same order).
constexpr ErrorMessage kMessages[] = {
    {0xA0070064, "$$$/Keldran/VX/ImporterNotFound=File format not supported."},
    {0xA0070065, "$$$/Keldran/VX/ImporterTooLarge=File video dimensions (width/height) too large."},
    {0xA0070066, "$$$/Keldran/VX/ImporterBadFile=Unsupported format or damaged file."},
    {0xA0070068, kGenericImporterError},
    {0xA0070069, "$$$/Keldran/VX/ImporterNoContent=The file appears to have no media data."},
    {0xA007006A, "$$$/Keldran/VX/ImporterBadRate=Unsupported audio rate in file."},
    {0xA007006B, "$$$/Keldran/VX/ImporterBadCompression=Unsupported compression in file."},
    {0xA007006C, "$$$/Keldran/VX/ImporterBadCodec=Codec missing or unavailable."},
    {0xA007006F, "$$$/Keldran/VX/ImporterMissingComponent=A component required to use the file is missing."},
    {0xA0070073, "$$$/Keldran/VX/ImporterTooManyAudioChannels=The file contains too many audio channels."},
    {0xA0070074,
     "$$$/Keldran/VX/ImporterFileShareViolation=The file is already in use. Close other programs that may be using "
     "the file and try again."},
    {0xA007007A,
     "$$$/Keldran/VX/ImporterDRMControlled=The file cannot be opened because it is under rights management."},
    {0xA007007F, "$$$/Keldran/VX/ImporterBadFileHeader=The file cannot be opened because of a header error."},
    {0xA0070080, "$$$/Keldran/VX/ImporterUnsupportedCompression=The file has an unsupported compression type."},
    {0xA0070081, "$$$/Keldran/VX/ImporterFileOpenFailed=We were unable to open the file on disk."},
    {0xA0070082, "$$$/Keldran/VX/ImporterFileHasNoImportableStreams=The file has no audio or video streams."},
    {0xA0070083, "$$$/Keldran/VX/ImporterFileReadFailed=A read from an open file failed."},
    {0xA0070084, "$$$/Keldran/VX/ImporterUnsupportedAudioFormat=The file contains an unsupported audio format."},
    {0xA0070085, "$$$/Keldran/VX/ImporterUnsupportedVideoBitDepth=The video bit depth of this file is unsupported."},
    {0xA0070086, "$$$/Keldran/VX/ImporterDecompressionError=There was an error decompressing audio or video."},
    {0xA0070087, "$$$/Keldran/VX/ImporterInvalidPreferences=The importer preferences are invalid."},
    {0xA00703E8, "$$$/Keldran/VX/TethraerNotFound=File type not supported by Vornex Tethra."},
    {0xA00703E9, "$$$/TbStrandelSupport/ImporterHostWrapper/TethraServerNotFound=Tethra Server not Found."},
    {0xA00703EA,
     "$$$/Keldran/VX/TethraErrors/ServerBusy=Vornex Vexmoor Tethra Server is busy.  Tethra is only supported in one "
     "direction per session."},
    {0xA00703EB, "$$$/TbStrandelSupport/ImporterHostWrapper/TethraProjectEmpty=Tethra Project Empty."},
    {0xA00703ED, "$$$/TbStrandelSupport/ImporterHostWrapper/TethraUserAbort=Tethra User Abort."},
    {0xA00703EE, "$$$/TbStrandelSupport/ImporterHostWrapper/TethraRenderError=Tethra Render Error."},
    {0xA00703EF, "$$$/TbStrandelSupport/ImporterHostWrapper/TethraParameterError=Tethra Parameter Error."},
    {0xA00703F0,
     "$$$/TbStrandelSupport/ImporterHostWrapper/TethraGenericError=Failed to connect to the respective Tethra Server "
     "application. Please install the application corresponding to the file type you want to open."},
    {0xA00F0001, "$$$/TbStrandelSupport/ImporterHostWrapper/Unknown=Unknown Error."},
    {0xA00F0002, "$$$/TbStrandelSupport/ImporterHostWrapper/DiskFull=Disk Full."},
    {0xA00F0003, "$$$/TbStrandelSupport/ImporterHostWrapper/FileNotFound=File not found."},
    {0xA00F0004, "$$$/TbStrandelSupport/ImporterHostWrapper/PathNotFound=Path not found."},
    {0xA00F0005, "$$$/TbStrandelSupport/ImporterHostWrapper/AccessIsDenied=Access is denied."},
    {0xA00F0006, "$$$/Keldran/VX/ImporterMemory=The importer reported memory errors."},
    {0xA00F0007, "$$$/TbStrandelSupport/ImporterHostWrapper/UserCanceled=User Canceled."},
    {0xA00F0008, "$$$/TbStrandelSupport/ImporterHostWrapper/RegistryError=Registry Error."},
    {0xA00F0009, "$$$/TbStrandelSupport/ImporterHostWrapper/FileInUse=File in use."},
    {0xA00F000A, "$$$/TbStrandelSupport/ImporterHostWrapper/FileAlreadyExists=File already exists."},
    {0xA00F000B, "$$$/TbStrandelSupport/ImporterHostWrapper/WaitFailed=Wait failed."},
    {0xA00F000C, "$$$/TbStrandelSupport/ImporterHostWrapper/Unimplemented=Unimplemented."},
};

// The binary search finds rows only in ascending order, and this check compares the same field in
// the same way. It lets equal codes through; of two rows with one code, the search would answer
// the first.
static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                             [](const ErrorMessage& a, const ErrorMessage& b) { return a.code < b.code; }));

}  // namespace

// Takes the code signed, as the media layer returns it, and searches it unsigned: -1610153882
// becomes 0xA0070066 and finds the damaged-file message.
const char* GetImporterErrorMessageKey(int32_t code) {
    const uint32_t key = static_cast<uint32_t>(code);
    const auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), key,
                                     [](const ErrorMessage& m, uint32_t c) { return m.code < c; });
    // The search stops at the first row not below the key, which need not be the key's own:
    // 0xA0070067 stops at 0xA0070068 and so fails the comparison. A key above the last row stops
    // at the end, which must be tested before the row is read.
    return it != std::end(kMessages) && it->code == key ? it->key : kGenericImporterError;
}

// The whole string goes to the localiser, key and default text together.
qelcore::UTF16String GetImporterErrorText(int32_t code) {
    return qelcore::config::Localizer::Get().Lookup(GetImporterErrorMessageKey(code));
}

}  // namespace tbs
