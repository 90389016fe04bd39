/*
 * Creates typed values from a type code and text, and lets tests reach the read-only marks and
 * write flags of a property store, whether it belongs to a model node or is a back-end store.
 */
#include "be/Properties.h"

#include "be/BackendServices.h"
#include "be/model/Node.h"

namespace BE {

std::unique_ptr<SerializeableValueBase> CreateSerializeableValue(uint32_t typeCode, const std::string& text) {
    std::unique_ptr<SerializeableValueBase> value;
    switch (typeCode) {
        case kTypeCode_Int32: value = std::make_unique<SerializeableValue<int32_t>>(); break;
        case kTypeCode_UInt32: value = std::make_unique<SerializeableValue<uint32_t>>(); break;
        // TickTime shares this code, so a time comes back as a plain int64_t of ticks. Assign
        // compares codes only, so the result can still be assigned to a TickTime value.
        case kTypeCode_Int64: value = std::make_unique<SerializeableValue<int64_t>>(); break;
        case kTypeCode_Float: value = std::make_unique<SerializeableValue<float>>(); break;
        case kTypeCode_String: value = std::make_unique<SerializeableValue<std::string>>(); break;
        case kTypeCode_Bool: value = std::make_unique<SerializeableValue<bool>>(); break;
        default: return nullptr;
    }
    // Text that does not convert gives null, not a default value: for kTypeCode_Int32, "12x" fails
    // on the trailing character and "3000000000" on the range check.
    if (value->FromString(text) != Conversion::Result::kSuccess) return nullptr;
    return value;
}

namespace testing {

void SetPropertyReadOnly(const InterfaceRef<IProperties>& store, const char* key, bool readOnly) {
    if (auto node = model::ImplOf<model::Node>(store)) node->Properties().SetReadOnly(IProperties::Key(key), readOnly);
    else if (auto* backend = detail::FindBackendPropertyStore(store)) backend->SetReadOnly(IProperties::Key(key), readOnly);
}

uint32_t GetLastWriteFlag(const InterfaceRef<IProperties>& store, const char* key) {
    if (auto* backend = detail::FindBackendPropertyStore(store)) return backend->GetLastWriteFlag(IProperties::Key(key));
    auto node = model::ImplOf<model::Node>(store);
    // 0 also stands for a store of neither kind, so it does not prove that the key exists.
    return node ? node->Properties().GetLastWriteFlag(IProperties::Key(key)) : 0;
}

}  // namespace testing
}  // namespace BE
