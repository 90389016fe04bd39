/*
 * Compares the text given for an importer error code with a table of listed codes, and expects the
 * generic text for unlisted ones. One test walks the three code ranges and the values right beside
 * them, so a code that gains its own text there without a row in the table fails. The other
 * replaces one localised string and expects the lookup to return it, which ties the text to its
 * key.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/ImporterErrorTexts.h"
#include "qelcore/Localizer.h"

namespace {

using tbs::GetImporterErrorText;

// The listed code 0xA0070068 has this same text, so the text alone does not tell a listed code
// from an unlisted one.
const char16_t* const kGeneric = u"The importer reported a generic error.";

struct CodeText {
    uint32_t code;
    const char16_t* text;
};

// Every listed code of the three families and the text it must give.
const CodeText kListed[] = {
    {0xA0070064, u"File format not supported."},
    {0xA0070065, u"File video dimensions (width/height) too large."},
    {0xA0070066, u"Unsupported format or damaged file."},
    {0xA0070068, kGeneric},
    {0xA0070069, u"The file appears to have no media data."},
    {0xA007006A, u"Unsupported audio rate in file."},
    {0xA007006B, u"Unsupported compression in file."},
    {0xA007006C, u"Codec missing or unavailable."},
    {0xA007006F, u"A component required to use the file is missing."},
    {0xA0070073, u"The file contains too many audio channels."},
    {0xA0070074, u"The file is already in use. Close other programs that may be using the file and try again."},
    {0xA007007A, u"The file cannot be opened because it is under rights management."},
    {0xA007007F, u"The file cannot be opened because of a header error."},
    {0xA0070080, u"The file has an unsupported compression type."},
    {0xA0070081, u"We were unable to open the file on disk."},
    {0xA0070082, u"The file has no audio or video streams."},
    {0xA0070083, u"A read from an open file failed."},
    {0xA0070084, u"The file contains an unsupported audio format."},
    {0xA0070085, u"The video bit depth of this file is unsupported."},
    {0xA0070086, u"There was an error decompressing audio or video."},
    {0xA0070087, u"The importer preferences are invalid."},
    {0xA00703E8, u"File type not supported by Vornex Tethra."},
    {0xA00703E9, u"Tethra Server not Found."},
    {0xA00703EA, u"Vornex Vexmoor Tethra Server is busy.  Tethra is only supported in one direction per session."},
    {0xA00703EB, u"Tethra Project Empty."},
    {0xA00703ED, u"Tethra User Abort."},
    {0xA00703EE, u"Tethra Render Error."},
    {0xA00703EF, u"Tethra Parameter Error."},
    {0xA00703F0,
     u"Failed to connect to the respective Tethra Server application. Please install the application corresponding "
     u"to the file type you want to open."},
    {0xA00F0001, u"Unknown Error."},
    {0xA00F0002, u"Disk Full."},
    {0xA00F0003, u"File not found."},
    {0xA00F0004, u"Path not found."},
    {0xA00F0005, u"Access is denied."},
    {0xA00F0006, u"The importer reported memory errors."},
    {0xA00F0007, u"User Canceled."},
    {0xA00F0008, u"Registry Error."},
    {0xA00F0009, u"File in use."},
    {0xA00F000A, u"File already exists."},
    {0xA00F000B, u"Wait failed."},
    {0xA00F000C, u"Unimplemented."},
};

TEST(ImporterErrorTextsTest, EveryCodeOfTheThreeFamiliesHasItsText) {
    for (const auto& c : kListed) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.code);
        // The codes lie above INT32_MAX as unsigned values, so the lookup receives them as
        // negative int32_t values.
        EXPECT_EQ(GetImporterErrorText(static_cast<int32_t>(c.code)), c.text);
    }
    // Every other value of the three ranges, the gaps included, and everything outside them.
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {0xA0070064, 0xA0070087}, {0xA00703E8, 0xA00703F0}, {0xA00F0001, 0xA00F000C}};
    int generic = 0;
    for (auto [first, last] : ranges) {
        // Runs from one below to one above the range, for the first one from 0xA0070063 to
        // 0xA0070088, so that an off-by-one at either end of the lookup shows.
        for (uint32_t code = first - 1; code <= last + 1; ++code) {
            const bool listed = std::any_of(std::begin(kListed), std::end(kListed),
                                            [&](const CodeText& c) { return c.code == code; });
            if (listed) continue;
            ++generic;
            EXPECT_EQ(GetImporterErrorText(static_cast<int32_t>(code)), kGeneric) << std::hex << code;
        }
    }
    // The first range has 36 values and 21 rows, the second 9 and 8, the third 12 and 12, which
    // leaves 15, 1 and 0 gaps. A new row inside a range lowers the sum, so this number must change
    // with the table.
    EXPECT_EQ(generic, 6 + 15 + 1);  // the six values beside the ranges and the 15 + 1 gaps
    // 0xA0080064 shares its low 16 bits with the first listed code but not its high ones, so a
    // lookup by the low half alone would fail.
    for (int32_t code : {0, 1, 42, INT32_MAX, INT32_MIN, -1, static_cast<int32_t>(0xA0080064u)})
        EXPECT_EQ(GetImporterErrorText(code), kGeneric) << code;
}

TEST(ImporterErrorTextsTest, TextsComeFromTheLocaliser) {
    qelcore::config::testing::SetLocalizedText("$$$/TbStrandelSupport/ImporterHostWrapper/UserCanceled",
                                               u"Vom Benutzer abgebrochen.");
    EXPECT_EQ(GetImporterErrorText(static_cast<int32_t>(0xA00F0007u)), u"Vom Benutzer abgebrochen.");
    // The 55 characters are the whole key with its closing '=', so whatever follows the '=' is not
    // compared. SetLocalizedText above takes the key without that sign.
    EXPECT_EQ(std::strncmp(tbs::GetImporterErrorMessageKey(static_cast<int32_t>(0xA00F0007u)),
                           "$$$/TbStrandelSupport/ImporterHostWrapper/UserCanceled=", 55),
              0);
}

}  // namespace
