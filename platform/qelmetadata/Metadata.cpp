/*
 * Holds a built-in registry of one schema and its types, and turns its definitions into paths for
 * reading an XMP tree. A caller looks up a schema, makes a path from one of its properties, and
 * narrows it to an array item or a struct field before reading the value. An empty Path is the
 * failure result of the path builders, and each later step accepts one, so a chain of calls needs
 * a check only at its end.
 */
#include "qelmetadata/Metadata.h"

#include <map>

#include "xmp/VornexXMP.h"
#include "xmp/XMPError.h"

namespace qelmetadata {
namespace {

constexpr const char* kText = "Text";
constexpr const char* kInteger = "Integer";
constexpr const char* kCartPostTimerType = "CartPostTimer";

struct Registry {
    std::map<std::string, SchemaDefinitionPtr> schemas;
    std::map<std::string, TypeDefinitionPtr> types;
};

// The first call builds the registry, and the language makes that initialization thread-safe.
// Nothing changes it afterwards, so lookups take no lock.
const Registry& GetRegistry() {
    static const Registry* registry = [] {
        auto* r = new Registry;  // leaked: read during static destruction too
        auto cart = std::make_shared<SchemaDefinition>();
        cart->namespaceURI = kCartNamespaceURI;
        cart->properties.push_back({"Version", kText, 0});
        for (const char* name : {"Title", "Artist", "CutID", "ClientID", "Category", "Classification", "OutCue",
                                 "StartDate", "StartTime", "EndDate", "EndTime", "ProducerAppID",
                                 "ProducerAppVersion", "UserDef", "URL", "TagText"})
            cart->properties.push_back({name, kText, 0});
        cart->properties.push_back({"LevelReference", kInteger, 0});
        // The type id names one item, while the array form describes the property itself.
        // CreatePathFromArrayItem relies on this when it passes the type id on unchanged.
        cart->properties.push_back({"PostTimer", kCartPostTimerType, xmp::kPropValueIsArray | xmp::kPropArrayIsOrdered});
        r->schemas[kCartNamespaceURI] = cart;
        r->types[kText] = std::make_shared<TypeDefinition>(TypeDefinition{kText, {}});
        r->types[kInteger] = std::make_shared<TypeDefinition>(TypeDefinition{kInteger, {}});
        r->types[kCartPostTimerType] = std::make_shared<TypeDefinition>(
            TypeDefinition{kCartPostTimerType, {{"Usage", kText}, {"Value", kText}}});
        return r;
    }();
    return *registry;
}

// Receives text from the toolkit. The client pointer must be the std::string given to the same
// call; the text is copied into it by length.
void Assign(void* client, const char* text, uint32_t length) { static_cast<std::string*>(client)->assign(text, length); }

}  // namespace

SchemaDefinitionPtr NamespaceDefinition(const std::string& namespaceURI) {
    const auto& schemas = GetRegistry().schemas;
    auto it = schemas.find(namespaceURI);
    return it == schemas.end() ? nullptr : it->second;
}

TypeDefinitionPtr TypeIdDefinition(const std::string& typeId) {
    const auto& types = GetRegistry().types;
    auto it = types.find(typeId);
    return it == types.end() ? nullptr : it->second;
}

Path CreatePathFromSchemaProperty(const SchemaDefinition& schema, const PropertyDefinition& property) {
    if (schema.namespaceURI.empty() || property.name.empty()) return {};
    return Path(schema.namespaceURI, property.name, property.typeId, property.arrayForm);
}

bool IsPathAnArray(const Path& path, bool includeAlternates) {
    if (path.IsEmpty() || !(path.GetArrayForm() & xmp::kPropValueIsArray)) return false;
    return includeAlternates || !(path.GetArrayForm() & xmp::kPropArrayIsAlternate);
}

int32_t CountArrayItems(void* metaHandle, const Path& path) {
    if (path.IsEmpty()) return 0;
    XMPEntryResult r{};
    uint32_t options = 0;
    // Only the options are wanted, so no string or callback is passed. This first query lets an
    // absent value or a non-array count as 0 instead of reaching the count call.
    XMPMeta_GetProperty(metaHandle, path.GetNamespace().c_str(), path.GetXMPPath().c_str(), nullptr, &options, nullptr,
                        &r);
    if (!r.errMessage && (r.int32Result == 0 || !(options & xmp::kPropValueIsArray))) return 0;
    if (!r.errMessage) XMPMeta_CountArrayItems(metaHandle, path.GetNamespace().c_str(), path.GetXMPPath().c_str(), &r);
    // Reached by a failure of either call, since an error in the first one skips the second. On
    // failure int32Result carries the error id rather than a count.
    if (r.errMessage) throw XMP_Error(static_cast<int32_t>(r.int32Result), r.errMessage);
    return static_cast<int32_t>(r.int32Result);
}

Path CreatePathFromArrayItem(const Path& arrayPath, int32_t index) {
    // Toolkit indexes start at 1, so index 2 of "PostTimer" gives "PostTimer[2]". The item's array
    // form is 0, so IsPathAnArray rejects the new path.
    if (!IsPathAnArray(arrayPath, true) || index < 1) return {};
    return Path(arrayPath.GetNamespace(), arrayPath.GetXMPPath() + "[" + std::to_string(index) + "]",
                arrayPath.GetTypeId(), 0);
}

Path CreatePathFromStructureField(const Path& structPath, const FieldDefinition& field) {
    if (structPath.IsEmpty() || field.name.empty()) return {};
    std::string path;
    XMPEntryResult r{};
    // The field is looked up in the struct's own namespace. A toolkit error becomes an empty path
    // here, whereas CountArrayItems throws.
    XMPUtils_ComposeStructFieldPath(structPath.GetNamespace().c_str(), structPath.GetXMPPath().c_str(),
                                    structPath.GetNamespace().c_str(), field.name.c_str(), &path, &Assign, &r);
    if (r.errMessage) return {};
    return Path(structPath.GetNamespace(), path, field.typeId, 0);
}

bool GetValue(void* metaHandle, const Path& path, std::string& value, int32_t& code) {
    if (path.IsEmpty()) return code = 3, false;
    XMPEntryResult r{};
    uint32_t options = 0;
    // Read into a local so that the caller's string stays untouched unless a simple value was
    // found.
    std::string text;
    XMPMeta_GetProperty(metaHandle, path.GetNamespace().c_str(), path.GetXMPPath().c_str(), &text, &options, &Assign,
                        &r);
    if (r.errMessage) return code = static_cast<int32_t>(r.int32Result), false;
    if (r.int32Result == 0) return code = 1, false;
    if (options & (xmp::kPropValueIsStruct | xmp::kPropValueIsArray)) return code = 2, false;
    value = std::move(text);
    code = 0;
    return true;
}

}  // namespace qelmetadata
