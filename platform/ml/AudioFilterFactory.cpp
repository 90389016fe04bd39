// The media layer's audio filter factory over a table of known filters.
#include "ml/AudioFilterFactory.h"

#include <map>
#include <mutex>

#include "be/model/SequenceModel.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "qelcore/ClassRegistry.h"

namespace ML {
namespace {

using qelcore::classref::InterfaceRef;
using qelcore::classref::MakeObject;
using qelcore::utility::ImmutableString;

// What the factory copies into each new filter; the filter's id is the key in the table.
struct KnownFilter {
    qelcore::UTF16String displayName;
    std::vector<float> parameterDefaults;
    MF::BinaryData defaultState;
};

using FilterTable = std::map<qelcore::UTF16String, KnownFilter>;

FilterTable BuiltInFilters() {
    return {
        {qelaudiofilters::kParametricEQID,
         {u"Parametric Equalizer", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {'P', 'E', 'Q', 1}}},
        {qelaudiofilters::kAmplifyID, {u"Amplify", {1.0f, 0.5f, 0.5f}, {'A', 'M', 'P', 1}}},
    };
}

// The mutex guards the table, which starts with the built-in filters and can be extended or
// replaced while factories are in use.
struct Registry {
    std::mutex mutex;
    FilterTable filters = BuiltInFilters();
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // leaked: filters may be made during unload
    return *registry;
}

// Holds no state of its own: each instance looks ids up in the shared registry, so a filter added
// there is available to factories that already exist. The output layout and the frame rate have no
// effect on the result.
class AudioFilterFactoryImpl : public IAudioFilterFactory {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IAudioFilterFactory>(this, iid);
    }

    InterfaceRef<AR::IAudioFilter> CreateAudioFilter(const ImmutableString& filterId,
                                                     const qelmediatypes::AudioChannelLayout& inputChannels,
                                                     const qelmediatypes::AudioChannelLayout&,
                                                     qelmediatypes::FrameRate, const std::string& text,
                                                     const MF::BinaryData& state) override {
        // No input channels gives an empty reference, the same answer as an unknown id below.
        if (inputChannels.empty()) return {};
        const auto id = qelcore::string::UTF8to16(filterId.ToString());
        // A copy taken under the lock, so the filter can be built after the lock is released even
        // if the table changes meanwhile.
        KnownFilter known;
        {
            auto& registry = TheRegistry();
            std::lock_guard lock(registry.mutex);
            auto it = registry.filters.find(id);
            if (it == registry.filters.end()) return {};
            known = it->second;
        }
        auto filter = MakeObject<BE::model::AudioFilterImpl>();
        filter->matchName = filterId;
        filter->text = text;
        filter->displayName = known.displayName;
        filter->parameterDefaults = known.parameterDefaults;
        filter->carriedOver = true;
        // A state given by the caller is used whole, never merged with the default. With an empty
        // one, a kAmplifyID filter starts from the bytes 'A', 'M', 'P', 1.
        filter->SetState(state.empty() ? known.defaultState : state);
        return qelcore::classref::RefTo<AR::IAudioFilter>(filter);
    }
};

// Registers a creator, not an object: each time the lambda runs it makes a new factory.
void RegisterFactory() {
    qelcore::classref::RegisterClass(kAudioFilterFactoryClassID, [] {
        return InterfaceRef<qelcore::classref::UnknownBase>::FromObject(
            qelcore::classref::RefTo<IAudioFilterFactory>(MakeObject<AudioFilterFactoryImpl>()));
    });
}

// Initialising this constant registers the factory during static initialisation, with no explicit
// call; the comma expression only supplies a value to store.
const bool kRegistered = (RegisterFactory(), true);

}  // namespace

namespace testing {

void AddKnownAudioFilter(const qelcore::UTF16String& filterId, const qelcore::UTF16String& displayName,
                         std::vector<float> parameterDefaults, MF::BinaryData defaultState) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Replaces an entry with the same id, built-in ones included, until ResetAudioFilters restores
    // the table. Filters made earlier keep the values they copied.
    registry.filters[filterId] = {displayName, std::move(parameterDefaults), std::move(defaultState)};
}

void SetAudioFilterFactoryRegistered(bool registered) {
    if (registered)
        RegisterFactory();
    else
        qelcore::classref::UnregisterClass(kAudioFilterFactoryClassID);
}

void ResetAudioFilters() {
    {
        auto& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        registry.filters = BuiltInFilters();
    }
    // Brings the factory back if a test had unregistered it. The inner block has ended by now, so
    // the table's lock is not held during the call into the class registry.
    RegisterFactory();
}

}  // namespace testing

}  // namespace ML
