#pragma once

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>

#include "be/Project.h"
#include "qelcore/Guid.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"

namespace tbs::project {

/// The back-end item a wrapper stands for.
struct TBS_API BEProjectItemHandle {
    qelcore::classref::InterfaceRef<BE::IProjectItem> item;
};

/// What kind of item a wrapper stands for, fixed when it is made.
enum BEPRojectItemWrapperType : int32_t {
    kBEProjectItemWrapperType_File = 0,       ///< a file or clip item
    kBEProjectItemWrapperType_Container = 1,  ///< a folder or the project's root
    kBEProjectItemWrapperType_Unknown = 2,    ///< an item of a kind the library does not know
};

/// The application's handle on one item of a back-end project. Holds no copy of the item's
/// data: every query goes to the back end at the time of the call. Two wrappers stand for
/// the same item when their handles refer to the same back-end object.
class TBS_API BEProjectItemWrapper : public qelcore::utility::RefCountedObject {
public:
    /// Takes ownership of `handle`. Throws qelcore::config::NullPtrException naming
    /// BE::IProjectItem (and deletes the handle) when it refers to no item.
    explicit BEProjectItemWrapper(const BEProjectItemHandle* handle);
    /// Takes over `other`'s handle; `other` is left without one and must not be used.
    BEProjectItemWrapper(BEProjectItemWrapper&& other) noexcept;
    BEProjectItemWrapper(const BEProjectItemWrapper&) = delete;
    BEProjectItemWrapper& operator=(const BEProjectItemWrapper&) = delete;
    ~BEProjectItemWrapper() override;

    /// The handle; it stays owned by the wrapper. Null for a moved-from wrapper.
    const BEProjectItemHandle* GetBEProjectItemHandle() const { return handle_.get(); }
    BEPRojectItemWrapperType GetType() const { return type_; }

    /// A GUID the application keeps with the item; the library never reads it.
    const qelcore::utility::Guid& GetDocumentGuid() const { return documentGuid_; }
    void SetDocumentGuid(const qelcore::utility::Guid& guid) { documentGuid_ = guid; }

    /// The item's node id; 0 when the item is no node.
    int64_t GetItemID() const;
    /// Throws NullPtrException naming BE::IProjectItem for a wrapper without an item.
    qelcore::UTF16String GetName() const;
    /// Renames through a back-end rename action; false when the back end refuses the name
    /// or the action fails.
    bool SetName(const qelcore::UTF16String& name) const;
    /// The media path of a file item; empty for every other item.
    qelcore::UTF16String GetPath() const;
    /// Sets the media path of a file item; does nothing for every other item.
    void SetPath(const qelcore::UTF16String& path);

    /// Read a typed property into `value`; false (value untouched) when the item has no
    /// store, the key is absent or it holds a value of another type.
    bool GetProperty(const qelcore::utility::ImmutableString& key, qelcore::UTF16String& value) const;
    bool GetProperty(const qelcore::utility::ImmutableString& key, bool& value) const;
    /// Write a typed property. A read-only key is not written: false, and
    /// BE::OverrideReadOnlyPropertyWarningMessage is broadcast on the store's station.
    bool SetProperty(const qelcore::utility::ImmutableString& key, const qelcore::UTF16String& value);
    bool SetProperty(const qelcore::utility::ImmutableString& key, bool value);
    /// A text literal would otherwise pick the bool form.
    bool SetProperty(const qelcore::utility::ImmutableString& key, const char16_t* value) {
        return SetProperty(key, qelcore::UTF16String(value));
    }
    /// Removes a property; true when it was removed. A read-only key is kept and warned
    /// about as by SetProperty.
    bool RemoveProperty(const qelcore::utility::ImmutableString& key);

private:
    std::unique_ptr<const BEProjectItemHandle> handle_;
    BEPRojectItemWrapperType type_ = kBEProjectItemWrapperType_Unknown;
    qelcore::utility::Guid documentGuid_;
};

/// New back-end items that belong to no project yet, wrapped; add them with
/// BEProjectWrapper::AddProjectItems.
namespace projectitemwrapperfactory {
/// A folder named `name`.
TBS_API boost::intrusive_ptr<BEProjectItemWrapper> CreateContainerProjectItemWrapper(const qelcore::UTF16String& name);
/// A file item for the media at `path`.
TBS_API boost::intrusive_ptr<BEProjectItemWrapper> CreateFileProjectItemWrapper(const qelcore::UTF16String& path);
}  // namespace projectitemwrapperfactory

}  // namespace tbs::project
