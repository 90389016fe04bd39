#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The metadata library: a registry of schema, property and type definitions, and paths into
// an XMP toolkit tree built from them. Definitions are found by namespace URI and type id;
// reads go through the toolkit handle of a metadata object.
namespace qelmetadata {

/// The broadcast cart chunk's namespace, registered with its properties.
inline constexpr const char* kCartNamespaceURI = "http://ns.vornex.test/aes/cart/";

struct FieldDefinition {
    std::string name;
    std::string typeId;  // of the field's value
};

struct TypeDefinition {
    std::string typeId;
    std::vector<FieldDefinition> fields;  // a struct type's fields; empty for a simple type
};

struct PropertyDefinition {
    std::string name;
    std::string typeId;       // of the value, or of each item of an array
    uint32_t arrayForm = 0;   // 0 a single value; else the toolkit's array options (0x400 ordered)
};

struct SchemaDefinition {
    std::string namespaceURI;
    std::vector<PropertyDefinition> properties;
};

using SchemaDefinitionPtr = std::shared_ptr<const SchemaDefinition>;
using TypeDefinitionPtr = std::shared_ptr<const TypeDefinition>;

/// A place in a tree: the namespace and toolkit path of a value, with its type.
class Path {
public:
    Path() = default;
    Path(std::string ns, std::string xmpPath, std::string typeId, uint32_t arrayForm)
        : ns_(std::move(ns)), xmpPath_(std::move(xmpPath)), typeId_(std::move(typeId)), arrayForm_(arrayForm) {}
    bool IsEmpty() const { return xmpPath_.empty(); }
    const std::string& GetNamespace() const { return ns_; }
    const std::string& GetXMPPath() const { return xmpPath_; }
    /// The type of the value here (of each item for an array path).
    const std::string& GetTypeId() const { return typeId_; }
    uint32_t GetArrayForm() const { return arrayForm_; }

private:
    std::string ns_;
    std::string xmpPath_;
    std::string typeId_;
    uint32_t arrayForm_ = 0;
};

/// The schema of a namespace; empty when none is registered.
SchemaDefinitionPtr NamespaceDefinition(const std::string& namespaceURI);
/// The definition of a type id; empty when unknown.
TypeDefinitionPtr TypeIdDefinition(const std::string& typeId);

Path CreatePathFromSchemaProperty(const SchemaDefinition& schema, const PropertyDefinition& property);
/// Whether the path names an array; with `includeAlternates` false an alternative array
/// (0x800) does not count.
bool IsPathAnArray(const Path& path, bool includeAlternates);
/// The item count of the array at the path in the tree of `metaHandle`; 0 when absent.
/// Toolkit failures raise XMP_Error.
int32_t CountArrayItems(void* metaHandle, const Path& path);
/// The path of a 1-based array item (empty for a path that is no array or index 0).
Path CreatePathFromArrayItem(const Path& arrayPath, int32_t index);
/// The path of a field of the struct at `structPath` (empty when either is empty).
Path CreatePathFromStructureField(const Path& structPath, const FieldDefinition& field);

/// Reads the simple value at the path. Answers whether a value was read; `code` is 0 then,
/// 1 for an absent value, 2 for a value that is not simple, 3 for an empty path, or the
/// toolkit's error id.
bool GetValue(void* metaHandle, const Path& path, std::string& value, int32_t& code);

}  // namespace qelmetadata
