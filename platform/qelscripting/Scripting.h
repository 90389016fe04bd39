#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>

#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"

// The scripting engine as far as the library extends it: script objects with components,
// component definitions and their members, and the object factory that builds definitions
// on demand. There is no interpreter; tests call members by name (testing::CallMember).
namespace qelscripting {

/// A fault in the engine's or an extension's own logic, reported to the script.
class InternalErrorException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A script passed an argument of the wrong type.
class ArgumentTypeException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

using ScriptContextHandle = int;
constexpr ScriptContextHandle kScriptContextHandle_Invalid = -1;

/// Whether the application is shutting down (settable; false at start).
bool WillAppTerminate();
void SetWillAppTerminate(bool terminating);

/// The state one script runs in.
class ScriptContext : public qelcore::utility::RefCountedObject {
public:
    explicit ScriptContext(ScriptContextHandle handle) : handle_(handle) {}
    ScriptContextHandle GetHandle() const { return handle_; }

private:
    ScriptContextHandle handle_;
};

/// A new context under a fresh handle; kept until testing::Reset.
boost::intrusive_ptr<ScriptContext> CreateScriptContext();
/// The context of `handle`; null when there is none.
boost::intrusive_ptr<ScriptContext> FindScriptContext(ScriptContextHandle handle);

class ScriptObjectBase : public qelcore::utility::RefCountedObject {
public:
    void SetContext(const boost::intrusive_ptr<ScriptContext>& context) { context_ = context; }
    const boost::intrusive_ptr<ScriptContext>& GetContext() const { return context_; }
    ScriptContextHandle GetContextHdl() const { return context_ ? context_->GetHandle() : kScriptContextHandle_Invalid; }

private:
    boost::intrusive_ptr<ScriptContext> context_;
};

namespace definition {
class ScriptObjectDefinitionBase;
}

class ScriptComponent;

/// An object scripts see. Its components are made by the engine when a member needs them.
class ScriptObject : public ScriptObjectBase {
public:
    explicit ScriptObject(std::string className) : className_(std::move(className)) {}
    ~ScriptObject() override;
    const std::string& GetClassName() const { return className_; }

    /// The component that `definition` makes for this object, made on first use; null when
    /// the definition makes none.
    ScriptComponent* GetComponent(const std::shared_ptr<definition::ScriptObjectDefinitionBase>& definition);

private:
    std::string className_;
    std::map<std::string, boost::intrusive_ptr<ScriptComponent>> components_;
};

/// An object without a class of its own (results handed back to scripts).
class AnonObject : public ScriptObject {
public:
    AnonObject() : ScriptObject("Object") {}
};

/// Extra members of the objects of a host class. The host owns its components.
class ScriptComponent : public ScriptObjectBase {
public:
    ScriptComponent() = default;
    void SetDefinition(std::shared_ptr<definition::ScriptObjectDefinitionBase> definition) { definition_ = std::move(definition); }
    const std::shared_ptr<definition::ScriptObjectDefinitionBase>& GetDefinition() const { return definition_; }
    ScriptObject* GetHostObjectPtr() const { return host_; }
    void SetHostObjectPtr(ScriptObject* host) { host_ = host; }

private:
    std::shared_ptr<definition::ScriptObjectDefinitionBase> definition_;
    ScriptObject* host_ = nullptr;
};

using ArgumentList = std::vector<std::shared_ptr<boost::any>>;
using ResultMap = std::map<std::string, std::shared_ptr<boost::any>>;
/// The key under which a member's answer is stored.
inline constexpr const char* kResultKey = "result";

/// Type of a member's result or of one of its parameters.
class TypeBase {
public:
    virtual ~TypeBase() = default;
    virtual std::string GetTypeName() const = 0;
    virtual const std::string& GetName() const { return name_; }

protected:
    std::string name_;
};

template <typename T>
std::string TypeNameOf();
template <>
inline std::string TypeNameOf<bool>() { return "bool"; }
template <>
inline std::string TypeNameOf<qelcore::UTF16String>() { return "wstring"; }
template <>
inline std::string TypeNameOf<boost::intrusive_ptr<ScriptObject>>() { return "object"; }
template <>
inline std::string TypeNameOf<boost::intrusive_ptr<AnonObject>>() { return "anon"; }

/// A result type: stores the answer in the result map.
template <typename T>
class PropertyType : public TypeBase {
public:
    std::string GetTypeName() const override { return TypeNameOf<T>(); }
    void Validate(const T& value, ResultMap* result) const {
        if (result) (*result)[kResultKey] = std::make_shared<boost::any>(value);
    }
};

/// A parameter type: takes argument `index`, or the default when the script passed none.
template <typename T>
class ParameterType : public TypeBase {
public:
    explicit ParameterType(std::string name, T defaultValue = T()) : default_(std::move(defaultValue)) { name_ = std::move(name); }
    /// A script object of class `className` (an empty class name accepts any).
    ParameterType(std::string className, std::string name, T defaultValue)
        : className_(std::move(className)), default_(std::move(defaultValue)) {
        name_ = std::move(name);
    }
    std::string GetTypeName() const override { return className_.empty() ? TypeNameOf<T>() : className_; }
    const std::string& GetClassName() const { return className_; }

    T Validate(size_t index, const ArgumentList* arguments) const {
        if (!arguments || index >= arguments->size() || !(*arguments)[index] || (*arguments)[index]->empty()) return default_;
        const auto* value = boost::any_cast<T>((*arguments)[index].get());
        if (!value) throw ArgumentTypeException("argument '" + name_ + "' is not of type " + GetTypeName());
        if constexpr (std::is_same_v<T, boost::intrusive_ptr<ScriptObject>>) {
            if (*value && !className_.empty() && (*value)->GetClassName() != className_)
                throw ArgumentTypeException("argument '" + name_ + "' is not a " + className_);
        }
        return *value;
    }

private:
    std::string className_;
    T default_;
};

namespace definition {

using ItemFunction = std::function<void(const ArgumentList*, ResultMap*, ScriptComponent*)>;

/// One member: a property (kind bit 1) or a method (kind bit 4).
class ScriptItemDefinitionBase {
public:
    static constexpr uint32_t kKindProperty = 1;
    static constexpr uint32_t kKindMethod = 4;

    ScriptItemDefinitionBase(uint32_t flags, std::string name, std::shared_ptr<TypeBase> resultType,
                             std::vector<std::shared_ptr<TypeBase>> parameters, std::string description, ItemFunction function)
        : flags_(flags), name_(std::move(name)), resultType_(std::move(resultType)), parameters_(std::move(parameters)),
          description_(std::move(description)), function_(std::move(function)) {}

    uint32_t GetFlags() const { return flags_; }
    const std::string& GetName() const { return name_; }
    const std::shared_ptr<TypeBase>& GetResultType() const { return resultType_; }
    const std::vector<std::shared_ptr<TypeBase>>& GetParameters() const { return parameters_; }
    const std::string& GetDescription() const { return description_; }
    bool IsMethod() const { return (flags_ & kKindMethod) != 0; }
    void Invoke(const ArgumentList* arguments, ResultMap* result, ScriptComponent* component) const {
        if (function_) function_(arguments, result, component);
    }

private:
    uint32_t flags_;
    std::string name_;
    std::shared_ptr<TypeBase> resultType_;
    std::vector<std::shared_ptr<TypeBase>> parameters_;
    std::string description_;
    ItemFunction function_;
};

/// The definition of a script class or component: flags and members.
class ScriptObjectDefinitionBase : public std::enable_shared_from_this<ScriptObjectDefinitionBase> {
public:
    ScriptObjectDefinitionBase(std::string name, std::string parentName)
        : name_(std::move(name)), parentName_(std::move(parentName)) {}
    virtual ~ScriptObjectDefinitionBase() = default;

    const std::string& GetName() const { return name_; }
    const std::string& GetParentName() const { return parentName_; }
    void AddObjectFlag(uint32_t flag) { flags_ |= flag; }
    uint32_t GetObjectFlags() const { return flags_; }
    /// Adds a member (properties and methods alike); a second member of one name replaces it.
    void AddProperty(std::shared_ptr<ScriptItemDefinitionBase> item);
    const ScriptItemDefinitionBase* FindItem(const std::string& name) const;
    const std::vector<std::shared_ptr<ScriptItemDefinitionBase>>& GetItems() const { return items_; }

    /// A new component for `host`, or null for definitions of plain classes.
    virtual boost::intrusive_ptr<ScriptComponent> CreateComponent(ScriptObject* host) { (void)host; return nullptr; }

    /// The definition being filled (inside a ScriptDefinitionContext); null outside.
    static ScriptObjectDefinitionBase*& sCurrent();

private:
    std::string name_;
    std::string parentName_;
    uint32_t flags_ = 0;
    std::vector<std::shared_ptr<ScriptItemDefinitionBase>> items_;
};

/// The definition of component class C: makes a C per host object, with the host's context.
template <typename C>
class ScriptComponentDefinition : public ScriptObjectDefinitionBase {
public:
    explicit ScriptComponentDefinition(std::string name) : ScriptObjectDefinitionBase(std::move(name), std::string()) {}
    boost::intrusive_ptr<ScriptComponent> CreateComponent(ScriptObject* host) override {
        boost::intrusive_ptr<C> component(new C());
        component->SetHostObjectPtr(host);
        component->SetContext(host ? host->GetContext() : nullptr);
        component->SetDefinition(shared_from_this());
        return component;
    }
};

/// Makes `definition` the current one while it lives.
class ScriptDefinitionContext {
public:
    explicit ScriptDefinitionContext(ScriptObjectDefinitionBase* definition);
    ~ScriptDefinitionContext();
    ScriptDefinitionContext(const ScriptDefinitionContext&) = delete;
    ScriptDefinitionContext& operator=(const ScriptDefinitionContext&) = delete;

private:
    ScriptObjectDefinitionBase* previous_;
};

/// All definitions by type name, and which component types extend which host types.
class ScriptDefinitions {
public:
    static ScriptDefinitions& GetInstance();

    /// Adds `definition` under `name` unless one is there already (then answers false).
    bool AddComponentDefinition(const std::string& name, std::shared_ptr<ScriptObjectDefinitionBase> definition);
    std::shared_ptr<ScriptObjectDefinitionBase> FindDefinition(const std::string& name) const;
    /// Appends `componentTypeName` to the components of `hostTypeName` (once).
    void AddComponentName(const std::string& hostTypeName, const std::string& componentTypeName);
    std::vector<std::string> GetComponentNames(const std::string& hostTypeName) const;
    void MarkChanged();
    bool IsChanged() const;

    std::vector<std::string> ListDefinitionNames() const;
    /// Definitions and the changed mark go; the component lists (made at load) stay.
    void ClearDefinitions();

private:
    ScriptDefinitions() = default;
    struct State;
    State& S() const;
};

}  // namespace definition

namespace factory {

/// Functions that add the definitions of component types, run when a host object first
/// needs them (or on request).
class ScriptObjectFactory {
public:
    static ScriptObjectFactory& GetInstance();
    static ScriptObjectFactory& Instance() { return GetInstance(); }

    /// Replaces an earlier function of the same type.
    void RegisterComponent(std::type_index type, std::function<void()> addDefinition);
    void Unregister(std::type_index type);
    bool IsRegistered(std::type_index type) const;
    /// Runs the function of the type whose name is `typeName`; false when none is registered.
    bool RunRegistration(const std::string& typeName);
    /// Runs every registered function; answers how many.
    size_t RunRegistrations();
    std::vector<std::string> ListRegisteredNames() const;

private:
    ScriptObjectFactory() = default;
};

}  // namespace factory

namespace utils {

/// Makes a script object of a registered class under the context `handle`, runs
/// `initializer` on it and answers it; null for an unknown class or handle.
boost::intrusive_ptr<ScriptObject> CreateScriptObject(ScriptContextHandle handle, const std::string& className,
                                                      const std::function<void(ScriptObject*)>& initializer);

/// Registers the maker of script class `className` (the back end's own classes).
void RegisterScriptClass(const std::string& className, std::function<boost::intrusive_ptr<ScriptObject>()> maker);

}  // namespace utils

namespace testing {

/// Calls member `name` of `object` as a script would: the object's own class's components
/// are searched in registration order (their definitions are made as needed). Answers the
/// member's result (empty for none); std::out_of_range when no component has the member.
boost::any CallMember(const boost::intrusive_ptr<ScriptObject>& object, const std::string& name, const ArgumentList& arguments = {});
/// One argument as the engine passes it.
template <typename T>
std::shared_ptr<boost::any> Arg(T value) {
    return std::make_shared<boost::any>(std::move(value));
}
size_t GetCreatedObjectCount();
/// Contexts, definitions, the terminate flag and the created count go; factory functions,
/// component lists and script classes (made at load) stay.
void Reset();

}  // namespace testing
}  // namespace qelscripting
