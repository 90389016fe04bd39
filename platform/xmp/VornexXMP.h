#pragma once

// The XMP toolkit's C entries. Every entry takes the result record last; a set message
// means failure, with the error id in int32Result. Messages are static texts.

#include <cstdint>
#include <string>

extern "C" {

struct XMPEntryResult {
    const char* errMessage;
    void* ptrResult;
    double floatResult;
    uint64_t int64Result;
    uint32_t int32Result;
};

using XMPMetaRef = void*;

// Hands an output text to the client, which stores it in the object behind clientString.
using XMP_StringProc = void (*)(void* clientString, const char* text, uint32_t length);
// A client's text output function: answers 0 to go on, anything else to stop.
using XMP_TextOutputProc = uint32_t (*)(void* refCon, const char* buffer, uint32_t length);
// The client's exception barrier around its own text output function.
using XMP_TextOutputWrapper = uint32_t (*)(XMP_TextOutputProc proc, void* refCon, const char* buffer,
                                           uint32_t length);

void XMPMeta_Create(XMPEntryResult* result);
void XMPMeta_AddRef(XMPMetaRef meta, XMPEntryResult* result);
void XMPMeta_Release(XMPMetaRef meta, XMPEntryResult* result);

void XMPMeta_ParseFromBuffer(XMPMetaRef meta, const char* buffer, uint32_t length, uint32_t options,
                             XMPEntryResult* result);
void XMPMeta_SerializeToBuffer(XMPMetaRef meta, void* clientString, uint32_t options, uint32_t padding,
                               const char* newline, const char* indent, int32_t baseIndent, XMP_StringProc proc,
                               XMPEntryResult* result);

void XMPMeta_DeleteProperty(XMPMetaRef meta, const char* schemaNS, const char* propName, XMPEntryResult* result);
void XMPMeta_SetProperty(XMPMetaRef meta, const char* schemaNS, const char* propName, const char* value,
                         uint32_t options, XMPEntryResult* result);
void XMPMeta_GetProperty(XMPMetaRef meta, const char* schemaNS, const char* propName, void* clientValue,
                         uint32_t* options, XMP_StringProc proc, XMPEntryResult* result);
void XMPMeta_GetProperty_Int(XMPMetaRef meta, const char* schemaNS, const char* propName, int32_t* value,
                             uint32_t* options, XMPEntryResult* result);
void XMPMeta_DoesPropertyExist(XMPMetaRef meta, const char* schemaNS, const char* propName,
                               XMPEntryResult* result);

void XMPMeta_AppendArrayItem(XMPMetaRef meta, const char* schemaNS, const char* arrayName, uint32_t arrayOptions,
                             const char* itemValue, uint32_t itemOptions, XMPEntryResult* result);
void XMPMeta_CountArrayItems(XMPMetaRef meta, const char* schemaNS, const char* arrayName, XMPEntryResult* result);
void XMPMeta_GetArrayItem(XMPMetaRef meta, const char* schemaNS, const char* arrayName, int32_t index,
                          void* clientValue, uint32_t* options, XMP_StringProc proc, XMPEntryResult* result);
void XMPMeta_DeleteArrayItem(XMPMetaRef meta, const char* schemaNS, const char* arrayName, int32_t index,
                             XMPEntryResult* result);

void XMPMeta_SetStructField(XMPMetaRef meta, const char* schemaNS, const char* structName, const char* fieldNS,
                            const char* fieldName, const char* value, uint32_t options, XMPEntryResult* result);
void XMPMeta_GetStructField(XMPMetaRef meta, const char* schemaNS, const char* structName, const char* fieldNS,
                            const char* fieldName, void* clientValue, uint32_t* options, XMP_StringProc proc,
                            XMPEntryResult* result);

void XMPMeta_SetQualifier(XMPMetaRef meta, const char* schemaNS, const char* propName, const char* qualNS,
                          const char* qualName, const char* value, uint32_t options, XMPEntryResult* result);
void XMPMeta_GetQualifier(XMPMetaRef meta, const char* schemaNS, const char* propName, const char* qualNS,
                          const char* qualName, void* clientValue, uint32_t* options, XMP_StringProc proc,
                          XMPEntryResult* result);

// Writes the serialised tree through the client's function; int32Result holds its last answer.
void XMPMeta_DumpObject(XMPMetaRef meta, XMP_TextOutputProc proc, void* refCon, XMP_TextOutputWrapper wrapper,
                        XMPEntryResult* result);

void XMPUtils_ComposeArrayItemPath(const char* schemaNS, const char* arrayName, int32_t index, void* clientPath,
                                   XMP_StringProc proc, XMPEntryResult* result);
void XMPUtils_ComposeStructFieldPath(const char* schemaNS, const char* structName, const char* fieldNS,
                                     const char* fieldName, void* clientPath, XMP_StringProc proc,
                                     XMPEntryResult* result);

}  // extern "C"

namespace xmp {

// Property options as the toolkit reports and takes them.
inline constexpr uint32_t kPropValueIsURI = 0x2;
inline constexpr uint32_t kPropHasQualifiers = 0x10;
inline constexpr uint32_t kPropHasLang = 0x40;
inline constexpr uint32_t kPropValueIsStruct = 0x100;
inline constexpr uint32_t kPropValueIsArray = 0x200;
inline constexpr uint32_t kPropArrayIsOrdered = 0x400;
inline constexpr uint32_t kPropArrayIsAlternate = 0x800;

inline constexpr size_t kMaxPacketSize = 16u << 20;
inline constexpr int kMaxElementDepth = 64;

namespace testing {
// Every later call of the named entry (e.g. "XMPMeta_SetProperty") fails with this id and message.
// The temporal stand-in's own operations are entries too ("XMPDocOps_OpenXMP", "XMPDocOps_PrepareForSave").
void FailEntry(const std::string& entry, uint32_t id, const std::string& message);
// The failure set for an entry, for stand-ins built on the toolkit to raise as their own.
bool InjectedFailure(const std::string& entry, uint32_t& id, const char*& message);
// Meta objects alive now (created and not yet released to zero).
size_t LiveMetaCount();
// Namespaces registered now (the fixed ones, those of parsed packets and of clients' writes).
size_t NamespaceCount();
void ResetXMP();
}  // namespace testing

}  // namespace xmp
