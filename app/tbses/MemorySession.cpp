/*
 * Keeps an audio session in memory and offers it through two sides: the edit side fills it and the
 * query side reads it back. Both sides work on the same MemorySession, so a written value is there
 * for the next read. Asking the edit side for a track, file or part creates it, while the query
 * side only looks up what exists. Uses are counted per object, per session and for the whole
 * process, and chosen getters can be told to answer null. SessionDumper turns the stored fields
 * into JSON.
 */
#include "tbses/MemorySession.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"

namespace tbses {
namespace {

// One total for all sessions of the process. It moves only when a use is taken or released, so an
// object destroyed while held leaves its uses in the total.
std::atomic<int64_t>& LiveUses() {
    static std::atomic<int64_t> uses{0};
    return uses;
}

}  // namespace

// ---- Counting, controls, log ----------------------------------------------------------------

// Uses still held here were never given back: they stay counted (a holder that outlives the
// object is a fault the baseline checks must see) and are noted against the session.
CountedObject::~CountedObject() {
    // An object destroyed with 2 uses adds 2 to usesAtDestruction, while uses and the process
    // total keep theirs. The controls are touched here, so they must outlive the objects that
    // point to them.
    const int32_t held = uses_.load();
    if (held && controls_) controls_->usesAtDestruction.fetch_add(held);
}

void CountedObject::AddUseCount() {
    // fetch_add answers the count before the addition; adding 1 gives the count this very call
    // reached, even when several threads take uses at once.
    const int32_t now = uses_.fetch_add(1) + 1;
    int32_t peak = peak_.load();
    // Raises the peak without a lock. A failed exchange reloads peak: with now at 3 and a peak of
    // 2 that another thread has just moved to 4, the exchange fails, 3 is no longer above 4 and
    // the loop ends with 4 kept.
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
    LiveUses().fetch_add(1);
    if (controls_) controls_->uses.fetch_add(1);
}

// Reaching 0 frees nothing, because the objects belong to the session's own members and owning
// pointers. A use only records that somebody holds the object.
void CountedObject::ReleaseUseCount() {
    int32_t current = uses_.load();
    do {
        // Tested again on every round of the loop, so the count cannot drop below 0. The throw
        // comes before the two totals change, which keeps them in step with the objects.
        if (current <= 0) throw std::logic_error("tbses: a use released that was never taken");
    } while (!uses_.compare_exchange_weak(current, current - 1));
    LiveUses().fetch_sub(1);
    if (controls_) controls_->uses.fetch_sub(1);
}

// A getter can be listed with its interface or by the bare method name. Listing "GetVolume"
// matches both "IQueryAudioClip::GetVolume" and "IEditAudioTrack::GetVolume", while a full name
// matches that one getter.
bool SessionControls::IsNull(const char* getter) {
    std::lock_guard lock(mutex);
    if (nullGetters.count(getter)) return true;
    // Finds the first "::"; bare + 2 steps over the two colons to the method name.
    const char* bare = std::strstr(getter, "::");
    return bare && nullGetters.count(bare + 2);
}

// The log is held as a plain atomic pointer, so it is deleted by hand; for an object that never
// logged this deletes null, which does nothing.
SessionObject::~SessionObject() { delete log_.load(); }

// Creates the log on first use, so objects that record nothing carry only a null pointer.
SessionObject::CallLog& SessionObject::Log() const {
    CallLog* log = log_.load(std::memory_order_acquire);
    if (log) return *log;
    auto made = std::make_unique<CallLog>();
    // Of several threads arriving together one stores its log and gives up ownership of it. For
    // the others the exchange fails and puts the stored pointer into log, and their own spare is
    // freed by the unique_ptr.
    if (log_.compare_exchange_strong(log, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *log;  // another thread made it first
}

// Answers a copy taken under the lock, and does not create a log just to report that it is empty.
std::vector<std::string> SessionObject::GetCallLog() const {
    CallLog* log = log_.load(std::memory_order_acquire);
    if (!log) return {};
    std::lock_guard lock(log->mutex);
    return log->entries;
}

// Empties the entries but keeps the log object, since another thread may be holding a reference to
// it from Log().
void SessionObject::ClearCallLog() {
    CallLog* log = log_.load(std::memory_order_acquire);
    if (!log) return;
    std::lock_guard lock(log->mutex);
    log->entries.clear();
}

// Keeps null and empty text apart: null shows as the bare word, an empty string as a pair of
// quotes.
std::string SessionObject::Show(const char16_t* text) {
    return text ? "\"" + qelcore::string::UTF16to8(text) + "\"" : "null";
}

// Const, so that query methods can record their calls too.
void SessionObject::Record(std::string entry) const {
    CallLog& log = Log();
    std::lock_guard lock(log.mutex);
    log.entries.push_back(std::move(entry));
}

// Null means that there is no text, which is a different state from an empty string and is dumped
// differently. The text is copied, so the caller's buffer may go away afterwards.
void MemoryString::SetText(const char16_t* text) {
    if (text)
        text_ = std::u16string(text);
    else
        text_.reset();
}

// The list guards its codes with its own mutex, so callers need not hold the session's.
uint32_t MemoryChannelList::GetCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(codes_.size());
}

// Answers 0 past the end, so a caller should take the range from GetCount instead of looking for a
// 0.
uint32_t MemoryChannelList::GetCode(uint32_t index) const {
    std::lock_guard lock(mutex_);
    return index < codes_.size() ? codes_[index] : 0;
}

void MemoryChannelList::SetCodes(std::vector<uint32_t> codes) {
    std::lock_guard lock(mutex_);
    codes_ = std::move(codes);
}

// A copy, so the caller can walk it while another thread sets new codes.
std::vector<uint32_t> MemoryChannelList::GetCodes() const {
    std::lock_guard lock(mutex_);
    return codes_;
}

// ---- Lanes and components -------------------------------------------------------------------

void MemoryLane::SetCurve(bool curve) {
    Note("SetCurve", curve);
    curve_ = curve;
}

// Keys stay in the order they were added; nothing sorts them by frame or joins two keys on the
// same frame.
void MemoryLane::AddKey(float value, int64_t frame, bool hold, bool second) {
    Note("AddKey", value, frame, hold, second);
    keys_.push_back({value, frame, hold, second});
}

uint32_t MemoryLane::GetKeyCount() const {
    Note("GetKeyCount");
    return static_cast<uint32_t>(keys_.size());
}

bool MemoryLane::GetCurve() const {
    Note("GetCurve");
    return curve_;
}

// Past the last key it answers false and leaves all four outputs as they were.
bool MemoryLane::GetKey(uint32_t index, float& value, int64_t& frame, bool& hold, bool& second) const {
    Note("GetKey", index);
    if (index >= keys_.size()) return false;
    const LaneKey& key = keys_[index];
    value = key.value, frame = key.frame, hold = key.hold, second = key.second;
    return true;
}

// One body serves audio components and send parameters; E is the edit interface and Q the query
// interface that the class answers for.
template <typename E, typename Q>
void BasicComponent<E, Q>::SetEffectId(const char16_t* id) {
    Note("SetEffectId", id);
    effectId.SetText(id);
}
template <typename E, typename Q>
void BasicComponent<E, Q>::SetDisplayName(const char16_t* text) {
    Note("SetDisplayName", text);
    displayName.SetText(text);
}
template <typename E, typename Q>
void BasicComponent<E, Q>::SetParameter(uint32_t index, float value) {
    Note("SetParameter", index, value);
    // Setting an index again replaces its value. Indices may have gaps, since values are looked up
    // by index and not by place.
    values[index] = value;
}
// The edit side makes the lane on the first request and answers the same one afterwards. The lane
// is held by its own owning pointer, so its address stays good while other lanes are added.
template <typename E, typename Q>
IEditLane* BasicComponent<E, Q>::GetParameterLane(uint32_t index) {
    // The name is that of the audio component interface in both instantiations, including the one
    // for send parameters.
    if (Refuses("IEditAudioComponent::GetParameterLane")) return nullptr;
    auto& lane = lanes[index];
    if (!lane) lane = std::make_unique<MemoryLane>(controls_);
    return lane.get();
}
template <typename E, typename Q>
void BasicComponent<E, Q>::SetFilterState(const uint8_t* data, uint32_t size) {
    Note("SetFilterState", data ? size : 0u);
    // Null data gives an empty range and so clears the state whatever size says; that is why the
    // note above records 0 for it.
    state.assign(data, data ? data + size : data);
}
template <typename E, typename Q>
void BasicComponent<E, Q>::SetInstanceId(const char16_t* id) {
    Note("SetInstanceId", id);
    instanceId.SetText(id);
}
template <typename E, typename Q>
void BasicComponent<E, Q>::SetActive(bool on) {
    Note("SetActive", on);
    active = on;
}
template <typename E, typename Q>
IQueryString* BasicComponent<E, Q>::GetEffectId() const {
    return Answer("IQueryAudioComponent::GetEffectId", &effectId);
}
template <typename E, typename Q>
IQueryString* BasicComponent<E, Q>::GetDisplayName() const {
    return Answer("IQueryAudioComponent::GetDisplayName", &displayName);
}
// False means that the index was never set, which a caller can thus tell from a value of 0; value
// is then left alone.
template <typename E, typename Q>
bool BasicComponent<E, Q>::GetParameter(uint32_t index, float& value) const {
    Note("GetParameter", index);
    auto found = values.find(index);
    if (found == values.end()) return false;
    value = found->second;
    return true;
}
template <typename E, typename Q>
IQueryLane* BasicComponent<E, Q>::GetParameterLane(uint32_t index) const {
    // Only looks the lane up. A lane nobody edited stays absent, whereas the edit overload would
    // create it.
    return Answer("IQueryAudioComponent::GetParameterLane", FindLane(index));
}
template <typename E, typename Q>
int32_t BasicComponent<E, Q>::GetStateSize() const {
    Note("GetStateSize");
    return static_cast<int32_t>(state.size());
}
template <typename E, typename Q>
bool BasicComponent<E, Q>::CopyState(uint8_t* buffer, int32_t size) const {
    Note("CopyState", size);
    // The buffer must take the whole state, as GetStateSize reports it. With 12 bytes of state, a
    // size of 8 answers false and copies nothing, while 16 is accepted and the last 4 bytes stay
    // as they were.
    if (!buffer || size < 0 || static_cast<size_t>(size) < state.size()) return false;
    std::copy(state.begin(), state.end(), buffer);
    return true;
}
template <typename E, typename Q>
bool BasicComponent<E, Q>::IsActive() const {
    Note("IsActive");
    return active;
}
template <typename E, typename Q>
IQueryString* BasicComponent<E, Q>::GetInstanceId() const {
    return Answer("IQueryAudioComponent::GetInstanceId", &instanceId);
}
// Looks up without adding an entry, which indexing the map with [] would do.
template <typename E, typename Q>
MemoryLane* BasicComponent<E, Q>::FindLane(uint32_t index) const {
    auto found = lanes.find(index);
    return found == lanes.end() ? nullptr : found->second.get();
}

// The member bodies are in this source file, so other files can link only against the pairs
// instantiated here. A new pair of interfaces needs its own line.
template class BasicComponent<IEditAudioComponent, IQueryAudioComponent>;
template class BasicComponent<IEditSendParameters, IQuerySendParameters>;

void MemorySendParameters::SetFlag(bool on) {
    Note("SetFlag", on);
    flag = on;
}
bool MemorySendParameters::GetFlag() const {
    Note("GetFlag");
    return flag;
}

// ---- Racks ----------------------------------------------------------------------------------

void MemoryRackEffect::SetPosition(uint32_t value) {
    Note("SetPosition", value);
    position = value;
}
void MemoryRackEffect::SetBypass(bool value) {
    Note("SetBypass", value);
    bypass = value;
}
// The component is a plain member, so it exists as soon as the rack effect does, unlike the parts
// of a clip or track that are made on request.
IEditAudioComponent* MemoryRackEffect::GetComponent() {
    return Answer("IEditRackEffect::GetComponent", &component);
}
void MemoryRackEffect::SetInputChannel(int32_t index, int32_t channel) {
    Note("SetInputChannel", index, channel);
    inputs[index] = channel;
}
void MemoryRackEffect::SetOutputChannel(int32_t index, int32_t channel) {
    Note("SetOutputChannel", index, channel);
    outputs[index] = channel;
}
void MemoryRackEffect::SetFilterText(const char16_t* text) {
    Note("SetFilterText", text);
    filterText.SetText(text);
}
bool MemoryRackEffect::IsBypassed() const {
    Note("IsBypassed");
    return bypass;
}
IQueryAudioComponent* MemoryRackEffect::GetComponent() const {
    return Answer("IQueryRackEffect::GetComponent", &component);
}
uint32_t MemoryRackEffect::GetPosition() const { return position; }
// Answers -1 for an index without a mapping, because 0 is a usable channel number.
int32_t MemoryRackEffect::GetInputChannel(int32_t index) const {
    auto found = inputs.find(index);
    return found == inputs.end() ? -1 : found->second;
}
int32_t MemoryRackEffect::GetOutputChannel(int32_t index) const {
    auto found = outputs.find(index);
    return found == outputs.end() ? -1 : found->second;
}
// Takes part in the null answers under its own name, as the other getters that hand out objects
// do.
IQueryString* MemoryRackEffect::GetFilterText() const {
    return Answer("IQueryRackEffect::GetFilterText", &filterText);
}

void MemoryEffectsRack::SetPreFader(bool value) {
    Note("SetPreFader", value);
    preFader = value;
}
IEditRackEffect* MemoryEffectsRack::AddRackEffect() {
    // A full rack answers null exactly as a refused call does, so callers have to test the result.
    // The new effect goes to the end and its position field is not set here.
    if (Refuses("IEditEffectsRack::AddRackEffect") || effects.size() >= kMaxEffects) return nullptr;
    effects.push_back(std::make_unique<MemoryRackEffect>(controls_));
    return effects.back().get();
}
bool MemoryEffectsRack::IsPreFader() const {
    Note("IsPreFader");
    return preFader;
}
uint32_t MemoryEffectsRack::GetEffectCount() const {
    Note("GetEffectCount");
    return static_cast<uint32_t>(effects.size());
}
// The index is the order of adding, not the value given to SetPosition; an index past the end
// leads to null.
IQueryRackEffect* MemoryEffectsRack::GetEffect(uint32_t index) const {
    return Answer<IQueryRackEffect>("IQueryEffectsRack::GetEffect",
                                    index < effects.size() ? effects[index].get() : nullptr);
}

// ---- Clips ----------------------------------------------------------------------------------

void MemoryFade::SetStart(int64_t frame) {
    Note("SetStart", frame);
    start = frame;
}
void MemoryFade::SetEnd(int64_t frame) {
    Note("SetEnd", frame);
    end = frame;
}
void MemoryFade::SetConstantPower(bool value) {
    Note("SetConstantPower", value);
    constantPower = value;
}
void MemoryFade::SetCurveType(int32_t type) {
    Note("SetCurveType", type);
    curveType = type;
}
void MemoryFade::SetCurveOption(int32_t value) {
    Note("SetCurveOption", value);
    curveOption = value;
}

void MemoryStretch::SetMode(int32_t value) {
    Note("SetMode", value);
    mode = value;
}
// The ratio is stored unchecked, and nothing here applies it to the clip's duration.
void MemoryStretch::SetRatio(double value) {
    Note("SetRatio", value);
    ratio = value;
}

// The JSON is kept as text and is not parsed here.
void MemoryAdjustments::SetText(const char16_t* json) {
    Note("SetText", json);
    text.SetText(json);
}

// Holds what audio and video clips have in common, so a field added here appears for both kinds
// and belongs in the dumper's ClipCommon as well.
template <typename E, typename Q>
void BasicClip<E, Q>::SetFileIndex(uint32_t value) {
    Note("SetFileIndex", value);
    fileIndex = value;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetSourceOffset(int64_t frames) {
    Note("SetSourceOffset", frames);
    sourceOffset = frames;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetDuration(int64_t frames) {
    Note("SetDuration", frames);
    duration = frames;
}
// Start, duration and source offset are independent fields: changing one does not move or trim the
// others.
template <typename E, typename Q>
void BasicClip<E, Q>::SetStart(int64_t frames) {
    Note("SetStart", frames);
    start = frames;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetColorHue(double hue) {
    Note("SetColorHue", hue);
    colorHue = hue;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetOption(int32_t value) {
    Note("SetOption", value);
    option = value;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetName(const char16_t* value) {
    Note("SetName", value);
    name.SetText(value);
}
// Changes the clip's own number only; its place in the track's list, by which the query side finds
// it, stays the same.
template <typename E, typename Q>
void BasicClip<E, Q>::SetIndex(uint32_t value) {
    Note("SetIndex", value);
    index = value;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetFlag(bool value) {
    Note("SetFlag", value);
    flag = value;
}
template <typename E, typename Q>
void BasicClip<E, Q>::SetStackingOrder(int32_t value) {
    Note("SetStackingOrder", value);
    stackingOrder = value;
}
template <typename E, typename Q>
IQueryString* BasicClip<E, Q>::GetName() const {
    return Answer("IQueryClip::GetName", &name);
}

// Both kinds of clip are instantiated here, because the bodies above cannot be seen from other
// source files.
template class BasicClip<IEditAudioClip, IQueryAudioClip>;
template class BasicClip<IEditVideoClip, IQueryVideoClip>;

// Setting a channel again replaces its source. Channels may be set in any order and with gaps.
void MemoryClip::SetChannelSource(uint32_t channel, uint32_t sourceChannel) {
    Note("SetChannelSource", channel, sourceChannel);
    channelSources[channel] = sourceChannel;
}
// The edit getters pass the owning pointer itself, so that a missing part can be made on the first
// request. The query getters further down pass the raw pointer and never create anything.
IEditStretch* MemoryClip::GetStretch() { return AnswerMade("IEditAudioClip::GetStretch", stretch); }
IEditEffectsRack* MemoryClip::GetEffectsRack() { return AnswerMade("IEditAudioClip::GetEffectsRack", rack); }
IEditAudioComponent* MemoryClip::GetVolume() { return AnswerMade("IEditAudioClip::GetVolume", volume); }
IEditAudioComponent* MemoryClip::GetState() { return AnswerMade("IEditAudioClip::GetState", clipState); }
IEditAudioComponent* MemoryClip::GetPanner() { return AnswerMade("IEditAudioClip::GetPanner", panner); }
IEditAdjustments* MemoryClip::GetAdjustments() {
    return AnswerMade("IEditAudioClip::GetAdjustments", adjustments);
}
IEditFade* MemoryClip::GetFadeIn() { return AnswerMade("IEditAudioClip::GetFadeIn", fadeIn); }
IEditFade* MemoryClip::GetFadeOut() { return AnswerMade("IEditAudioClip::GetFadeOut", fadeOut); }
// Records the link on this clip only; the partner has to be given its own link through its own
// setter.
void MemoryClip::SetFadeInPartner(uint32_t clipIndex) {
    Note("SetFadeInPartner", clipIndex);
    fadeInPartner = static_cast<int32_t>(clipIndex);
}
void MemoryClip::SetFadeOutPartner(uint32_t clipIndex) {
    Note("SetFadeOutPartner", clipIndex);
    fadeOutPartner = static_cast<int32_t>(clipIndex);
}
// The pair is stored as one optional value, so a position never appears without its parameter.
void MemoryClip::SetActiveAutomation(int32_t position, int32_t parameter) {
    Note("SetActiveAutomation", position, parameter);
    activeAutomation = AutomationSelection{position, parameter};
}
// Null until the edit side has asked for the volume once; a reader must expect that for every
// optional part of a clip.
IQueryAudioComponent* MemoryClip::GetVolume() const {
    return Answer("IQueryAudioClip::GetVolume", volume.get());
}
IQueryAudioComponent* MemoryClip::GetPanner() const {
    return Answer("IQueryAudioClip::GetPanner", panner.get());
}
IQueryEffectsRack* MemoryClip::GetEffectsRack() const {
    return Answer("IQueryAudioClip::GetEffectsRack", rack.get());
}
IQueryFade* MemoryClip::GetFadeIn() const { return Answer("IQueryAudioClip::GetFadeIn", fadeIn.get()); }
IQueryFade* MemoryClip::GetFadeOut() const { return Answer("IQueryAudioClip::GetFadeOut", fadeOut.get()); }
// Counts up to the highest channel set, gaps included. With sources for channels 0 and 3 the count
// is 4, and GetSourceChannel answers -1 for 1 and 2. This relies on the map being sorted by
// channel.
uint32_t MemoryClip::GetChannelCount() const {
    return channelSources.empty() ? 0 : channelSources.rbegin()->first + 1;
}
// -1 marks a channel without a source and cannot be mistaken for source channel 0.
int32_t MemoryClip::GetSourceChannel(uint32_t channel) const {
    Note("GetSourceChannel", channel);
    auto found = channelSources.find(channel);
    return found == channelSources.end() ? -1 : static_cast<int32_t>(found->second);
}
IQueryAudioComponent* MemoryClip::GetState() const {
    return Answer("IQueryAudioClip::GetState", clipState.get());
}
IQueryStretch* MemoryClip::GetStretch() const { return Answer("IQueryAudioClip::GetStretch", stretch.get()); }
// Hands out the text inside the adjustments, not the adjustments object; the test keeps a clip
// without adjustments from being dereferenced.
IQueryString* MemoryClip::GetAdjustments() const {
    return Answer<IQueryString>("IQueryAudioClip::GetAdjustments",
                                adjustments ? &adjustments->text : nullptr);
}
// False until a selection has been set, and the two outputs are then not written.
bool MemoryClip::GetActiveAutomation(int32_t& position, int32_t& parameter) const {
    if (!activeAutomation) return false;
    position = activeAutomation->position, parameter = activeAutomation->parameter;
    return true;
}

// ---- Tracks ---------------------------------------------------------------------------------

void MemoryChannelRouting::SetOutputChannel(uint32_t channel, uint32_t output) {
    Note("SetOutputChannel", channel, output);
    outputs[channel] = output;
}
// -1 means that the channel has no routing entry, since output 0 is a real answer.
int32_t MemoryChannelRouting::GetOutputChannel(uint32_t channel) const {
    Note("GetOutputChannel", channel);
    auto found = outputs.find(channel);
    return found == outputs.end() ? -1 : static_cast<int32_t>(found->second);
}

void MemorySend::SetPosition(uint32_t value) {
    Note("SetPosition", value);
    position = value;
}
// The target is stored as a bare number; nothing here checks that a track with that number exists.
void MemorySend::SetTarget(uint32_t value) {
    Note("SetTarget", value);
    target = value;
}
void MemorySend::SetPreFader(bool value) {
    Note("SetPreFader", value);
    preFader = value;
}
void MemorySend::SetEnabled(bool value) {
    Note("SetEnabled", value);
    enabled = value;
}
// The parameters and the pan target are members of the send, so both sides find them even if
// nothing was ever set on them.
IEditSendParameters* MemorySend::GetParameters() { return Answer("IEditSend::GetParameters", &parameters); }
IEditAudioComponent* MemorySend::GetPanTarget() { return Answer("IEditSend::GetPanTarget", &panTarget); }
IQuerySendParameters* MemorySend::GetParameters() const {
    return Answer("IQuerySend::GetParameters", &parameters);
}
IQueryAudioComponent* MemorySend::GetPanTarget() const {
    return Answer("IQuerySend::GetPanTarget", &panTarget);
}

// Each call adds a send. The pointer stays good when more follow, because the container stores
// owning pointers and not the sends themselves.
IEditSend* MemorySendContainer::NewSend() {
    if (Refuses("IEditSendContainer::NewSend")) return nullptr;
    sends.push_back(std::make_unique<MemorySend>(controls_));
    return sends.back().get();
}

void MemoryTrack::SetIndex(uint32_t value) {
    Note("SetIndex", value);
    index = value;
}
void MemoryTrack::SetType(uint32_t value) {
    Note("SetType", value);
    type = value;
}
void MemoryTrack::SetTargeted(bool value) {
    Note("SetTargeted", value);
    targeted = value;
}
void MemoryTrack::SetSplit(bool value) {
    Note("SetSplit", value);
    split = value;
}
void MemoryTrack::SetName(const char16_t* value) {
    Note("SetName", value);
    name.SetText(value);
}
void MemoryTrack::SetHeight(int32_t value) {
    Note("SetHeight", value);
    height = value;
}
// Stored apart from the clips and the routing, so changing the count leaves both as they are.
void MemoryTrack::SetChannelCount(uint32_t value) {
    Note("SetChannelCount", value);
    channelCount = value;
}
void MemoryTrack::SetState(uint32_t which, bool on) {
    Note("SetState", which, on);
    // There are two states, 0 and 1; a higher number is ignored instead of writing past the array.
    if (which < 2) states[which] = on;
}
void MemoryTrack::SetOutput(uint32_t value) {
    Note("SetOutput", value);
    output = value;
}
void MemoryTrack::SetMode(uint32_t value) {
    Note("SetMode", value);
    mode = value;
}
void MemoryTrack::SetKeyframesShown(bool value) {
    Note("SetKeyframesShown", value);
    keyframesShown = value;
}
// Each call adds a clip, even for an index already in use. The index is only a label on the clip:
// after NewClip(5) on an empty track, the query side finds that clip with GetClip(0).
IEditAudioClip* MemoryTrack::NewClip(uint32_t clipIndex) {
    Note("NewClip", clipIndex);
    if (Refuses("IEditAudioTrack::NewClip")) return nullptr;
    clips.push_back(std::make_unique<MemoryClip>(controls_));
    clips.back()->index = clipIndex;
    return clips.back().get();
}
IEditEffectsRack* MemoryTrack::GetEffectsRack() {
    return AnswerMade("IEditAudioTrack::GetEffectsRack", rack);
}
IEditAudioComponent* MemoryTrack::GetVolume() { return AnswerMade("IEditAudioTrack::GetVolume", volume); }
IEditAudioComponent* MemoryTrack::GetOnOff() { return AnswerMade("IEditAudioTrack::GetOnOff", onOff); }
IEditAudioComponent* MemoryTrack::GetPanner() { return AnswerMade("IEditAudioTrack::GetPanner", panner); }
// The container is part of the track, so there is always one to ask, even before the first send.
IEditSendContainer* MemoryTrack::GetSends() { return Answer("IEditAudioTrack::GetSends", &sendContainer); }
void MemoryTrack::SetActiveAutomation(int32_t position, int32_t parameter) {
    Note("SetActiveAutomation", position, parameter);
    activeAutomation = AutomationSelection{position, parameter};
}
void MemoryTrack::SetCollapsed(bool value) {
    Note("SetCollapsed", value);
    collapsed = value;
}
IEditAudioComponent* MemoryTrack::GetExtraEffect() {
    return AnswerMade("IEditAudioTrack::GetExtraEffect", extraEffect);
}
// A track whose routing was requested but left empty differs from one without routing: the query
// side gets an object for the first and null for the second.
IEditChannelRouting* MemoryTrack::GetChannelRouting() {
    return AnswerMade("IEditAudioTrack::GetChannelRouting", routing);
}
IQueryString* MemoryTrack::GetName() const { return Answer("IQueryAudioTrack::GetName", &name); }
// Goes by place in the list, in the order the clips were added.
IQueryAudioClip* MemoryTrack::GetClip(uint32_t at) const {
    return Answer<IQueryAudioClip>("IQueryAudioTrack::GetClip",
                                   at < clips.size() ? clips[at].get() : nullptr);
}
IQueryAudioComponent* MemoryTrack::GetVolume() const {
    return Answer("IQueryAudioTrack::GetVolume", volume.get());
}
IQueryAudioComponent* MemoryTrack::GetOnOff() const {
    return Answer("IQueryAudioTrack::GetOnOff", onOff.get());
}
IQueryAudioComponent* MemoryTrack::GetPanner() const {
    return Answer("IQueryAudioTrack::GetPanner", panner.get());
}
IQueryChannelRouting* MemoryTrack::GetChannelRouting() const {
    return Answer("IQueryAudioTrack::GetChannelRouting", routing.get());
}
IQueryEffectsRack* MemoryTrack::GetEffectsRack() const {
    return Answer("IQueryAudioTrack::GetEffectsRack", rack.get());
}
IQueryAudioComponent* MemoryTrack::GetExtraEffect() const {
    return Answer("IQueryAudioTrack::GetExtraEffect", extraEffect.get());
}
// Counts in the order of NewSend calls, not by the position value of the send. Callers can go up
// from 0 until null comes back.
IQuerySend* MemoryTrack::GetSend(uint32_t at) const {
    const auto& sends = sendContainer.sends;
    return Answer<IQuerySend>("IQueryAudioTrack::GetSend", at < sends.size() ? sends[at].get() : nullptr);
}
bool MemoryTrack::GetActiveAutomation(int32_t& position, int32_t& parameter) const {
    // No selection answers false, so an unset track is not taken for one that selected position 0,
    // parameter 0.
    if (!activeAutomation) return false;
    position = activeAutomation->position, parameter = activeAutomation->parameter;
    return true;
}

// ---- Files and video ------------------------------------------------------------------------

void MemoryFile::SetPath(const char16_t* value) {
    Note("SetPath", value);
    path.SetText(value);
}
void MemoryFile::SetTypeId(const char16_t* value) {
    Note("SetTypeId", value);
    typeId.SetText(value);
}
void MemoryFile::SetPrivateData(const char16_t* value) {
    Note("SetPrivateData", value);
    privateData.SetText(value);
}
IQueryString* MemoryFile::GetPath() const { return Answer("IQueryFile::GetPath", &path); }
IQueryString* MemoryFile::GetPrivateData() const {
    return Answer("IQueryFile::GetPrivateData", &privateData);
}
IQueryString* MemoryFile::GetTypeId() const { return Answer("IQueryFile::GetTypeId", &typeId); }

// The rate stays a fraction, so 30000 over 1001 is kept exactly instead of being rounded to 29.97.
void MemoryVideoSettings::SetFrameRate(int64_t numerator, int64_t denominator) {
    Note("SetFrameRate", numerator, denominator);
    rateNumerator = numerator, rateDenominator = denominator;
}
void MemoryVideoSettings::SetFrameSize(int32_t w, int32_t h) {
    Note("SetFrameSize", w, h);
    width = w, height = h;
}
void MemoryVideoSettings::SetFieldOrder(int32_t order) {
    Note("SetFieldOrder", order);
    fieldOrder = order;
}
void MemoryVideoSettings::SetPixelAspect(uint32_t numerator, uint32_t denominator) {
    Note("SetPixelAspect", numerator, denominator);
    pixelAspectNumerator = numerator, pixelAspectDenominator = denominator;
}

void MemoryVideoClip::SetWholeSequence(bool whole) {
    Note("SetWholeSequence", whole);
    wholeSequence = whole;
}
IEditVideoSettings* MemoryVideoClip::GetVideoSettings() {
    return AnswerMade("IEditVideoClip::GetVideoSettings", settings);
}
void MemoryVideoClip::SetSwitch(bool value) {
    Note("SetSwitch", value);
    on = value;
}
// The query side's video format is the same object as the edit side's settings, and is null until
// those settings were requested.
IQueryVideoFormat* MemoryVideoClip::GetVideoFormat() const {
    return Answer("IQueryVideoClip::GetVideoFormat", settings.get());
}

// Works as find-or-create, unlike NewClip of the audio track: asking twice for index 2 answers the
// same clip. On an empty track the first such request makes clips 0, 1 and 2.
IEditVideoClip* MemoryVideoTrack::GetClip(uint32_t index) {
    // Clips are made in index order; an index past the end makes the ones before it too, so an
    // index no session could hold answers null rather than exhausting memory.
    if (Refuses("IEditVideoTrack::GetClip") || index >= kMaxVideoClips) return nullptr;
    while (clips.size() <= index) clips.push_back(std::make_unique<MemoryVideoClip>(controls_));
    return clips[index].get();
}
void MemoryVideoTrack::SetName(const char16_t* value) {
    Note("SetName", value);
    name.SetText(value);
}
void MemoryVideoTrack::SetTargeted(bool value) {
    Note("SetTargeted", value);
    targeted = value;
}
void MemoryVideoTrack::SetHeight(int32_t value) {
    Note("SetHeight", value);
    height = value;
}
void MemoryVideoTrack::SetCollapsed(bool value) {
    Note("SetCollapsed", value);
    collapsed = value;
}
// Reading never lengthens the list, so an index past the end gives null and leaves the track
// unchanged.
IQueryVideoClip* MemoryVideoTrack::GetClip(uint32_t index) const {
    return Answer<IQueryVideoClip>("IQueryVideoTrack::GetClip",
                                   index < clips.size() ? clips[index].get() : nullptr);
}
IQueryString* MemoryVideoTrack::GetName() const { return Answer("IQueryVideoTrack::GetName", &name); }

// ---- Session sides --------------------------------------------------------------------------

namespace {

/// More channels than an audio buffer of the framework carries is no layout.
constexpr uint32_t kMaxLayoutChannels = 64;

/// The layout that a master channel setting stands for.
std::vector<uint32_t> LayoutCodes(uint32_t channels) {
    // Starts out empty and stays so for 0 channels and for more than 64.
    qelmediatypes::AudioChannelLayout layout;
    // One, two and six channels have named layouts. Any other count up to the limit gets a general
    // one: 4 makes a multichannel layout, 65 makes none.
    switch (channels) {
        case 0:
            break;
        case 1:
            layout = qelmediatypes::CreateMonoChannelLayout();
            break;
        case 2:
            layout = qelmediatypes::CreateStereoChannelLayout();
            break;
        case 6:
            layout = qelmediatypes::Create51ChannelLayout();
            break;
        default:
            if (channels <= kMaxLayoutChannels)
                layout = qelmediatypes::CreateMultichannelChannelLayout(channels);
            break;
    }
    std::vector<uint32_t> codes;
    // Only the labels are kept, in layout order; the number of codes is then the channel count
    // that the query side reports.
    for (const auto& channel : layout) codes.push_back(channel.label);
    return codes;
}

}  // namespace

// Accepts any 64-bit number and stores it as it is; the range is judged when the rate is read. The
// lock covers just the assignment, since the model is shared with the query side.
void MemoryEditSession::SetSampleRate(int64_t samplesPerSecond) {
    Note("SetSampleRate", samplesPerSecond);
    std::lock_guard lock(model_.mutex_);
    model_.sampleRate_ = samplesPerSecond;
}
void MemoryEditSession::SetDuration(int64_t frames) {
    Note("SetDuration", frames);
    std::lock_guard lock(model_.mutex_);
    model_.duration_ = frames;
}
void MemoryEditSession::SetBitDepth(uint32_t bits) {
    Note("SetBitDepth", bits);
    std::lock_guard lock(model_.mutex_);
    model_.bitDepth_ = bits;
}
// The index is the file's id and may be any number, with gaps.
IEditFile* MemoryEditSession::GetFile(uint32_t index) {
    if (Refuses("IEditSession::GetFile")) return nullptr;
    std::lock_guard lock(model_.mutex_);
    // Lookup and creation happen under one lock, so two threads asking for the same id get the
    // same file.
    auto& file = model_.files_[index];
    if (!file) file = std::make_unique<MemoryFile>(controls_, index);
    return file.get();
}
void MemoryEditSession::SetSelection(int64_t start, int64_t length) {
    Note("SetSelection", start, length);
    std::lock_guard lock(model_.mutex_);
    // Both values change under one lock, so GetSelection cannot see a new start with an old
    // length.
    model_.selectionStart_ = start, model_.selectionLength_ = length;
}
void MemoryEditSession::SetCurrentTime(int64_t frame) {
    Note("SetCurrentTime", frame);
    std::lock_guard lock(model_.mutex_);
    model_.currentTime_ = frame;
}
void MemoryEditSession::SetTimeDisplayFormat(int32_t format, uint32_t framesPerSecond, bool flagA, bool flagB,
                                             int32_t reserved) {
    Note("SetTimeDisplayFormat", format, framesPerSecond, flagA, flagB, reserved);
    std::lock_guard lock(model_.mutex_);
    // The reserved value is kept for the dump; the query side's GetTimeDisplayFormat does not hand
    // it out.
    model_.timeDisplay_ = {format, framesPerSecond, flagA, flagB, reserved};
}
void MemoryEditSession::SetPanLaw(bool enabled, double decibels) {
    Note("SetPanLaw", enabled, decibels);
    std::lock_guard lock(model_.mutex_);
    model_.panLawEnabled_ = enabled, model_.panLawDecibels_ = decibels;
}
void MemoryEditSession::SetZeroPoint(int64_t frame) {
    Note("SetZeroPoint", frame);
    std::lock_guard lock(model_.mutex_);
    model_.zeroPoint_ = frame;
}
void MemoryEditSession::SetMetadata(const char16_t* packet) {
    Note("SetMetadata", packet);
    std::lock_guard lock(model_.mutex_);
    model_.metadata_.SetText(packet);
}
void MemoryEditSession::SetMasterChannels(uint32_t setting) {
    Note("SetMasterChannels", setting);
    // Stores the resulting channel codes and not the setting itself, so a setting of 65 reads back
    // as 0 master channels. The session lock is not needed because the channel list has its own.
    model_.channels_.SetCodes(LayoutCodes(setting));
}
// No lock is taken here: Track locks the model itself and makes the track when the index is new.
IEditAudioTrack* MemoryEditSession::GetAudioTrack(uint32_t index) {
    if (Refuses("IEditSession::GetAudioTrack") || index == 0) return nullptr;  // indices start at 1
    return &model_.Track(index);
}
// The session has a single video track, so an index other than 0 leads to null.
IEditVideoTrack* MemoryEditSession::GetVideoTrack(uint32_t index) {
    return Answer<IEditVideoTrack>("IEditSession::GetVideoTrack", index == 0 ? &model_.video_ : nullptr);
}
bool MemoryEditSession::ReportProgress(int32_t n, int32_t d, int32_t flags, const char16_t* text) {
    Note("ReportProgress", n, d, flags, text);
    // Both sides report into the same list and draw from the same scripted answers, so their calls
    // share one sequence.
    return model_.Report(n, d, flags, text);
}

IQueryString* MemoryQuerySession::GetName() const { return Answer("IQuerySession::GetName", &model_.name_); }
// The model does the locking and turns an unusable rate into 0, so readers get a checked value and
// not the raw field.
uint32_t MemoryQuerySession::GetSampleRate() const { return model_.GetSampleRate(); }
// Must agree with GetVideoTrack below: a hidden track is neither counted nor found. Hiding keeps
// the track's data, and the edit side still reaches it.
uint32_t MemoryQuerySession::GetVideoTrackCount() const { return model_.controls_.videoTrackHidden ? 0 : 1; }
IQueryVideoTrack* MemoryQuerySession::GetVideoTrack(uint32_t index) const {
    const bool present = index == 0 && !model_.controls_.videoTrackHidden;
    return Answer<IQueryVideoTrack>("IQuerySession::GetVideoTrack", present ? &model_.video_ : nullptr);
}
uint32_t MemoryQuerySession::GetAudioTrackCount() const {
    return static_cast<uint32_t>(model_.GetTrackCount());
}
// The index is a place in the map, not the track's number. If only track 3 exists,
// GetAudioTrack(0) finds it and GetAudioTrack(3) gives null.
IQueryAudioTrack* MemoryQuerySession::GetAudioTrack(uint32_t index) const {
    std::lock_guard lock(model_.mutex_);
    // The bound is tested first, because advancing an iterator past the end is undefined.
    MemoryTrack* track =
        index < model_.tracks_.size() ? std::next(model_.tracks_.begin(), index)->second.get() : nullptr;
    return Answer<IQueryAudioTrack>("IQuerySession::GetAudioTrack", track);
}
void MemoryQuerySession::GetSelection(int64_t& start, int64_t& length) const {
    std::lock_guard lock(model_.mutex_);
    start = model_.selectionStart_, length = model_.selectionLength_;
}
void MemoryQuerySession::GetCurrentTime(int64_t& frame) const {
    std::lock_guard lock(model_.mutex_);
    frame = model_.currentTime_;
}
void MemoryQuerySession::GetZeroPoint(int64_t& frame) const {
    std::lock_guard lock(model_.mutex_);
    frame = model_.zeroPoint_;
}
IQueryString* MemoryQuerySession::GetMetadata() const {
    return Answer("IQuerySession::GetMetadata", &model_.metadata_);
}
IQueryChannelList* MemoryQuerySession::GetChannelLayout() const {
    return Answer("IQuerySession::GetChannelLayout", &model_.channels_);
}
uint32_t MemoryQuerySession::GetFileCount() const {
    std::lock_guard lock(model_.mutex_);
    return static_cast<uint32_t>(model_.files_.size());
}
// Like the audio tracks, files are counted by place: a lone file with id 7 is at 0, and its id has
// to be read from the file.
IQueryFile* MemoryQuerySession::GetFile(uint32_t index) const {
    std::lock_guard lock(model_.mutex_);
    MemoryFile* file =
        index < model_.files_.size() ? std::next(model_.files_.begin(), index)->second.get() : nullptr;
    return Answer<IQueryFile>("IQuerySession::GetFile", file);
}
bool MemoryQuerySession::ReportProgress(int32_t n, int32_t d, int32_t flags, const char16_t* text) {
    Note("ReportProgress", n, d, flags, text);
    return model_.Report(n, d, flags, text);
}
int64_t MemoryQuerySession::GetDuration() const {
    std::lock_guard lock(model_.mutex_);
    return model_.duration_;
}
uint32_t MemoryQuerySession::GetBitDepth() const {
    std::lock_guard lock(model_.mutex_);
    return model_.bitDepth_;
}
// Copies the four values under one lock, so they come from the same SetTimeDisplayFormat call.
void MemoryQuerySession::GetTimeDisplayFormat(int32_t& format, uint32_t& framesPerSecond, bool& flagA,
                                              bool& flagB) const {
    std::lock_guard lock(model_.mutex_);
    const TimeDisplayFormat& display = model_.timeDisplay_;
    format = display.format, framesPerSecond = display.framesPerSecond, flagA = display.flagA,
    flagB = display.flagB;
}
void MemoryQuerySession::GetPanLaw(bool& enabled, double& decibels) const {
    std::lock_guard lock(model_.mutex_);
    enabled = model_.panLawEnabled_, decibels = model_.panLawDecibels_;
}
// The count is taken from the layout, so it also follows codes set directly through
// SetChannelCodes.
uint32_t MemoryQuerySession::GetMasterChannels() const { return model_.channels_.GetCount(); }

// ---- The session ----------------------------------------------------------------------------

MemorySession::MemorySession() = default;
MemorySession::~MemorySession() = default;

// Counts a use on a member of the session and creates nothing. The pointer does not keep the
// session alive, so it has to be gone before the session is destroyed.
tbsdk::InterfacePtr<IEditSession> MemorySession::Edit() { return tbsdk::InterfacePtr<IEditSession>(&edit_); }
tbsdk::InterfacePtr<IQuerySession> MemorySession::Query() {
    return tbsdk::InterfacePtr<IQuerySession>(&query_);
}

void MemorySession::SetName(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    name_.SetText(name);
}

void MemorySession::SetSampleRate(uint32_t samplesPerSecond) {
    std::lock_guard lock(mutex_);
    sampleRate_ = samplesPerSecond;
}

// The usable range is 1 to 2147483647. A stored 0, a negative rate or 3000000000 reads as 0, while
// the dump still shows the stored number.
uint32_t MemorySession::GetSampleRate() const {
    std::lock_guard lock(mutex_);
    // Rates outside 32 bits are not rates the session can hold: none.
    return sampleRate_ > 0 && sampleRate_ <= INT32_MAX ? static_cast<uint32_t>(sampleRate_) : 0;
}

// Sets the codes as they are, without the layout choice that SetMasterChannels makes.
void MemorySession::SetChannelCodes(std::vector<uint32_t> codes) { channels_.SetCodes(std::move(codes)); }

// Replaces any answers still waiting; they are given one by one, first to last, by Report.
void MemorySession::ScriptProgressAnswers(std::vector<bool> answers) {
    std::lock_guard lock(mutex_);
    answers_.assign(answers.begin(), answers.end());
}

std::vector<ProgressReport> MemorySession::GetProgressReports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

// Records the report before choosing the answer, so a report answered false is listed too. A null
// description is stored as an empty string.
bool MemorySession::Report(int32_t numerator, int32_t denominator, int32_t flags,
                           const char16_t* description) {
    std::lock_guard lock(mutex_);
    reports_.push_back(
        {numerator, denominator, flags, description ? std::u16string(description) : std::u16string()});
    // Without scripted answers the result is true. For a script of true, false, three reports get
    // true, false and then true again.
    if (answers_.empty()) return true;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// Finds or makes the track in one locked step, so two threads cannot both create it. The reference
// stays good as tracks are added, since the map holds an owning pointer.
MemoryTrack& MemorySession::Track(uint32_t index) {
    std::lock_guard lock(mutex_);
    auto& track = tracks_[index];
    if (!track) {
        track = std::make_unique<MemoryTrack>(&controls_);
        // The track learns its number here, because the query side reaches it by place and could
        // not tell the number otherwise.
        track->index = index;
    }
    return *track;
}

// Unlike Track, this never creates: a number that was not used answers null, and the track count
// stays the same.
MemoryTrack* MemorySession::FindTrack(uint32_t index) const {
    std::lock_guard lock(mutex_);
    auto found = tracks_.find(index);
    return found == tracks_.end() ? nullptr : found->second.get();
}

size_t MemorySession::GetTrackCount() const {
    std::lock_guard lock(mutex_);
    return tracks_.size();
}

// Looks up by file id, whereas the query side's GetFile goes by place.
MemoryFile* MemorySession::FindFile(uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto found = files_.find(id);
    return found == files_.end() ? nullptr : found->second.get();
}

// ---- JSON dump ------------------------------------------------------------------------------

using Json = nlohmann::ordered_json;

// Reads the stored fields and not the getters that can be told to answer null, so the dump shows
// the real content even while getters are refused or the video track is hidden.
struct SessionDumper {
    // A missing text becomes a JSON null and an empty one an empty string, which keeps the
    // difference visible.
    static Json Text(const MemoryString& text) {
        return text.HasText() ? Json(qelcore::string::UTF16to8(text.Text())) : Json(nullptr);
    }
    static Json Lane(const MemoryLane& lane) {
        Json keys = Json::array();
        // A key becomes an array of four in the order value, frame, hold, second.
        for (const LaneKey& key : lane.Keys()) keys.push_back({key.value, key.frame, key.hold, key.second});
        // The JSON library makes an object of a braced list whose entries are all pairs starting
        // with a string, and an array of other lists.
        return {{"curve", lane.GetCurve()}, {"keys", keys}};
    }
    template <typename E, typename Q>
    static Json Component(const BasicComponent<E, Q>* component) {
        if (!component) return nullptr;
        Json parameters = Json::object(), lanes = Json::object();
        // Object keys must be strings in JSON, so the numeric indices are converted.
        for (const auto& [index, value] : component->values) parameters[std::to_string(index)] = value;
        for (const auto& [index, lane] : component->lanes) lanes[std::to_string(index)] = Lane(*lane);
        // The filter state appears by its size alone, so two states of equal length look the same
        // in the dump.
        return {{"effectId", Text(component->effectId)},
                {"displayName", Text(component->displayName)},
                {"instanceId", Text(component->instanceId)},
                {"active", component->active},
                {"stateBytes", component->state.size()},
                {"parameters", parameters},
                {"lanes", lanes}};
    }
    static Json Rack(const MemoryEffectsRack* rack) {
        // A rack that was never requested gives null, while one that was requested but holds no
        // effect gives an empty effects list.
        if (!rack) return nullptr;
        Json effects = Json::array();
        for (const auto& effect : rack->effects) {
            Json inputs = Json::object(), outputs = Json::object();
            for (const auto& [index, channel] : effect->inputs) inputs[std::to_string(index)] = channel;
            for (const auto& [index, channel] : effect->outputs) outputs[std::to_string(index)] = channel;
            effects.push_back({{"position", effect->position},
                               {"bypass", effect->bypass},
                               {"component", Component(&effect->component)},
                               {"inputs", inputs},
                               {"outputs", outputs},
                               {"filterText", Text(effect->filterText)}});
        }
        return {{"preFader", rack->preFader}, {"effects", effects}};
    }
    static Json Fade(const MemoryFade* fade) {
        if (!fade) return nullptr;
        return {{"start", fade->start},
                {"end", fade->end},
                {"constantPower", fade->constantPower},
                {"curveType", fade->curveType},
                {"curveOption", fade->curveOption}};
    }
    static Json Selection(const std::optional<AutomationSelection>& selection) {
        // An array of position and parameter, or null when no selection was made.
        return selection ? Json{selection->position, selection->parameter} : Json(nullptr);
    }
    template <typename E, typename Q>
    static Json ClipCommon(const BasicClip<E, Q>& clip) {
        return {{"index", clip.index},
                {"fileIndex", clip.fileIndex},
                {"sourceOffset", clip.sourceOffset},
                {"duration", clip.duration},
                {"start", clip.start},
                {"colorHue", clip.colorHue},
                {"option", clip.option},
                {"name", Text(clip.name)},
                {"flag", clip.flag},
                {"stackingOrder", clip.stackingOrder}};
    }
    static Json Clip(const MemoryClip& clip) {
        // Starts with the shared fields and appends the audio ones. The ordered JSON type keeps
        // this insertion order, so the text of two dumps can be compared line by line.
        Json json = ClipCommon(clip);
        Json sources = Json::object();
        for (const auto& [channel, source] : clip.channelSources) sources[std::to_string(channel)] = source;
        json["channelSources"] = sources;
        // Mode first, then ratio, as an array of two.
        json["stretch"] = clip.stretch ? Json{clip.stretch->mode, clip.stretch->ratio} : Json(nullptr);
        json["rack"] = Rack(clip.rack.get());
        json["volume"] = Component(clip.volume.get());
        json["state"] = Component(clip.clipState.get());
        json["panner"] = Component(clip.panner.get());
        json["adjustments"] = clip.adjustments ? Text(clip.adjustments->text) : Json(nullptr);
        json["fadeIn"] = Fade(clip.fadeIn.get());
        json["fadeOut"] = Fade(clip.fadeOut.get());
        json["fadeInPartner"] = clip.fadeInPartner;
        json["fadeOutPartner"] = clip.fadeOutPartner;
        json["activeAutomation"] = Selection(clip.activeAutomation);
        return json;
    }
    static Json Track(const MemoryTrack& track) {
        Json clips = Json::array(), sends = Json::array(), routing = nullptr;
        for (const auto& clip : track.clips) clips.push_back(Clip(*clip));
        for (const auto& send : track.sendContainer.sends) {
            // The address of a member is never null, so Component gives an object here and "flag"
            // can be added to it.
            Json parameters = Component(&send->parameters);
            parameters["flag"] = send->parameters.flag;
            sends.push_back({{"position", send->position},
                             {"target", send->target},
                             {"preFader", send->preFader},
                             {"enabled", send->enabled},
                             {"parameters", parameters},
                             {"panTarget", Component(&send->panTarget)}});
        }
        // Routing stays null without a routing object and becomes an empty object when one exists
        // but maps nothing.
        if (track.routing) {
            routing = Json::object();
            for (const auto& [channel, output] : track.routing->outputs)
                routing[std::to_string(channel)] = output;
        }
        return {{"index", track.index},
                {"type", track.type},
                {"name", Text(track.name)},
                {"targeted", track.targeted},
                {"split", track.split},
                {"height", track.height},
                {"collapsed", track.collapsed},
                {"channelCount", track.channelCount},
                {"states", {track.states[0], track.states[1]}},
                {"output", track.output},
                {"mode", track.mode},
                {"keyframesShown", track.keyframesShown},
                {"activeAutomation", Selection(track.activeAutomation)},
                {"rack", Rack(track.rack.get())},
                {"volume", Component(track.volume.get())},
                {"onOff", Component(track.onOff.get())},
                {"panner", Component(track.panner.get())},
                {"extraEffect", Component(track.extraEffect.get())},
                {"routing", routing},
                {"sends", sends},
                {"clips", clips}};
    }
    static Json Video(const MemoryVideoTrack& track) {
        Json clips = Json::array();
        for (const auto& clip : track.clips) {
            Json json = ClipCommon(*clip);
            json["wholeSequence"] = clip->wholeSequence;
            json["switch"] = clip->on;
            // The settings are made only on request, so a clip without them is written with null
            // instead of default numbers.
            if (const MemoryVideoSettings* settings = clip->settings.get()) {
                json["settings"] = {
                    {"rate", {settings->rateNumerator, settings->rateDenominator}},
                    {"size", {settings->width, settings->height}},
                    {"fieldOrder", settings->fieldOrder},
                    {"pixelAspect", {settings->pixelAspectNumerator, settings->pixelAspectDenominator}}};
            } else {
                json["settings"] = nullptr;
            }
            clips.push_back(json);
        }
        return {{"name", Text(track.name)},
                {"targeted", track.targeted},
                {"height", track.height},
                {"collapsed", track.collapsed},
                {"clips", clips}};
    }
    static Json Session(const MemorySession& session) {
        // Held for the whole walk, so the dump is one state of the session's own fields. Code
        // called from here must not use session getters such as GetSampleRate or FindTrack, which
        // lock the same mutex.
        std::lock_guard lock(session.mutex_);
        Json files = Json::array(), tracks = Json::array();
        for (const auto& [id, file] : session.files_)
            files.push_back({{"id", id},
                             {"path", Text(file->path)},
                             {"typeId", Text(file->typeId)},
                             {"privateData", Text(file->privateData)}});
        for (const auto& [index, track] : session.tracks_) tracks.push_back(Track(*track));
        const TimeDisplayFormat& display = session.timeDisplay_;
        return {{"name", Text(session.name_)},
                {"sampleRate", session.sampleRate_},
                {"duration", session.duration_},
                {"bitDepth", session.bitDepth_},
                {"selection", {session.selectionStart_, session.selectionLength_}},
                {"currentTime", session.currentTime_},
                {"zeroPoint", session.zeroPoint_},
                {"timeDisplay",
                 {display.format, display.framesPerSecond, display.flagA, display.flagB, display.reserved}},
                {"panLaw", {session.panLawEnabled_, session.panLawDecibels_}},
                {"channelLayout", session.channels_.GetCodes()},
                {"metadata", Text(session.metadata_)},
                {"files", files},
                {"audioTracks", tracks},
                {"videoTrack", Video(session.video_)}};
    }
};

namespace testing {

// Counts over all sessions, so a test compares it with a value taken beforehand and need not
// expect 0.
int64_t GetLiveUseCount() { return LiveUses().load(); }

// Uses held now in this one session, including those of objects that were destroyed while still
// held.
int64_t GetUsesHeld(const MemorySession& session) { return session.Controls().uses.load(); }

int64_t GetUsesHeldAtDestruction(const MemorySession& session) {
    return session.Controls().usesAtDestruction.load();
}

// Takes a full getter name or a bare method name, as IsNull matches them. Adding a name twice has
// no further effect.
void AnswerNull(MemorySession& session, const std::string& getter) {
    SessionControls& controls = session.Controls();
    std::lock_guard lock(controls.mutex);
    controls.nullGetters.insert(getter);
    // Set under the same lock as the list, so that the flag is true exactly while names are
    // listed.
    controls.anyNull = true;
}

void ClearNullAnswers(MemorySession& session) {
    SessionControls& controls = session.Controls();
    std::lock_guard lock(controls.mutex);
    controls.nullGetters.clear();
    controls.anyNull = false;
}

void HideVideoTrack(MemorySession& session, bool hidden) { session.Controls().videoTrackHidden = hidden; }

void SetCallLogging(MemorySession& session, bool on) { session.Controls().logging = on; }

// The cast finds the logging part behind any counted interface. A null pointer or an object
// without a log gives an empty list.
std::vector<std::string> GetCallLog(const tbsdk::ICounted* object) {
    const auto* logged = dynamic_cast<const SessionObject*>(object);
    return logged ? logged->GetCallLog() : std::vector<std::string>();
}

// Indents by two spaces, one value to a line.
std::string DumpSession(const MemorySession& session) { return SessionDumper::Session(session).dump(2); }

}  // namespace testing

}  // namespace tbses
