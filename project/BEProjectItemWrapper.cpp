/*
 * Puts an application-side wrapper around one back-end project item. The constructor fixes the
 * wrapper's type from the item's kind; later calls query the item for the interface they need, so
 * an item lacking that interface yields a default value or false. Renaming runs as a locked action
 * on the item's executor, while paths and properties are written directly. The factory functions
 * at the end wrap newly created bins and files, which do not yet belong to a project through this
 * code.
 */
#include <tbs/project/BEProjectItemWrapper.h>

#include "be/Properties.h"
#include "project/ProjectItems.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;
using qelcore::utility::ImmutableString;

namespace {

// Bins and the root both count as containers, so callers need not treat the root as a special
// case; an unlisted kind becomes Unknown.
BEPRojectItemWrapperType TypeOfKind(int32_t kind) {
    switch (kind) {
        case BE::kProjectItemType_Bin:
        case BE::kProjectItemType_Root:
            return kBEProjectItemWrapperType_Container;
        case BE::kProjectItemType_Clip:
        case BE::kProjectItemType_Other:
            return kBEProjectItemWrapperType_File;
        default:
            return kBEProjectItemWrapperType_Unknown;
    }
}

}  // namespace

BEProjectItemWrapper::BEProjectItemWrapper(const BEProjectItemHandle* handle) : handle_(handle) {
    // With no handle the call still goes through CheckedGet, on an empty reference, instead of
    // quietly leaving a default type.
    const InterfaceRef<BE::IProjectItem> empty;
    type_ = TypeOfKind((handle_ ? handle_->item : empty).CheckedGet()->GetType());
}

BEProjectItemWrapper::BEProjectItemWrapper(BEProjectItemWrapper&& other) noexcept
    : handle_(std::move(other.handle_)), type_(other.type_), documentGuid_(other.documentGuid_) {}

BEProjectItemWrapper::~BEProjectItemWrapper() = default;

// Gives 0 both without a handle and for an item that is no node, so 0 must not be used as an id.
int64_t BEProjectItemWrapper::GetItemID() const {
    if (!handle_) return 0;
    auto node = Query<BE::INode>(handle_->item);
    return node ? static_cast<int64_t>(node->GetNodeID()) : 0;
}

UTF16String BEProjectItemWrapper::GetName() const {
    const InterfaceRef<BE::IProjectItem> empty;
    return (handle_ ? handle_->item : empty).CheckedGet()->GetName();
}

// The back end is asked first whether the name is allowed, and the rename action is built only
// inside the locked run. A negative result of that run means failure.
bool BEProjectItemWrapper::SetName(const UTF16String& name) const {
    if (!handle_) return false;
    auto actions = Query<BE::IProjectItemActions>(handle_->item);
    if (!actions || !actions->CanRename(name)) return false;
    const auto& item = handle_->item;
    return RunLockedAction(Query<BE::IExecutor>(item), [&] { return actions->CreateRenameAction(name); }) >= 0;
}

UTF16String BEProjectItemWrapper::GetPath() const {
    if (!handle_) return {};
    auto file = Query<BE::IFileProjectItem>(handle_->item);
    return file ? file->GetPath() : UTF16String();
}

void BEProjectItemWrapper::SetPath(const UTF16String& path) {
    if (!handle_) return;
    if (auto file = Query<BE::IFileProjectItem>(handle_->item)) file->SetPath(path);
}

// The handle is tested first, because the lambda dereferences it. Both readers go through
// ReadOfOwnType, so the overload chosen by the caller decides which stored type is expected.
bool BEProjectItemWrapper::GetProperty(const ImmutableString& key, UTF16String& value) const {
    return handle_ && ReadOfOwnType([&] { return GetStringProperty(Query<BE::IProperties>(handle_->item), key, value); });
}

bool BEProjectItemWrapper::GetProperty(const ImmutableString& key, bool& value) const {
    return handle_ && ReadOfOwnType([&] { return GetBoolProperty(Query<BE::IProperties>(handle_->item), key, value); });
}

bool BEProjectItemWrapper::SetProperty(const ImmutableString& key, const UTF16String& value) {
    // An empty text is written too: the item's property is set to it.
    return handle_ &&
           WriteCheckedProperty(handle_->item, key, BE::SerializeableValue<std::string>(qelcore::string::UTF16to8(value)));
}

bool BEProjectItemWrapper::SetProperty(const ImmutableString& key, bool value) {
    return handle_ && WriteCheckedProperty(handle_->item, key, BE::SerializeableValue<bool>(value));
}

bool BEProjectItemWrapper::RemoveProperty(const ImmutableString& key) {
    if (!handle_) return false;
    auto store = Query<BE::IProperties>(handle_->item);
    if (!store) return false;
    // A read-only key is reported and kept; the test must come before Remove.
    if (store->IsReadOnly(key)) {
        WarnReadOnlyProperty(store);
        return false;
    }
    return store->Remove(key);
}

namespace projectitemwrapperfactory {

boost::intrusive_ptr<BEProjectItemWrapper> CreateContainerProjectItemWrapper(const UTF16String& name) {
    return MakeProjectItemWrapper(BE::ProjectItemFactory::CreateBinProjectItem(name));
}

boost::intrusive_ptr<BEProjectItemWrapper> CreateFileProjectItemWrapper(const UTF16String& path) {
    return MakeProjectItemWrapper(BE::ProjectItemFactory::CreateFileProjectItem(path));
}

}  // namespace projectitemwrapperfactory
}  // namespace tbs::project
