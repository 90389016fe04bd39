// XMP packets. Read mode (first byte even): the rest is a packet, refused with an error or
// parsed; a parsed packet serialises as a packet that parses and serialises the same. Write mode
// (odd): the rest is a list of edits (set a property, array item, struct field or qualifier,
// delete) that each succeed or fail; whatever the edits leave serialises as a packet that
// parses and serialises the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "xmp/VornexXMP.h"

namespace {

void Store(void* client, const char* text, uint32_t length) { static_cast<std::string*>(client)->assign(text, length); }

class Meta {
public:
    Meta() {
        XMPEntryResult r{};
        XMPMeta_Create(&r);
        FUZZ_CHECK(r.errMessage == nullptr);
        meta_ = r.ptrResult;
    }
    ~Meta() {
        XMPEntryResult r{};
        XMPMeta_Release(meta_, &r);
    }
    Meta(const Meta&) = delete;
    Meta& operator=(const Meta&) = delete;
    XMPMetaRef get() const { return meta_; }

    bool Parse(std::string_view packet) {
        XMPEntryResult r{};
        XMPMeta_ParseFromBuffer(meta_, packet.data(), uint32_t(packet.size()), 0, &r);
        return r.errMessage == nullptr;
    }
    std::string Serialize() {
        std::string text;
        XMPEntryResult r{};
        XMPMeta_SerializeToBuffer(meta_, &text, 0, 0, "\n", " ", 0, &Store, &r);
        FUZZ_CHECK(r.errMessage == nullptr);
        return text;
    }

private:
    XMPMetaRef meta_ = nullptr;
};

using fuzzsupport::Fields;

void Edit(Meta& meta, Fields& fields) {
    XMPEntryResult r{};
    const uint32_t op = fields.Number() % 5;
    const std::string ns = fields.Next(), name = fields.Next(), value = fields.Next();
    switch (op) {
        case 0: XMPMeta_SetProperty(meta.get(), ns.c_str(), name.c_str(), value.c_str(), fields.Number(), &r); break;
        case 1:
            XMPMeta_AppendArrayItem(meta.get(), ns.c_str(), name.c_str(), fields.Number(), value.c_str(), 0, &r);
            break;
        case 2: {
            const std::string fieldNS = fields.Next(), field = fields.Next();
            XMPMeta_SetStructField(meta.get(), ns.c_str(), name.c_str(), fieldNS.c_str(), field.c_str(), value.c_str(),
                                   0, &r);
            break;
        }
        case 3: {
            const std::string qualNS = fields.Next(), qual = fields.Next();
            XMPMeta_SetQualifier(meta.get(), ns.c_str(), name.c_str(), qualNS.c_str(), qual.c_str(), value.c_str(), 0,
                                 &r);
            break;
        }
        default: XMPMeta_DeleteProperty(meta.get(), ns.c_str(), name.c_str(), &r); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzzsupport::ForgetLogs();
    xmp::testing::ResetXMP();  // namespaces registered by earlier inputs
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    {
        Meta meta;
        if (data[0] & 1) {
            Fields fields(rest);
            for (int edits = 0; fields.More() && edits < 64; ++edits) Edit(meta, fields);
        } else if (!meta.Parse(rest)) {
            return 0;
        }
        text = meta.Serialize();
    }
    Meta again;
    FUZZ_CHECK(again.Parse(text));
    FUZZ_CHECK(again.Serialize() == text);
    return 0;
}
