/*
 * Wraps a reference-counted metadata object, the composing of property paths, and an embedded
 * picture that works without the toolkit. A wrapper method zeroes a result record, passes it to
 * its entry, checks it with ThrowIfFailed and only then reads an answer from it. Text comes back
 * through a callback that assigns into the caller's string, so the toolkit does not need to know
 * the string type. The aliases at the end fix that type to std::string.
 */
#pragma once

// Client side of the XMP toolkit: thin handle classes over the toolkit's C entries. Each
// operation forwards to one entry and turns a reported failure into XMP_Error.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "xmp/VornexXMP.h"
#include "xmp/XMPError.h"

namespace xmpclient {

// A set errMessage is what marks a failure, and int32Result is then the error code. Otherwise
// int32Result is the entry's ordinary answer, so it must not be read before this check.
inline void ThrowIfFailed(const XMPEntryResult& result) {
    if (result.errMessage) throw XMP_Error(static_cast<int32_t>(result.int32Result), result.errMessage);
}

template <class tStringObj>
void AssignStringCallback(void* clientString, const char* text, uint32_t length) {
    // The cast is unchecked: clientString must be the address of a tStringObj, the same type the
    // callback was instantiated with. The explicit length lets the text contain NUL characters.
    static_cast<tStringObj*>(clientString)->assign(text, length);
}

// Calls the client's text output function; its exceptions never reach the toolkit.
uint32_t TextOutputWrapper(XMP_TextOutputProc proc, void* refCon, const char* buffer, uint32_t length);

}  // namespace xmpclient

// Holds one counted use of a toolkit metadata object. Copies share that object and do not clone
// it, so a property set through one copy is seen through the others.
template <class tStringObj>
class TXMPMeta {
public:
    TXMPMeta() {
        XMPEntryResult r{};
        XMPMeta_Create(&r);
        xmpclient::ThrowIfFailed(r);
        // Stored after the check, so a failed creation leaves no handle behind.
        handle_ = r.ptrResult;
    }
    // The delegated constructor has finished by the time parsing starts, so the destructor runs
    // and releases the handle if parsing throws.
    TXMPMeta(const char* buffer, uint32_t size) : TXMPMeta() { ParseFromBuffer(buffer, size, 0); }
    // Shares the toolkit object behind a handle.
    explicit TXMPMeta(XMPMetaRef handle) : handle_(handle) { AddRef(handle_); }
    // If AddRef throws, the destructor does not run, so a use that was not taken is not released.
    TXMPMeta(const TXMPMeta& other) : handle_(other.handle_) { AddRef(handle_); }
    TXMPMeta& operator=(const TXMPMeta& other) {
        XMPMetaRef old = handle_;
        AddRef(other.handle_);  // before the release, so self-assignment keeps the tree
        // The new handle is in place before the old one is released. A throw from AddRef leaves
        // this object as it was, and a throw from Release leaves it holding the new handle.
        handle_ = other.handle_;
        Release(old);
        return *this;
    }
    virtual ~TXMPMeta() {
        if (!handle_) return;
        XMPEntryResult r{};
        XMPMeta_Release(handle_, &r);  // a destructor cannot report; the handle was ours
        handle_ = nullptr;
    }

    // Adds no use, so the handle is sure to last only as long as some owner holds it. Constructing
    // a TXMPMeta from it takes a use of its own.
    XMPMetaRef GetInternalRef() const { return handle_; }

    void ParseFromBuffer(const char* buffer, uint32_t size, uint32_t options = 0) {
        XMPEntryResult r{};
        XMPMeta_ParseFromBuffer(handle_, buffer, size, options, &r);
        xmpclient::ThrowIfFailed(r);
    }
    void SerializeToBuffer(tStringObj* packet, uint32_t options = 0, uint32_t padding = 0, const char* newline = "",
                           const char* indent = "", int32_t baseIndent = 0) const {
        // The packet pointer and the callback go to the entry as a pair and must agree on the
        // string type.
        XMPEntryResult r{};
        XMPMeta_SerializeToBuffer(handle_, packet, options, padding, newline, indent, baseIndent,
                                  &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
    }

    void DeleteProperty(const char* schemaNS, const char* propName) {
        XMPEntryResult r{};
        XMPMeta_DeleteProperty(handle_, schemaNS, propName, &r);
        xmpclient::ThrowIfFailed(r);
    }
    void SetProperty(const char* schemaNS, const char* propName, const char* value, uint32_t options = 0) {
        XMPEntryResult r{};
        XMPMeta_SetProperty(handle_, schemaNS, propName, value, options, &r);
        xmpclient::ThrowIfFailed(r);
    }
    void SetProperty(const char* schemaNS, const char* propName, const tStringObj& value, uint32_t options = 0) {
        // No length is passed on, so a value ends at its first NUL character.
        SetProperty(schemaNS, propName, value.c_str(), options);
    }
    // False means that the property is absent, which is not an error; failures are thrown. The
    // same holds for the other getters that answer a bool.
    bool GetProperty(const char* schemaNS, const char* propName, tStringObj* value, uint32_t* options) const {
        XMPEntryResult r{};
        XMPMeta_GetProperty(handle_, schemaNS, propName, value, options,
                            &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result != 0;
    }
    bool GetProperty_Int(const char* schemaNS, const char* propName, int32_t* value, uint32_t* options) const {
        XMPEntryResult r{};
        XMPMeta_GetProperty_Int(handle_, schemaNS, propName, value, options, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result != 0;
    }
    // Asks for presence alone, without fetching the value or its options.
    bool DoesPropertyExist(const char* schemaNS, const char* propName) const {
        XMPEntryResult r{};
        XMPMeta_DoesPropertyExist(handle_, schemaNS, propName, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result != 0;
    }

    // The array options describe the array itself and the item options the new item, so the two
    // must not be swapped.
    void AppendArrayItem(const char* schemaNS, const char* arrayName, uint32_t arrayOptions, const char* itemValue,
                         uint32_t itemOptions = 0) {
        XMPEntryResult r{};
        XMPMeta_AppendArrayItem(handle_, schemaNS, arrayName, arrayOptions, itemValue, itemOptions, &r);
        xmpclient::ThrowIfFailed(r);
    }
    int32_t CountArrayItems(const char* schemaNS, const char* arrayName) const {
        XMPEntryResult r{};
        XMPMeta_CountArrayItems(handle_, schemaNS, arrayName, &r);
        xmpclient::ThrowIfFailed(r);
        // The record's answer field is converted to a signed count.
        return static_cast<int32_t>(r.int32Result);
    }
    // The index is handed on unchanged. XMP arrays count from 1, so a full walk runs from 1 up to
    // and including CountArrayItems.
    bool GetArrayItem(const char* schemaNS, const char* arrayName, int32_t index, tStringObj* value,
                      uint32_t* options) const {
        XMPEntryResult r{};
        XMPMeta_GetArrayItem(handle_, schemaNS, arrayName, index, value, options,
                             &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result != 0;
    }
    // Later items move down by one, so a loop that deletes several should run from the last to the
    // first.
    void DeleteArrayItem(const char* schemaNS, const char* arrayName, int32_t index) {
        XMPEntryResult r{};
        XMPMeta_DeleteArrayItem(handle_, schemaNS, arrayName, index, &r);
        xmpclient::ThrowIfFailed(r);
    }

    // The structure and its field are each named with a namespace of their own, and the two may
    // differ.
    void SetStructField(const char* schemaNS, const char* structName, const char* fieldNS, const char* fieldName,
                        const char* value, uint32_t options = 0) {
        XMPEntryResult r{};
        XMPMeta_SetStructField(handle_, schemaNS, structName, fieldNS, fieldName, value, options, &r);
        xmpclient::ThrowIfFailed(r);
    }
    bool GetStructField(const char* schemaNS, const char* structName, const char* fieldNS, const char* fieldName,
                        tStringObj* value, uint32_t* options) const {
        XMPEntryResult r{};
        XMPMeta_GetStructField(handle_, schemaNS, structName, fieldNS, fieldName, value, options,
                               &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result != 0;
    }

    // A qualifier is attached to a property that is named by the first two arguments; the next two
    // name the qualifier itself.
    void SetQualifier(const char* schemaNS, const char* propName, const char* qualNS, const char* qualName,
                      const char* value, uint32_t options = 0) {
        XMPEntryResult r{};
        XMPMeta_SetQualifier(handle_, schemaNS, propName, qualNS, qualName, value, options, &r);
        xmpclient::ThrowIfFailed(r);
    }
    bool GetQualifier(const char* schemaNS, const char* propName, const char* qualNS, const char* qualName,
                      tStringObj* value, uint32_t* options) const {
        XMPEntryResult r{};
        XMPMeta_GetQualifier(handle_, schemaNS, propName, qualNS, qualName, value, options,
                             &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result != 0;
    }

    // Answers the last status of the caller's output function (all bits set when it threw).
    uint32_t DumpObject(XMP_TextOutputProc outProc, void* refCon) const {
        XMPEntryResult r{};
        // The client's function and its refCon travel through the entry to the wrapper, which
        // makes the actual call. An exception thrown by the client thus turns into a status before
        // it could unwind through the toolkit's C frames.
        XMPMeta_DumpObject(handle_, outProc, refCon, &xmpclient::TextOutputWrapper, &r);
        xmpclient::ThrowIfFailed(r);
        return r.int32Result;
    }

private:
    static void AddRef(XMPMetaRef handle) {
        XMPEntryResult r{};
        XMPMeta_AddRef(handle, &r);
        xmpclient::ThrowIfFailed(r);
    }
    // Throws on failure, which is why the destructor calls the entry directly.
    static void Release(XMPMetaRef handle) {
        XMPEntryResult r{};
        XMPMeta_Release(handle, &r);
        xmpclient::ThrowIfFailed(r);
    }

    XMPMetaRef handle_ = nullptr;
};

// Path helpers that need no metadata object. The composed path can be given as the property name
// to the TXMPMeta methods, which is how nested items are reached.
template <class tStringObj>
class TXMPUtils {
public:
    static void ComposeArrayItemPath(const char* schemaNS, const char* arrayName, int32_t itemIndex,
                                     tStringObj* fullPath) {
        XMPEntryResult r{};
        XMPUtils_ComposeArrayItemPath(schemaNS, arrayName, itemIndex, fullPath,
                                      &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
    }
    static void ComposeStructFieldPath(const char* schemaNS, const char* structName, const char* fieldNS,
                                       const char* fieldName, tStringObj* fullPath) {
        XMPEntryResult r{};
        XMPUtils_ComposeStructFieldPath(schemaNS, structName, fieldNS, fieldName, fullPath,
                                        &xmpclient::AssignStringCallback<tStringObj>, &r);
        xmpclient::ThrowIfFailed(r);
    }
};

// An embedded picture: codes, a description and the image, owned or borrowed.
template <class tStringObj>
class TXMPAlbumArt {
public:
    TXMPAlbumArt() = default;
    TXMPAlbumArt(uint32_t imageSize, const uint8_t* imageData, bool copyData, uint8_t usage, uint8_t format,
                 uint8_t type, const tStringObj& description)
        : usage_(usage), format_(format), description_(description), type_(type) {
        // With copyData set, an empty or null image throws out of the constructor. Without it the
        // object is simply made with no image.
        SetImageData(imageSize, imageData, copyData);
    }
    TXMPAlbumArt(const TXMPAlbumArt& other)
        : usage_(other.usage_), format_(other.format_), description_(other.description_), type_(other.type_) {
        // The copy owns its bytes even when the other object only borrowed them, so it does not
        // depend on that buffer.
        CopyImageFrom(other);
    }
    TXMPAlbumArt& operator=(const TXMPAlbumArt& other) {
        // Without this return, FreeImage would drop the very image that is about to be copied.
        if (this == &other) return *this;
        usage_ = other.usage_;
        format_ = other.format_;
        description_ = other.description_;
        type_ = other.type_;
        FreeImage();
        CopyImageFrom(other);
        return *this;
    }
    virtual ~TXMPAlbumArt() { FreeImage(); }

    // The new image is taken before the old one goes, so the object's own image may be set
    // again; borrowing its own bytes makes a copy, as they are about to be freed.
    void SetImageData(uint32_t imageSize, const uint8_t* imageData, bool copyData) {
        // Tells whether the given pointer lies inside the image this object owns; a borrowed image
        // does not count.
        const bool ownBytes = owned_ && imageData && imageData >= imageData_ && imageData < imageData_ + imageSize_;
        // Limits the size to what remains behind the pointer: in an image of 100 bytes, a pointer
        // at offset 60 with a size of 80 gives 40.
        if (ownBytes) imageSize = std::min(imageSize, static_cast<uint32_t>(imageData_ + imageSize_ - imageData));
        if (copyData || (ownBytes && imageSize != 0)) {
            // Reached only when a copy was asked for, as the other way in requires a pointer and a
            // size above 0. The old image is gone by the time this throws.
            if (imageSize == 0 || !imageData) {
                FreeImage();
                throw XMP_Error(4, "Invalid required arguments");
            }
            // Allocated and filled before the old image is freed, since the source may lie inside
            // it. A failed allocation also leaves the old image in place.
            auto* owned = new uint8_t[imageSize];
            std::memcpy(owned, imageData, imageSize);
            FreeImage();
            imageData_ = owned;
            imageSize_ = imageSize;
            owned_ = true;
            return;
        }
        // Borrowing keeps just the pointer, so the caller must keep the bytes alive while this
        // object refers to them. A null pointer or a size of 0 clears the image.
        FreeImage();
        if (imageData && imageSize != 0) {
            // The cast is needed because one member serves owned and borrowed images. Borrowed
            // bytes are not written to or deleted here.
            imageData_ = const_cast<uint8_t*>(imageData);
            imageSize_ = imageSize;
        }
    }
    // Passing null asks for the size alone. A pointer to an owned image is good until the image is
    // set again, the object is assigned to or it is destroyed.
    uint32_t GetImageData(const uint8_t** imageData = nullptr) const {
        if (imageData) *imageData = imageData_;
        return imageSize_;
    }
    bool OwnsImage() const { return owned_; }
    uint8_t Usage() const { return usage_; }
    uint8_t Format() const { return format_; }
    uint8_t Type() const { return type_; }
    const tStringObj& Description() const { return description_; }

private:
    // Only owned bytes are deleted, and all three fields are reset, so a second call does nothing.
    void FreeImage() {
        if (owned_) delete[] imageData_;
        imageData_ = nullptr;
        imageSize_ = 0;
        owned_ = false;
    }
    void CopyImageFrom(const TXMPAlbumArt& other) {
        // An empty source is skipped because asking SetImageData to copy nothing throws.
        if (other.imageData_ && other.imageSize_ != 0) SetImageData(other.imageSize_, other.imageData_, true);
    }

    uint8_t usage_ = 0;
    uint8_t format_ = 0;
    tStringObj description_;
    uint8_t type_ = 0;
    uint8_t* imageData_ = nullptr;
    uint32_t imageSize_ = 0;
    // True only while imageData_ points to an array allocated by SetImageData; it decides whether
    // FreeImage deletes.
    bool owned_ = false;
};

using SXMPMeta = TXMPMeta<std::string>;
using SXMPUtils = TXMPUtils<std::string>;
using SXMPAlbumArt = TXMPAlbumArt<std::string>;
