/*
 * Converts between CART marker records and the ordered post timer array of the XMP cart namespace.
 * WriteCartProperties rebuilds the array from the records and decides whether the version and
 * level reference fields stay, using the small readers above it. ReadCartPostTimers goes the other
 * way: it looks up the property and its fields in the library's schema, builds paths from them and
 * appends one record per filled timer. Both sides rely on the same convention that an unused timer
 * has an empty usage text.
 */
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "frame/StaticConstants.h"
#include "frame/TraceSite.h"
#include "qelcore/StringTools.h"
#include "translation/Markers.h"

// The broadcast cart chunk's post timers in XMP: written from CART records on the read side,
// read back through the metadata library on the write side.
namespace tbs::project {

using qelcore::UTF16String;

namespace {

constexpr const char* kCartNS = qelmetadata::kCartNamespaceURI;
constexpr const char* kTraceCategory = "TbLog.XMP";
constexpr const char* kVersion = "Version";
constexpr const char* kVersionText = "0101";
constexpr const char* kLevelReference = "LevelReference";
constexpr size_t kPostTimerCount = 8;
// Counted in UTF-8 bytes, not characters.
constexpr size_t kUsageBytes = 4;
// The largest unsigned 32-bit number. It marks an unused timer, so a record starting at or beyond
// it cannot be written as a used one.
constexpr int64_t kVacantValue = 0xFFFFFFFFLL;

// "LevelReference" as a number, 0 when absent; nothing for a value that holds no int32
// (another program's packet), which then counts as unset and is left as it is.
std::optional<int32_t> ReadLevelReference(const SXMPMeta& meta) {
    std::string text;
    uint32_t options = 0;
    if (!meta.GetProperty(kCartNS, kLevelReference, &text, &options)) return 0;
    const size_t begin = text.find_first_not_of(" \t\n\r");
    const size_t end = text.find_last_not_of(" \t\n\r");
    int32_t level = 0;
    // The test for npos also protects the pointer arithmetic below, since a blank text has neither
    // a first nor a last character to point at.
    if (!(options & (xmp::kPropValueIsStruct | xmp::kPropValueIsArray)) && begin != std::string::npos) {
        // std::from_chars does not accept a leading plus sign, so it is stepped over: " +12 "
        // reads as 12.
        const char* first = text.data() + begin + (text[begin] == '+' ? 1 : 0);
        const char* last = text.data() + end + 1;
        const auto [p, ec] = std::from_chars(first, last, level);
        // The number must reach the end of the trimmed text. "12 dB" stops early and a value too
        // large for int32 sets ec, so both count as unreadable.
        if (ec == std::errc() && p == last) return level;
    }
    TBS_TRACE(5, kTraceCategory, std::string("Cart LevelReference is not a number; read as unset"));
    return std::nullopt;
}

// Whether any cart field of the table holds a value (LevelReference counts when not 0).
bool HasCartContent(const SXMPMeta& meta) {
    for (const char* field : kCartFieldNames) {
        if (std::string_view(field) == kLevelReference) {
            if (ReadLevelReference(meta).value_or(0) != 0) return true;
            continue;
        }
        std::string text;
        if (meta.GetProperty(kCartNS, field, &text, nullptr) && !text.empty()) return true;
    }
    return false;
}

}  // namespace

// Returns exactly four bytes, padded with spaces: "ab" becomes "ab" and two spaces, "Intro"
// becomes "Intr". With "abcé" the cut at byte 4 would split the two-byte é, so it moves back to 3
// and the result is "abc" and one space.
std::string CartUsageText(const UTF16String& name) {
    std::string usage = qelcore::string::UTF16to8(name);
    if (usage.size() > kUsageBytes) {
        // The toolkit takes only whole UTF-8 characters: cut before a continuation byte.
        size_t cut = kUsageBytes;
        while (cut > 0 && (static_cast<unsigned char>(usage[cut]) & 0xC0) == 0x80) --cut;
        usage.resize(cut);
    }
    usage.resize(kUsageBytes, ' ');
    return usage;
}

// There are three outcomes. With CART records the version and the timers are written; without
// them, but with other cart fields filled, only the version is kept up; with neither, the version
// is removed, and the level reference too if it is 0.
void WriteCartProperties(SXMPMeta& meta, const std::vector<MarkerRecord>& records) {
    // The old array must go first, because items are appended below and their paths are built from
    // the loop index.
    meta.DeleteProperty(kCartNS, constants::kCartPostTimer);
    std::vector<const MarkerRecord*> cart;
    for (const MarkerRecord& record : records)
        if (record.kind == kMarkerKind_CART) cart.push_back(&record);

    if (!cart.empty()) {
        meta.SetProperty(kCartNS, kVersion, kVersionText, 0);
        // Eight items are written whatever the number of records. Two records fill items 1 and 2,
        // and items 3 to 8 get an empty usage and 4294967295. Records after the eighth are not
        // written.
        for (size_t i = 0; i < kPostTimerCount; ++i) {
            const bool used = i < cart.size() && cart[i]->start < kVacantValue;
            char value[32];
            if (used)
                std::snprintf(value, sizeof value, "%" PRId64, cart[i]->start);
            else
                std::snprintf(value, sizeof value, "%u", 0xFFFFFFFFu);
            const std::string usage = used ? CartUsageText(cart[i]->name) : std::string();
            meta.AppendArrayItem(kCartNS, constants::kCartPostTimer, xmp::kPropArrayIsOrdered, nullptr,
                                 xmp::kPropValueIsStruct);
            std::string item;
            // XMP array items count from 1, so index i is item i + 1, the one just appended.
            SXMPUtils::ComposeArrayItemPath(kCartNS, constants::kCartPostTimer, static_cast<int32_t>(i + 1), &item);
            meta.SetStructField(kCartNS, item.c_str(), kCartNS, constants::kCartUsage, usage.c_str(), 0);
            meta.SetStructField(kCartNS, item.c_str(), kCartNS, constants::kCartValue, value, 0);
        }
        return;
    }
    if (HasCartContent(meta)) {
        meta.SetProperty(kCartNS, kVersion, kVersionText, 0);
        return;
    }
    // Without a version field the level reference is not touched either, even if it is 0.
    if (!meta.DoesPropertyExist(kCartNS, kVersion)) return;
    meta.DeleteProperty(kCartNS, kVersion);
    // An unreadable level gives an empty optional, which does not equal 0, so that value survives.
    if (ReadLevelReference(meta) == 0) meta.DeleteProperty(kCartNS, kLevelReference);
}

qelmetadata::SchemaDefinitionPtr GetSchemaDefinition(const UTF16String& namespaceURI) {
    return qelmetadata::NamespaceDefinition(qelcore::string::UTF16to8(namespaceURI));
}

// The pointer returned points into the schema, so the caller must hold on to the schema while
// using it. FindFieldDefinition works the same way on a type.
const qelmetadata::PropertyDefinition* FindPropertyDefinition(const qelmetadata::SchemaDefinitionPtr& schema,
                                                              const std::string& name) {
    if (!schema) return nullptr;
    for (const auto& property : schema->properties)
        if (property.name == name) return &property;
    return nullptr;
}

const qelmetadata::FieldDefinition* FindFieldDefinition(const qelmetadata::TypeDefinitionPtr& type,
                                                        const std::string& name) {
    if (!type) return nullptr;
    for (const auto& field : type->fields)
        if (field.name == name) return &field;
    return nullptr;
}

// Adds to the records already in the list and does not clear it. An item whose type lacks either
// field, or whose values cannot be read, is skipped without ending the loop.
void ReadCartPostTimers(SXMPMeta& meta, std::vector<MarkerRecord>& records) {
    const auto schema = GetSchemaDefinition(qelcore::string::UTF8to16(kCartNS));
    const auto* property = FindPropertyDefinition(schema, constants::kCartPostTimer);
    if (!schema || !property) return;
    const qelmetadata::Path array = qelmetadata::CreatePathFromSchemaProperty(*schema, *property);
    if (!qelmetadata::IsPathAnArray(array, false)) return;
    const int32_t count = qelmetadata::CountArrayItems(meta.GetInternalRef(), array);
    for (int32_t i = 1; i <= count; ++i) {
        const qelmetadata::Path item = qelmetadata::CreatePathFromArrayItem(array, i);
        const auto type = qelmetadata::TypeIdDefinition(item.GetTypeId());
        const auto* usageField = FindFieldDefinition(type, constants::kCartUsage);
        const auto* valueField = FindFieldDefinition(type, constants::kCartValue);
        if (!usageField || !valueField) continue;
        const auto usagePath = qelmetadata::CreatePathFromStructureField(item, *usageField);
        const auto valuePath = qelmetadata::CreatePathFromStructureField(item, *valueField);
        std::string usage, value;
        int32_t code = 0;
        if (!qelmetadata::GetValue(meta.GetInternalRef(), usagePath, usage, code)) continue;
        if (!qelmetadata::GetValue(meta.GetInternalRef(), valuePath, value, code)) continue;
        // This drops the vacant timers, which are written with an empty usage. A used timer with
        // an empty name was written as four spaces and so is still told apart from them.
        if (usage.empty() || value.empty()) continue;
        MarkerRecord record;
        record.kind = kMarkerKind_CART;
        // The name is taken as read; padding spaces are not trimmed here.
        record.name = qelcore::string::UTF8to16(usage);
        int64_t start = 0;
        qelcore::string::StringToNumber(value, start, 1);
        record.start = start;
        records.push_back(std::move(record));
    }
}

}  // namespace tbs::project
