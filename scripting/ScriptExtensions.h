#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <typeindex>
#include <utility>

#include <tbs/scripting/ScriptingHandlers.h>

#include "qelcore/Guid.h"
#include "qelscripting/Scripting.h"

// The library's script components and how they are defined and registered with the engine.
namespace tbs::scripting {

namespace dom {

/// "isOffline" and "document" of clip items.
class ClipProjectItemObjectExt : public qelscripting::ScriptComponent {
public:
    ~ClipProjectItemObjectExt() override;
    bool GetIsOffline();
    ScriptObjectPtr GetDocument();
};

/// "create", "remove" and "move" of folders.
class FolderItemObjectExt : public qelscripting::ScriptComponent {
public:
    ~FolderItemObjectExt() override;
    ScriptObjectPtr Create(const ScriptObjectPtr& parameter);
    bool Remove(const ScriptObjectPtr& item);
    bool Move(const ScriptObjectPtr& item, const ScriptObjectPtr& newParent);
};

/// "isBusy", "activate", "close", "save" and "saveAs" of projects.
class ProjectObjectExt : public qelscripting::ScriptComponent {
public:
    ~ProjectObjectExt() override;
    bool GetIsBusy();
    bool Activate();
    AnonObjectPtr Close(const ScriptObjectPtr& closeParameter);
    AnonObjectPtr Save();
    AnonObjectPtr SaveAs(const qelcore::UTF16String& path);
};

/// Register the component with the engine; `define` adds its members when the engine makes
/// its definition.
void RegisterClipProjectItemObjectExt(const std::function<void()>& define);
void RegisterFolderItemObjectExt(const std::function<void()>& define);
void RegisterProjectObjectExt(const std::function<void()>& define);

}  // namespace dom

/// Member definitions: add the members to the engine's current definition when it is the
/// component's.
void DefineClipProjectItemObjectExtMembers();
void DefineFolderItemObjectExtMembers();
void DefineProjectObjectExtMembers();

/// The GUID of the project of the component's host object: a project object's own, a
/// project item object's project's; the null GUID otherwise (and for a detached item).
/// NullPtrException naming BE::INode for an item that is no node.
qelcore::utility::Guid GetProjectGuidForScriptObject(const qelscripting::ScriptComponent* component);
/// The host project item object's item ID; 0 for any other host or a null component.
int64_t GetProjectItemIdForScriptObject(const qelscripting::ScriptComponent* component);

/// A load-time registration of one component class; at unload the class leaves the object
/// factory unless the application is terminating.
class ScriptClassRegistration {
public:
    ScriptClassRegistration(std::type_index type, void (*registration)(const std::function<void()>&),
                            const std::function<void()>& define);
    ~ScriptClassRegistration();
    ScriptClassRegistration(const ScriptClassRegistration&) = delete;
    ScriptClassRegistration& operator=(const ScriptClassRegistration&) = delete;

private:
    std::type_index type_;
};

namespace detail {

/// Stores `handler` in `stored`; the previous handler is released after the store.
template <typename T>
void ReplaceHandler(std::shared_ptr<T>& stored, const std::shared_ptr<T>& handler) {
    auto previous = std::exchange(stored, handler);
}

/// The stored handler; InternalErrorException with `missing` when there is none.
template <typename T>
const std::shared_ptr<T>& RequireHandler(const std::shared_ptr<T>& stored, const char* missing) {
    if (!stored) throw qelscripting::InternalErrorException(missing);
    return stored;
}

using qelscripting::definition::ScriptItemDefinitionBase;
using qelscripting::definition::ScriptObjectDefinitionBase;

/// Every member carries these attributes, flag false and no second attributes.
constexpr uint32_t kMemberAttributes = 0x400000;
constexpr uint32_t kComponentObjectFlag = 0x8000;

constexpr uint32_t ItemFlags(uint32_t attributes, uint32_t attributes2, bool flag, uint32_t kind) {
    return (attributes & 0x580000) | (attributes2 & 0x60000) | (static_cast<uint32_t>(flag) << 6) | kind;
}

/// The engine's current definition when it is C's, else null.
template <typename C>
ScriptObjectDefinitionBase* CurrentDefinitionOf() {
    return dynamic_cast<qelscripting::definition::ScriptComponentDefinition<C>*>(ScriptObjectDefinitionBase::sCurrent());
}

template <typename C, typename R>
void AddProperty(const char* name, R (C::*getter)(), const char* description) {
    auto* definition = CurrentDefinitionOf<C>();
    if (!definition) return;
    auto resultType = std::make_shared<qelscripting::PropertyType<R>>();
    definition->AddProperty(std::make_shared<ScriptItemDefinitionBase>(
        ItemFlags(kMemberAttributes, 0, false, ScriptItemDefinitionBase::kKindProperty), name, resultType,
        std::vector<std::shared_ptr<qelscripting::TypeBase>>{}, description,
        [getter, resultType](const qelscripting::ArgumentList*, qelscripting::ResultMap* result,
                             qelscripting::ScriptComponent* component) {
            if (auto* self = dynamic_cast<C*>(component)) resultType->Validate((self->*getter)(), result);
        }));
}

template <typename C, typename R, typename... P, typename... PT, size_t... I>
void Invoke(C* self, R (C::*method)(P...), [[maybe_unused]] const qelscripting::ArgumentList* arguments,
            qelscripting::ResultMap* result, const qelscripting::PropertyType<R>& resultType, std::index_sequence<I...>,
            const std::shared_ptr<PT>&... parameters) {
    // A braced list converts the arguments in order, the first one first.
    std::tuple<std::decay_t<P>...> values{parameters->Validate(I, arguments)...};
    resultType.Validate(std::apply([&](auto&... v) { return (self->*method)(v...); }, values), result);
}

template <typename C, typename R, typename... P, typename... PT>
void AddMethod(const char* name, R (C::*method)(P...), const char* description, std::shared_ptr<PT>... parameters) {
    static_assert(sizeof...(P) == sizeof...(PT), "one parameter type per parameter");
    auto* definition = CurrentDefinitionOf<C>();
    if (!definition) return;
    auto resultType = std::make_shared<qelscripting::PropertyType<R>>();
    definition->AddProperty(std::make_shared<ScriptItemDefinitionBase>(
        ItemFlags(kMemberAttributes, 0, false, ScriptItemDefinitionBase::kKindMethod), name, resultType,
        std::vector<std::shared_ptr<qelscripting::TypeBase>>{parameters...}, description,
        [method, resultType, parameters...](const qelscripting::ArgumentList* arguments, qelscripting::ResultMap* result,
                                            qelscripting::ScriptComponent* component) {
            if (auto* self = dynamic_cast<C*>(component))
                Invoke(self, method, arguments, result, *resultType, std::index_sequence_for<PT...>(), parameters...);
        }));
}

/// The definition of C, added once under C's type name; the definitions are marked changed.
template <typename C>
void AddComponentDefinition(const std::function<void()>& define) {
    auto& definitions = qelscripting::definition::ScriptDefinitions::GetInstance();
    const std::string name = typeid(C).name();
    if (!definitions.FindDefinition(name)) {
        auto definition = std::make_shared<qelscripting::definition::ScriptComponentDefinition<C>>(name);
        definition->AddObjectFlag(kComponentObjectFlag);
        {
            qelscripting::definition::ScriptDefinitionContext context(definition.get());
            if (define) define();
        }
        definitions.AddComponentDefinition(name, definition);
    }
    definitions.MarkChanged();
}

/// Component C extends the script objects of host class H.
template <typename C, typename H>
void RegisterComponent(const std::function<void()>& define) {
    qelscripting::factory::ScriptObjectFactory::GetInstance().RegisterComponent(typeid(C),
                                                                                [define] { AddComponentDefinition<C>(define); });
    qelscripting::definition::ScriptDefinitions::GetInstance().AddComponentName(typeid(H).name(), typeid(C).name());
}

}  // namespace detail
}  // namespace tbs::scripting
