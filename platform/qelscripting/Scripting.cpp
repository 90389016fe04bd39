/*
 * Keeps the process-wide state of the script engine and resolves member calls on script objects.
 * Component names are listed per host type, and a definition missing from that list's lookup is
 * built on demand by running the function the factory holds for the type. The definition then
 * creates a component for the host object, which caches it, and the member's function runs against
 * that component. Engine, factory and definitions each have their own lock, and registered
 * callbacks run with the engine and factory locks released.
 */
#include "qelscripting/Scripting.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace qelscripting {
namespace {

// The mutex guards the handle counter and both maps. The two atomics are read and written without
// it.
struct EngineState {
    std::mutex mutex;
    std::atomic<bool> terminating{false};
    ScriptContextHandle nextHandle = 1;
    std::map<ScriptContextHandle, boost::intrusive_ptr<ScriptContext>> contexts;
    std::map<std::string, std::function<boost::intrusive_ptr<ScriptObject>()>> classes;
    std::atomic<size_t> created{0};
};

// Leaked on purpose: the library's registrations unregister while the process unloads.
EngineState& Engine() {
    static auto* state = new EngineState;
    return *state;
}

// Kept apart from EngineState with its own mutex, so registering a component type does not contend
// with context or class lookups.
struct FactoryState {
    std::mutex mutex;
    std::map<std::type_index, std::function<void()>> functions;
};

FactoryState& Factory() {
    static auto* state = new FactoryState;
    return *state;
}

}  // namespace

bool WillAppTerminate() { return Engine().terminating.load(); }
void SetWillAppTerminate(bool terminating) { Engine().terminating.store(terminating); }

boost::intrusive_ptr<ScriptContext> CreateScriptContext() {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    // Handles start at 1 and the counter is not rewound by testing::Reset, so a handle from before
    // a reset does not come to name a newer context.
    boost::intrusive_ptr<ScriptContext> context(new ScriptContext(e.nextHandle++));
    e.contexts[context->GetHandle()] = context;
    return context;
}

boost::intrusive_ptr<ScriptContext> FindScriptContext(ScriptContextHandle handle) {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    auto it = e.contexts.find(handle);
    return it == e.contexts.end() ? nullptr : it->second;
}

ScriptObject::~ScriptObject() {
    // A component is reference counted and may outlive its host if someone else holds it. Clearing
    // the back pointer leaves it with null instead of a dangling host.
    for (auto& entry : components_) entry.second->SetHostObjectPtr(nullptr);
}

ScriptComponent* ScriptObject::GetComponent(const std::shared_ptr<definition::ScriptObjectDefinitionBase>& definition) {
    if (!definition) return nullptr;
    // The cache key is the definition's name, not its address. A definition rebuilt under the same
    // name after ClearDefinitions therefore still finds the component made by the earlier one.
    auto it = components_.find(definition->GetName());
    if (it != components_.end()) return it->second.get();
    auto component = definition->CreateComponent(this);
    if (!component) return nullptr;
    // The map takes over the reference on the next line, so the raw pointer is taken first. It
    // stays valid as long as this object lives.
    auto* raw = component.get();
    components_.emplace(definition->GetName(), std::move(component));
    return raw;
}

namespace definition {

void ScriptObjectDefinitionBase::AddProperty(std::shared_ptr<ScriptItemDefinitionBase> item) {
    if (!item) return;
    // A replacement takes the old member's position, so the order of items stays that of first
    // insertion.
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i->GetName() == item->GetName(); });
    if (it != items_.end())
        *it = std::move(item);
    else
        items_.push_back(std::move(item));
}

// The returned pointer is borrowed: it is valid only while the definition lives and the member is
// not replaced.
const ScriptItemDefinitionBase* ScriptObjectDefinitionBase::FindItem(const std::string& name) const {
    for (const auto& item : items_)
        if (item->GetName() == name) return item.get();
    return nullptr;
}

// Returns a reference to the thread's own slot, so ScriptDefinitionContext can assign through it
// and threads filling definitions do not disturb each other.
ScriptObjectDefinitionBase*& ScriptObjectDefinitionBase::sCurrent() {
    // Definitions are filled on the thread that needs them.
    thread_local ScriptObjectDefinitionBase* current = nullptr;
    return current;
}

// Contexts nest: opening B inside A makes B current, and destroying B brings A back. They must end
// in reverse order on the thread that opened them.
ScriptDefinitionContext::ScriptDefinitionContext(ScriptObjectDefinitionBase* definition)
    : previous_(ScriptObjectDefinitionBase::sCurrent()) {
    ScriptObjectDefinitionBase::sCurrent() = definition;
}

ScriptDefinitionContext::~ScriptDefinitionContext() { ScriptObjectDefinitionBase::sCurrent() = previous_; }

struct ScriptDefinitions::State {
    mutable std::recursive_mutex mutex;
    std::map<std::string, std::shared_ptr<ScriptObjectDefinitionBase>> definitions;
    std::map<std::string, std::vector<std::string>> components;
    bool changed = false;
};

// The state is one static object, so it is shared by every caller and is never destroyed.
ScriptDefinitions::State& ScriptDefinitions::S() const {
    static auto* state = new State;
    return *state;
}

ScriptDefinitions& ScriptDefinitions::GetInstance() {
    static auto* instance = new ScriptDefinitions;
    return *instance;
}

bool ScriptDefinitions::AddComponentDefinition(const std::string& name, std::shared_ptr<ScriptObjectDefinitionBase> definition) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!definition) return false;
    // emplace keeps an existing entry, so with two definitions under one name the first stays and
    // the second call answers false.
    return s.definitions.emplace(name, std::move(definition)).second;
}

std::shared_ptr<ScriptObjectDefinitionBase> ScriptDefinitions::FindDefinition(const std::string& name) const {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.definitions.find(name);
    return it == s.definitions.end() ? nullptr : it->second;
}

void ScriptDefinitions::AddComponentName(const std::string& hostTypeName, const std::string& componentTypeName) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto& names = s.components[hostTypeName];
    if (std::find(names.begin(), names.end(), componentTypeName) == names.end()) names.push_back(componentTypeName);
}

std::vector<std::string> ScriptDefinitions::GetComponentNames(const std::string& hostTypeName) const {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.components.find(hostTypeName);
    return it == s.components.end() ? std::vector<std::string>() : it->second;
}

void ScriptDefinitions::MarkChanged() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.changed = true;
}

bool ScriptDefinitions::IsChanged() const {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.changed;
}

std::vector<std::string> ScriptDefinitions::ListDefinitionNames() const {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> names;
    for (const auto& entry : s.definitions) names.push_back(entry.first);
    return names;
}

void ScriptDefinitions::ClearDefinitions() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // The component lists are left in place, which lets CallMember find the names again and
    // rebuild the definitions through the factory.
    s.definitions.clear();
    s.changed = false;
}

}  // namespace definition

namespace factory {

ScriptObjectFactory& ScriptObjectFactory::GetInstance() {
    static auto* instance = new ScriptObjectFactory;
    return *instance;
}

void ScriptObjectFactory::RegisterComponent(std::type_index type, std::function<void()> addDefinition) {
    auto& f = Factory();
    std::lock_guard lock(f.mutex);
    f.functions.insert_or_assign(type, std::move(addDefinition));
}

void ScriptObjectFactory::Unregister(std::type_index type) {
    auto& f = Factory();
    std::lock_guard lock(f.mutex);
    f.functions.erase(type);
}

bool ScriptObjectFactory::IsRegistered(std::type_index type) const {
    auto& f = Factory();
    std::lock_guard lock(f.mutex);
    return f.functions.count(type) != 0;
}

// The functions run without the lock: they add definitions, which may register further.
bool ScriptObjectFactory::RunRegistration(const std::string& typeName) {
    std::function<void()> function;
    {
        auto& f = Factory();
        std::lock_guard lock(f.mutex);
        // Type names are compared as text because callers hold only the string from typeid. The
        // function is copied out so that it can run after the lock ends.
        for (const auto& entry : f.functions)
            if (typeName == entry.first.name()) function = entry.second;
    }
    if (!function) return false;
    function();
    return true;
}

size_t ScriptObjectFactory::RunRegistrations() {
    std::vector<std::function<void()>> functions;
    {
        auto& f = Factory();
        std::lock_guard lock(f.mutex);
        // Works from a snapshot: functions registered by one of these calls are not run in this
        // pass, nor counted in the answer.
        for (const auto& entry : f.functions) functions.push_back(entry.second);
    }
    for (const auto& function : functions)
        if (function) function();
    return functions.size();
}

std::vector<std::string> ScriptObjectFactory::ListRegisteredNames() const {
    auto& f = Factory();
    std::lock_guard lock(f.mutex);
    std::vector<std::string> names;
    for (const auto& entry : f.functions) names.emplace_back(entry.first.name());
    return names;
}

}  // namespace factory

namespace utils {

boost::intrusive_ptr<ScriptObject> CreateScriptObject(ScriptContextHandle handle, const std::string& className,
                                                      const std::function<void(ScriptObject*)>& initializer) {
    auto context = FindScriptContext(handle);
    if (!context) return nullptr;
    // The maker is copied and called after the lock is released. The mutex is not recursive, so a
    // maker that looked up a context or registered a class under it would deadlock.
    std::function<boost::intrusive_ptr<ScriptObject>()> maker;
    {
        auto& e = Engine();
        std::lock_guard lock(e.mutex);
        auto it = e.classes.find(className);
        if (it != e.classes.end()) maker = it->second;
    }
    if (!maker) return nullptr;
    auto object = maker();
    if (!object) return nullptr;
    ++Engine().created;
    // Set before the initializer runs, so the initializer can already use the object's context,
    // and components made from then on inherit it.
    object->SetContext(context);
    if (initializer) initializer(object.get());
    return object;
}

void RegisterScriptClass(const std::string& className, std::function<boost::intrusive_ptr<ScriptObject>()> maker) {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    e.classes[className] = std::move(maker);
}

}  // namespace utils

namespace testing {

boost::any CallMember(const boost::intrusive_ptr<ScriptObject>& object, const std::string& name, const ArgumentList& arguments) {
    if (!object) throw std::invalid_argument("CallMember: null object");
    auto& definitions = definition::ScriptDefinitions::GetInstance();
    // typeid on a reference to a polymorphic object gives its dynamic type. The components are
    // looked up by that exact type, so those listed for a base class are not searched.
    const ScriptObject& target = *object;
    // The names come as a copy, so a registration run inside the loop may add component names
    // without disturbing the iteration.
    for (const auto& componentName : definitions.GetComponentNames(typeid(target).name())) {
        auto definition = definitions.FindDefinition(componentName);
        // A failed registration, or one that adds no definition under this name, just moves the
        // search on to the next component.
        if (!definition && factory::ScriptObjectFactory::GetInstance().RunRegistration(componentName))
            definition = definitions.FindDefinition(componentName);
        if (!definition) continue;
        const auto* item = definition->FindItem(name);
        if (!item) continue;
        ResultMap result;
        // The first component with the member wins, even if a later one has the same name. The
        // component passed is null when the definition creates none.
        item->Invoke(&arguments, &result, object->GetComponent(definition));
        auto it = result.find(kResultKey);
        // A member that stores no result gives an empty boost::any, which differs from the
        // exception thrown for an unknown member.
        return it == result.end() || !it->second ? boost::any() : *it->second;
    }
    throw std::out_of_range("no script member '" + name + "' on " + object->GetClassName());
}

size_t GetCreatedObjectCount() { return Engine().created.load(); }

void Reset() {
    auto& e = Engine();
    e.terminating.store(false);
    e.created.store(0);
    {
        std::lock_guard lock(e.mutex);
        // Drops only the engine's references. A script object that still holds its context keeps
        // it alive, though its handle can no longer be found.
        e.contexts.clear();
    }
    definition::ScriptDefinitions::GetInstance().ClearDefinitions();
}

}  // namespace testing
}  // namespace qelscripting
