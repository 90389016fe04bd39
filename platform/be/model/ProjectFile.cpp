/*
 * Saves a project as indented JSON text and opens it again, with nodes referring to each other by
 * node id. Saving checks the references, builds one JSON value, and writes its text to a temporary
 * that replaces the old file on commit. Opening checks format and version, then a Reader builds
 * media, master clips, sequences and the item tree in that order, since the later parts look up
 * the earlier ones by id. References that may point forward are noted and resolved after the
 * sequences and items are read, and the saved ids are handed over together at the end. A single
 * sequence can also be written with names in place of its ids.
 */
#include "be/model/ProjectFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "be/model/FileFields.h"
#include "be/model/MixFile.h"
#include "be/model/ParamFile.h"
#include "be/model/OfflineMediaJSON.h"
#include "be/model/SequenceModel.h"
#include "qelcore/ByteStream.h"
#include "qelcore/SafeSave.h"

namespace BE::model {
namespace {

using nlohmann::json;
using qelcore::classref::MakeObject;
using qelcore::string::UTF16to8;
using qelcore::string::UTF8to16;

// ---- Writing ----------------------------------------------------------------------------

json PropertiesToJSON(const Node& node) {
    // Starts as an object, not null, so a node without properties writes {} and passes the object
    // test in ReadProperties. Each value keeps its type code beside it, because Load needs both.
    json out = json::object();
    for (const auto& [key, value] : node.Properties().Snapshot()) out[key] = {{"type", value.first}, {"value", value.second}};
    return out;
}

// The common start of a node's object: the writers add their own members to it with update(), and
// Reader::ReadNode reads these two back.
json NodeJSON(const Node& node) { return {{"id", node.GetNodeID()}, {"properties", PropertiesToJSON(node)}}; }

/// How errors name a node, as the open names it by the id the file gives it.
std::string Named(const char* kind, const Node& node) { return kind + (" " + std::to_string(node.GetNodeID())); }

json LayoutToJSON(const qelmediatypes::AudioChannelLayout& layout) {
    json out = json::array();
    for (const auto& c : layout) out.push_back(c.label);
    return out;
}

json ClipToJSON(const ClipImpl& c) {
    json out = NodeJSON(c);
    // Text such as "clip 12", passed along so that an error about a tick value can say which clip
    // holds it.
    const std::string owner = Named("clip", c);
    out.update({{"mediaType", c.mediaType}, {"in", TicksToWrite(c.inPoint, "in", owner)},
                {"out", TicksToWrite(c.outPoint, "out", owner)}, {"speed", c.speed}, {"reversed", c.reversed},
                {"channels", c.channelCount}, {"gain", SingleJSON(c.gain)},
                {"frameRate", TicksToWrite(c.frameRate, "frameRate", owner, true)}});
    WriteClipExtras(c, out);
    // Fields of audio clips that edits set, written only when set, so files of clips that
    // never had them read as before.
    if (c.number != 0) out["number"] = c.number;
    // Tested for presence and not for zero, so a channel type whose code is 0 is still written,
    // unlike a `number` of 0 above.
    if (c.channelType) out["channelType"] = *c.channelType;
    if (c.startOffset != TickTime(0)) out["startOffset"] = TicksToWrite(c.startOffset, "startOffset", owner);
    if (!c.channelSources.empty()) {
        json sources = json::array();
        // The position in the list is the channel the source feeds, so a source without content is
        // written with content 0 and not skipped. Reader::Claim refuses 0 as a node id, which
        // leaves it free to mean "none".
        for (const auto& source : c.channelSources)
            sources.push_back(
                {{"content", source.content ? source.content->GetNodeID() : 0}, {"channel", source.channel}});
        out["channelSources"] = sources;
    }
    return out;
}

// Chain order is kept, and it matters on reading: only the first component of a track's chain can
// count as the track's own.
json ComponentsToJSON(const ComponentChainImpl& chain) {
    json out = json::array();
    for (const auto& c : chain.components) {
        json comp = NodeJSON(*c);
        comp.update({{"displayName", UTF16to8(c->displayName)}, {"matchName", c->matchName.ToString()},
                     {"componentId", c->componentId}, {"bypassed", c->bypassed}, {"params", json::array()}});
        // The extras go into the same object as the component's own members, so a name added there
        // must not clash with one used here.
        WriteComponentExtras(*c, comp);
        WriteSendExtras(*c, comp);
        for (const auto& p : c->params) {
            json param = NodeJSON(*p);
            WriteParamValues(*p, param);
            comp["params"].push_back(param);
        }
        out.push_back(comp);
    }
    return out;
}

json TransitionToJSON(const TransitionItemImpl& t) {
    json out = NodeJSON(t);
    const std::string owner = Named("transition", t);
    // TransitionFromJSON refuses the same case, so it is caught before a file is written that
    // could not be opened. A transition with equal start and end is allowed.
    if (t.end < t.start) Fail(owner + " ends before it starts");
    out.update({{"mediaType", t.mediaType}, {"matchName", t.matchName.ToString()},
                {"start", TicksToWrite(t.start, "start", owner)}, {"end", TicksToWrite(t.end, "end", owner)}});
    return out;
}

json TrackToJSON(const TrackImpl& t) {
    json track = NodeJSON(t);
    // The chain gets no object of its own. Its id, properties and components are spread over the
    // owner as "chainId", "chainProperties" and "components", which is where Reader::ReadChain
    // looks; track items do the same.
    track.update({{"trackId", t.trackId}, {"name", UTF16to8(t.name)}, {"muted", t.muted}, {"kind", t.trackKind},
                  {"layout", LayoutToJSON(t.layout)}, {"chainId", t.chain->GetNodeID()},
                  {"chainProperties", PropertiesToJSON(*t.chain)}, {"components", ComponentsToJSON(*t.chain)},
                  {"items", json::array()}});
    WriteTrackMix(t, track);
    // Transitions already written, for this track alone. The reader's table of transitions is kept
    // per track as well, so a "sharedId" can be resolved only within one track.
    std::set<const TransitionItemImpl*> written;
    for (const auto& i : t.items) {
        json item = NodeJSON(*i);
        const auto& cc = *i->childClip;
        json child = NodeJSON(cc);
        child.update({{"name", UTF16to8(cc.name)}, {"masterClip", cc.masterClip ? cc.masterClip->GetNodeID() : 0},
                      {"clip", ClipToJSON(*cc.clip)}});
        // Written as an id only. The clip referred to may stand later in the file or in another
        // sequence, so the reader resolves it after all sequences are read.
        if (cc.referred) child["referredChildClip"] = cc.referred->GetNodeID();
        const std::string owner = Named("track item", *i);
        if (i->end < i->start) Fail(owner + " ends before it starts");
        item.update({{"start", TicksToWrite(i->start, "start", owner)}, {"end", TicksToWrite(i->end, "end", owner)},
                     {"enabled", i->enabled},
                     {"childClip", child}, {"chainId", i->chain->GetNodeID()},
                     {"chainProperties", PropertiesToJSON(*i->chain)}, {"components", ComponentsToJSON(*i->chain)}});
        // An item on an audio track must have a panner here, since the pointer is followed without
        // a test.
        if (t.mediaType == kMediaType_Audio) item["panner"] = PannerToJSON(*i->panner);
        // A crossfade is one transition object at both items: it is written once, and the
        // second item names it.
        const auto edge = [&](const std::shared_ptr<TransitionItemImpl>& transition, const char* key) {
            if (!transition) return;
            // insert() reports true only at the first meeting. With transition 40 between items A
            // and B, A comes first and gets the whole object as "trailing", while B gets only
            // {"sharedId": 40} as "leading".
            if (written.insert(transition.get()).second)
                item[key] = TransitionToJSON(*transition);
            else
                item[key] = {{"sharedId", transition->GetNodeID()}};
        };
        edge(i->leading, "leading");
        edge(i->trailing, "trailing");
        track["items"].push_back(item);
    }
    return track;
}

// Builds the value for both the project text and SequenceToJSON. The ids are still the live ones
// here; naming them is left to a later pass.
json SequenceToJSONValue(const SequenceImpl& s) {
    json out = NodeJSON(s);
    const std::string owner = Named("sequence", s);
    out.update({{"name", UTF16to8(s.name)}, {"guid", s.guid.AsString()},
                {"videoRate", TicksToWrite(s.videoRate, "videoRate", owner, true)},
                {"audioRate", TicksToWrite(s.audioRate, "audioRate", owner, true)}, {"width", s.width}, {"height", s.height},
                {"lastTrackId", s.lastTrackId}, {"groups", json::array()}, {"markers", json::array()}});
    // Written only when it differs from a default configuration. A sequence read without "vr"
    // keeps the configuration it was made with.
    if (s.vrConfiguration != MF::VRConfiguration{}) {
        const auto& vr = s.vrConfiguration;
        out["vr"] = {{"projection", vr.projection},
                     {"horizontalCapture", vr.horizontalCapture},
                     {"verticalCapture", vr.verticalCapture},
                     {"horizontalView", vr.horizontalView},
                     {"verticalView", vr.verticalView},
                     {"layout", vr.layout},
                     {"reserved", vr.reserved},
                     {"text", UTF16to8(vr.text)}};
    }
    for (const auto& g : s.groups) {
        json group = NodeJSON(*g);
        group.update({{"mediaType", g->mediaType}, {"frameRate", TicksToWrite(g->frameRate, "frameRate", Named("track group", *g), true)}, {"layout", LayoutToJSON(g->layout)},
                      {"sampleFormat", g->sampleFormat}, {"width", g->width}, {"height", g->height},
                      {"fieldType", g->fieldType}, {"tracks", json::array()}});
        // A square ratio is left out, and the reader then does not touch the ratio of the group it
        // has made.
        if (g->pixelAspectRatio != qelmediatypes::kPixelAspectRatio_Square)
            group["pixelAspectRatio"] = {g->pixelAspectRatio.GetNumerator(),
                                         g->pixelAspectRatio.GetDenominator()};
        for (const auto& t : g->tracks) group["tracks"].push_back(TrackToJSON(*t));
        if (g->mediaType == kMediaType_Audio) {
            group["submixes"] = json::array();
            for (const auto& t : g->submixes) group["submixes"].push_back(TrackToJSON(*t));
            // An audio group without a master writes null, which the reader accepts and treats
            // like an absent member.
            group["master"] = g->master ? TrackToJSON(*g->master) : json();
            group["masterChannelValue"] = g->masterChannelValue;
        }
        out["groups"].push_back(group);
    }
    for (const auto& m : s.markers) {
        json marker = NodeJSON(*m);
        marker.update({{"type", UTF16to8(m->type)}, {"name", UTF16to8(m->name)}, {"comment", UTF16to8(m->comment)},
                       {"start", TicksToWrite(m->start, "start", Named("marker", *m))},
                       {"duration", TicksToWrite(m->duration, "duration", Named("marker", *m))}});
        out["markers"].push_back(marker);
    }
    return out;
}

/// One item without its children ("items" is left for the caller to fill).
json ItemJSON(const ProjectItemImpl& item) {
    json out = NodeJSON(item);
    out.update({{"type", item.GetType()}, {"name", UTF16to8(item.GetName())}});
    // Only file items get a "path", as the reader refuses one on an item of another kind.
    if (item.IsFileItem()) out["path"] = UTF16to8(item.GetPath());
    // The master clip is named by id and not written here. The reader must therefore have its
    // master clips before it reads items.
    if (auto clip = item.GetMasterClipImpl()) out["masterClip"] = clip->GetNodeID();
    return out;
}

/// The tree below and with `root`, top down without recursion. Each folder's array is sized
/// before its children are added, so the addresses the walk keeps stay valid.
json ItemsToJSON(const ProjectItemImpl& root) {
    json out = ItemJSON(root);
    std::vector<std::tuple<const ProjectItemImpl*, json*, size_t>> pending{{&root, &out, 0}};
    while (!pending.empty()) {
        const auto [item, target, depth] = pending.back();
        pending.pop_back();
        if (!item->IsContainer()) continue;
        const auto& children = item->Children();
        // The root has depth 0. A folder at depth kMaxItemDepth may exist but must be empty, the
        // same limit that Reader::ItemsFromJSON applies.
        if (!children.empty() && depth == kMaxItemDepth)
            throw std::length_error("folders are nested deeper than " + std::to_string(kMaxItemDepth) + " levels");
        // `items` refers to the array stored inside the target object, so the children added to it
        // land directly in the result.
        auto& items = ((*target)["items"] = json::array()).get_ref<json::array_t&>();
        items.reserve(children.size());
        for (const auto& child : children) items.push_back(ItemJSON(*child));
        // The last folder pushed is expanded first, yet the order in the text is unaffected: each
        // child already has its place in its parent's array.
        for (size_t i = 0; i < children.size(); ++i) pending.emplace_back(children[i].get(), &items[i], depth + 1);
    }
    return out;
}

/// Deepest indentation written: deeper lines stay at it, so the text grows in step with the
/// depth of the tree rather than with its square.
constexpr size_t kMaxIndent = 32;

/// The text of `value` as dump(1, '\t') writes it up to kMaxIndent levels, without recursion.
std::string Dump(const json& value) {
    // One container being written, with a cursor to its next entry. Only the iterator that fits
    // the kind of `node` is set, so the other must not be compared or moved. `first` keeps the
    // comma away from the first entry.
    struct Open {
        const json* node;
        size_t level;
        json::object_t::const_iterator member;
        json::array_t::const_iterator element;
        bool first = true;
    };
    std::string out;
    std::vector<Open> open;
    // The limit applies to the indentation alone: a line at level 40 gets 32 tabs, but its
    // container still records level 40, so closing brackets count back correctly.
    auto indent = [&](size_t level) { out.append(std::min(level, kMaxIndent), '\t'); };
    auto emit = [&](const json& v, size_t level) {
        // Empty containers are not opened, as they would be written with a line break between
        // their brackets; dump() gives {} or [] for them.
        if (v.is_object() && !v.empty()) {
            out += "{\n";
            open.push_back({&v, level + 1, v.get_ref<const json::object_t&>().begin(), {}});
        } else if (v.is_array() && !v.empty()) {
            out += "[\n";
            open.push_back({&v, level + 1, {}, v.get_ref<const json::array_t&>().begin()});
        } else {
            out += v.dump();  // scalars and empty containers, escaped as the library escapes them
        }
    };
    emit(value, 0);
    // For {"a":[1]} the object is opened at level 1, so "a" gets one tab. Its array is opened at
    // level 2, so 1 gets two tabs, and the brackets then close at one tab and at none.
    while (!open.empty()) {
        Open& top = open.back();
        const bool isObject = top.node->is_object();
        const bool done = isObject ? top.member == top.node->get_ref<const json::object_t&>().end()
                                   : top.element == top.node->get_ref<const json::array_t&>().end();
        if (done) {
            out += '\n';
            indent(top.level - 1);
            out += isObject ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (!top.first) out += ",\n";
        top.first = false;
        indent(top.level);
        const json* next;
        if (isObject) {
            // The key is wrapped in a JSON value so that quotes and control characters in it are
            // escaped as in any other string.
            out += json(top.member->first).dump();
            out += ": ";
            next = &top.member->second;
            // The cursor moves on before emit() is called, because `top` may dangle afterwards.
            // `next` points into the JSON value and not into `open`, so it survives the growth.
            ++top.member;
        } else {
            next = &*top.element;
            ++top.element;
        }
        emit(*next, top.level);  // may grow `open`: `top` is not used after it
    }
    return out;
}

json LoadLogToJSON(const std::vector<ProjectLog>& logs) {
    json out = json::array();
    for (const auto& log : logs) {
        json entries = json::array();
        for (size_t i = 0; i < log.GetEntryCount(); ++i) {
            const auto& e = log.GetEntry(i);
            json entry = {{"type", log.GetEntryType(i)}, {"result", e.GetResult()}, {"matchName", e.GetPluginMatchName().ToString()}};
            OptionalLoadLogData data;
            // "optional" is written only for an entry that has such data; its absence tells the
            // reader to use the shorter constructor.
            if (e.GetOptionalData(data))
                entry["optional"] = {{"start", TicksToWrite(data.startPoint, "start", "the load log")},
                                     {"edit", TicksToWrite(data.editPoint, "edit", "the load log")},
                                     {"track", data.track}, {"sequence", data.sequenceName}, {"clip", data.clipName}};
            entries.push_back(entry);
        }
        out.push_back({{"entries", entries}});
    }
    return out;
}

// ---- Reading ----------------------------------------------------------------------------


qelcore::utility::Guid GuidOf(const json& in) {
    // Text() fetches the member as a string, and a string that does not parse is refused here
    // before the result is dereferenced.
    auto guid = qelcore::utility::Guid::Parse(Text(in, "guid"));
    if (!guid) Fail("bad \"guid\"");
    return *guid;
}

qelmediatypes::AudioChannelLayout LayoutFromJSON(const json& in) {
    qelmediatypes::AudioChannelLayout layout;
    for (const auto& label : Array(in, "layout")) layout.push_back({IntegerOf<uint32_t>(label, "layout")});
    return layout;
}

using MasterClipsById = std::map<uint64_t, std::shared_ptr<MasterClipImpl>>;
using TransitionsById = std::map<uint64_t, std::shared_ptr<TransitionItemImpl>>;

/// One open of a file: the nodes read with the ids they were saved with, so that the ids are
/// given all at once at the end (or not at all, when the file is open already).
class Reader {
public:
    // The project is filled in place, so a Read that throws leaves it half built, and the caller
    // must drop it.
    explicit Reader(std::shared_ptr<ProjectImpl> project) : project_(std::move(project)) {}

    std::shared_ptr<ProjectImpl> Read(const json& in);

private:
    /// Records the saved id of a node: 1 to kMaxNodeID, once per file.
    uint64_t Claim(Node& node, const json& in, const char* key) {
        const auto id = Integer<uint64_t>(in, key);
        // The range test covers ids the file gives to nodes. References may use 0 for "none", but
        // they do not pass through here.
        if (id == 0 || id > kMaxNodeID) Fail("node id " + std::to_string(id) + " is out of range");
        // All kinds of node share one set, so a marker with id 7 and a clip with id 7 in the same
        // file are refused.
        if (!seen_.insert(id).second) Fail("node id " + std::to_string(id) + " is used twice");
        // The id is only noted, not given to the node. The pointer is a bare one, so the node must
        // stay alive, held by the project or by another node, until Read hands the list over at
        // the end.
        ids_.emplace_back(&node, id);
        return id;
    }

    /// Id and properties; the node is not given the project.
    uint64_t ReadNode(Node& node, const json& in) {
        const uint64_t id = Claim(node, in, "id");
        ReadProperties(node, Member(in, "properties"), id);
        return id;
    }

    void ReadProperties(Node& node, const json& properties, uint64_t id) {
        if (!properties.is_object()) Fail("\"properties\" of node " + std::to_string(id) + " is not an object");
        for (const auto& [key, value] : properties.items()) {
            const auto type = Integer<uint32_t>(value, "type");
            // Load judges type and value together, so an unknown type code and a value that does
            // not suit its type end in the same message.
            if (!node.Properties().Load(key, type, Text(value, "value")))
                Fail("property \"" + key + "\" of node " + std::to_string(id) + " has an unknown type (" +
                     std::to_string(type) + ") or a value not of its type");
        }
    }

    /// A chain: its id under "chainId", its properties and components.
    void ReadChain(ComponentChainImpl& chain, const json& owner, bool trackChain) {
        const uint64_t id = Claim(chain, owner, "chainId");
        // "chainProperties" may be missing, but "chainId" and "components" are required. The chain
        // was made with its owner and is filled here, not replaced.
        if (owner.contains("chainProperties")) ReadProperties(chain, owner.at("chainProperties"), id);
        chain.SetProjectImpl(project_);
        ComponentsFromJSON(chain, Array(owner, "components"), trackChain);
    }

    uint64_t LoadNode(Node& node, const json& in) {
        // For nodes that get the project at once. Project items use ReadNode alone, because they
        // get the project when they join the tree.
        const uint64_t id = ReadNode(node, in);
        node.SetProjectImpl(project_);
        return id;
    }

    std::shared_ptr<ClipImpl> ClipFromJSON(const json& in, const std::shared_ptr<ContentImpl>& content);
    /// Channel-source contents and referred child clips, by the ids the file gives them.
    void ResolveReferences();
    /// Refuses a component whose parameter types do not fit its layout: translation reads each
    /// parameter as the type its layout gives.
    void ComponentsFromJSON(ComponentChainImpl& chain, const json& in, bool trackChain);
    std::shared_ptr<TransitionItemImpl> TransitionFromJSON(const json& in);
    /// `transitions` holds the track's transitions read so far, by file id: a crossfade's
    /// second item names the one its first item holds.
    std::shared_ptr<TrackItemImpl> TrackItemFromJSON(const json& in, TransitionsById& transitions);
    std::shared_ptr<TrackImpl> TrackFromJSON(const json& in, const std::shared_ptr<TrackGroupImpl>& group);
    std::shared_ptr<SequenceImpl> SequenceFromJSON(const json& in, uint64_t& id);
    std::shared_ptr<ProjectItemImpl> ItemFromJSON(const json& in);
    void ItemsFromJSON(const json& in);

    std::shared_ptr<ProjectImpl> project_;
    // Node and saved id in the order they were read. Nothing acts on the list until ClaimNodeIDs
    // receives it whole.
    std::vector<std::pair<Node*, uint64_t>> ids_;
    std::unordered_set<uint64_t> seen_;
    MasterClipsById masterClips_;
    // Contents of master clips, by file id. Channel sources may name only these.
    std::map<uint64_t, std::shared_ptr<ContentImpl>> contents_;
    std::map<uint64_t, std::shared_ptr<ChildClipImpl>> childClips_;
    // A channel source whose content is still to be found. It keeps the index and not a pointer
    // into channelSources, because that vector may grow and move while the clip is being read.
    struct PendingSource {
        std::shared_ptr<ClipImpl> clip;
        size_t index;
        uint64_t contentId;
    };
    std::vector<PendingSource> pendingSources_;
    // Child clips with the file id of the clip each refers to, kept until childClips_ is complete.
    std::vector<std::pair<std::shared_ptr<ChildClipImpl>, uint64_t>> pendingReferred_;
};

std::shared_ptr<ClipImpl> Reader::ClipFromJSON(const json& in, const std::shared_ptr<ContentImpl>& content) {
    auto c = MakeObject<ClipImpl>();
    // LoadNode runs inside this line, so the clip has its project before ReadClipExtras asks for
    // it below.
    const std::string owner = "clip " + std::to_string(LoadNode(*c, in));
    c->content = content;
    c->mediaType = Integer<int32_t>(in, "mediaType");
    c->inPoint = Ticks(in, "in", owner);
    c->outPoint = Ticks(in, "out", owner);
    c->speed = Real(in, "speed");
    c->reversed = Flag(in, "reversed");
    c->channelCount = Integer<uint32_t>(in, "channels");
    c->gain = Single(in, "gain");
    // A missing "frameRate" and one saved as unset end the same way, with the unset tick value.
    c->frameRate = in.contains("frameRate") ? TicksOrUnset(in, "frameRate", owner) : TickTime(TickTime::kUnsetTicks);
    ReadClipExtras(in, *c);
    if (in.contains("number")) c->number = Integer<uint64_t>(in, "number");
    if (in.contains("channelType")) c->channelType = Integer<MF::AudioChannelType>(in, "channelType");
    if (in.contains("startOffset")) c->startOffset = Ticks(in, "startOffset", owner);
    if (in.contains("channelSources")) {
        const json& sources = Array(in, "channelSources");
        // Fewer sources than channels are accepted, more are not: a clip with 2 channels may list
        // one source, but three are refused. The channel count must therefore be read before this.
        if (sources.size() > c->channelCount)
            Fail("a clip has more channel sources than its " + std::to_string(c->channelCount) + " channels");
        for (const auto& source : sources) {
            // The content is found once every master clip is read: it may be a later one's.
            pendingSources_.push_back({c, c->channelSources.size(), Integer<uint64_t>(source, "content")});
            // Added after the pending entry, which took the size before this push as its index.
            // Swapping the two lines would make each index one too high.
            c->channelSources.push_back({nullptr, Integer<uint64_t>(source, "channel")});
        }
    }
    return c;
}

// Runs once after all sequences are read, when contents_ and childClips_ are complete. The first
// half fills in channel sources, and the second links child clips.
void Reader::ResolveReferences() {
    for (const auto& [clip, index, contentId] : pendingSources_) {
        // The source keeps its null content: 0 is what the writer puts for a source without one.
        if (contentId == 0) continue;
        auto found = contents_.find(contentId);
        if (found == contents_.end())
            Fail("a channel source refers to content " + std::to_string(contentId) +
                 ", which the file does not hold");
        clip->channelSources[index].content = found->second;
    }
    // The referrals are collected in a map first, which lets the search for circles run without
    // setting any link on the clips themselves.
    std::map<const ChildClipImpl*, std::shared_ptr<ChildClipImpl>> referred;
    for (const auto& [child, referredId] : pendingReferred_) {
        auto found = childClips_.find(referredId);
        if (found == childClips_.end())
            Fail("a child clip refers to child clip " + std::to_string(referredId) + ", which the file does not hold");
        referred[child.get()] = found->second;
    }
    // Referrals that come back to where they started would keep their clips alive forever:
    // they are refused before any is made.
    std::set<const ChildClipImpl*> acyclic;
    for (const auto& [start, ignored] : referred) {
        std::set<const ChildClipImpl*> path;
        // Each walk stops at a clip already known to lead to an end. For A to B to C, the walk
        // from A clears all three, and the walks from B and C end at once. For A to B to A, the
        // third step meets A again and is refused.
        for (const ChildClipImpl* at = start; at && !acyclic.count(at);) {
            if (!path.insert(at).second) Fail("child clips refer to each other in a circle");
            auto next = referred.find(at);
            at = next == referred.end() ? nullptr : next->second.get();
        }
        acyclic.insert(path.begin(), path.end());
    }
    // The links are set only now, after each referral has been found and each chain has been seen
    // to end.
    for (const auto& [child, ignored] : pendingReferred_) child->referred = referred.at(child.get());
}

void Reader::ComponentsFromJSON(ComponentChainImpl& chain, const json& in, bool trackChain) {
    for (const auto& comp : in) {
        // SendFromJSON yields null for a component that is no send, and a plain one is then made.
        // `send` is kept beside `c`, as the layout check below asks which of the two it was.
        std::shared_ptr<SendComponentImpl> send = SendFromJSON(comp, project_);
        std::shared_ptr<ComponentImpl> c = send;
        if (!c) c = MakeObject<ComponentImpl>();
        const uint64_t id = LoadNode(*c, comp);
        c->displayName = WideText(comp, "displayName");
        c->matchName = qelcore::utility::ImmutableString(Text(comp, "matchName"));
        c->componentId = Integer<uint32_t>(comp, "componentId");
        c->bypassed = Flag(comp, "bypassed");
        ReadComponentExtras(comp, *c);
        for (const auto& param : Array(comp, "params")) {
            auto p = MakeObject<ComponentParamImpl>();
            LoadNode(*p, param);
            ReadParamValues(param, *p);
            c->params.push_back(p);
        }
        // A track's own component heads its chain (as IAudioTrack::GetTrackComponent finds it).
        CheckParamLayout(*c, trackChain && chain.components.empty() && c->hasAudioConfig && !send, id);
        chain.components.push_back(c);
    }
}

std::shared_ptr<TransitionItemImpl> Reader::TransitionFromJSON(const json& in) {
    auto t = MakeObject<TransitionItemImpl>();
    const std::string owner = "transition " + std::to_string(LoadNode(*t, in));
    t->mediaType = Integer<int32_t>(in, "mediaType");
    t->matchName = qelcore::utility::ImmutableString(Text(in, "matchName"));
    t->start = Ticks(in, "start", owner);
    t->end = Ticks(in, "end", owner);
    // Equal times pass: only an end before the start is refused, as on writing.
    if (t->end < t->start) Fail(owner + " ends before it starts");
    return t;
}

std::shared_ptr<TrackItemImpl> Reader::TrackItemFromJSON(const json& item, TransitionsById& transitions) {
    auto i = MakeObject<TrackItemImpl>();
    const std::string owner = "track item " + std::to_string(LoadNode(*i, item));
    i->start = Ticks(item, "start", owner);
    i->end = Ticks(item, "end", owner);
    if (i->end < i->start) Fail(owner + " ends before it starts");
    i->enabled = Flag(item, "enabled");
    const json& child = Member(item, "childClip");
    i->childClip = MakeObject<ChildClipImpl>();
    // Registered under its file id so that referrals from any track can find it, whether they are
    // read before or after it.
    childClips_[LoadNode(*i->childClip, child)] = i->childClip;
    i->childClip->name = WideText(child, "name");
    if (child.contains("referredChildClip"))
        pendingReferred_.emplace_back(i->childClip, Integer<uint64_t>(child, "referredChildClip"));
    std::shared_ptr<ContentImpl> content;
    // An id of 0 means no master clip, and then `content` stays null and the clip below is made
    // without one. Any other id must already be in masterClips_, which Read fills before it reads
    // a sequence.
    if (const auto masterId = Integer<uint64_t>(child, "masterClip"); masterId != 0) {
        auto mc = masterClips_.find(masterId);
        if (mc == masterClips_.end())
            Fail("a track item refers to master clip " + std::to_string(masterId) + ", which the file does not hold");
        i->childClip->masterClip = mc->second;
        content = mc->second->content;
    }
    i->childClip->clip = ClipFromJSON(Member(child, "clip"), content);
    ReadChain(*i->chain, item, false);
    if (item.contains("panner")) PannerFromJSON(Member(item, "panner"), *i->panner, project_);
    const auto edge = [&](const char* key) -> std::shared_ptr<TransitionItemImpl> {
        if (!item.contains(key)) return nullptr;
        const json& in = item.at(key);
        // An edge has two forms: a whole transition, or an object with "sharedId" that names one
        // read earlier in the same track. The second form returns the same object, so both items
        // hold one transition again.
        if (in.is_object() && in.contains("sharedId")) {
            const auto found = transitions.find(Integer<uint64_t>(in, "sharedId"));
            if (found == transitions.end())
                Fail(std::string("a shared ") + key + " transition the track does not hold before it");
            return found->second;
        }
        auto transition = TransitionFromJSON(in);
        // Entered under its file id so that the next item can name it through "sharedId".
        transitions.emplace(Integer<uint64_t>(in, "id"), transition);
        return transition;
    };
    // Leading is read before trailing, the order in which TrackToJSON writes them, so a transition
    // is met whole before it is named.
    i->leading = edge("leading");
    i->trailing = edge("trailing");
    return i;
}

std::shared_ptr<TrackImpl> Reader::TrackFromJSON(const json& track, const std::shared_ptr<TrackGroupImpl>& g) {
    auto t = MakeObject<TrackImpl>();
    LoadNode(*t, track);
    // The media type is taken from the group, not from the track's object, so the group must have
    // its own before its tracks are read.
    t->mediaType = g->mediaType;
    t->trackId = Integer<uint32_t>(track, "trackId");
    t->name = WideText(track, "name");
    t->muted = Flag(track, "muted");
    t->trackKind = Integer<int32_t>(track, "kind");
    t->layout = LayoutFromJSON(track);
    ReadChain(*t->chain, track, true);
    ReadTrackMix(track, *t, project_);
    t->group = g;
    // One sort at the end: the file's order is kept among items that start together.
    TransitionsById transitions;
    // The table starts empty for each track, so an item cannot name a transition of another track.
    for (const auto& item : Array(track, "items")) {
        auto i = TrackItemFromJSON(item, transitions);
        i->track = t;
        // TrackItemFromJSON does not know the track, so the item and its transitions are told
        // here. A shared transition is simply given the same track twice.
        for (const auto& transition : {i->leading, i->trailing})
            if (transition) transition->track = t;
        i->mediaType = t->mediaType;
        t->items.push_back(i);
    }
    t->SortItems();
    return t;
}

std::shared_ptr<SequenceImpl> Reader::SequenceFromJSON(const json& in, uint64_t& id) {
    auto s = MakeObject<SequenceImpl>();
    // The file id is handed back through `id`, because Read files the sequence under it for the
    // contents that refer to it.
    id = LoadNode(*s, in);
    s->name = WideText(in, "name");
    s->guid = GuidOf(in);
    const std::string owner = "sequence " + std::to_string(id);
    s->videoRate = TicksOrUnset(in, "videoRate", owner);
    s->audioRate = TicksOrUnset(in, "audioRate", owner);
    s->width = Integer<int32_t>(in, "width");
    s->height = Integer<int32_t>(in, "height");
    s->lastTrackId = Integer<uint32_t>(in, "lastTrackId");
    if (in.contains("vr")) {
        const json& vr = Member(in, "vr");
        auto& out = s->vrConfiguration;
        out.projection = Integer<int32_t>(vr, "projection");
        out.horizontalCapture = Integer<int32_t>(vr, "horizontalCapture");
        out.verticalCapture = Integer<int32_t>(vr, "verticalCapture");
        out.horizontalView = Integer<int32_t>(vr, "horizontalView");
        out.verticalView = Integer<int32_t>(vr, "verticalView");
        out.layout = Integer<int32_t>(vr, "layout");
        out.reserved = Integer<int32_t>(vr, "reserved");
        out.text = WideText(vr, "text");
    }
    for (const auto& group : Array(in, "groups")) {
        auto g = MakeObject<TrackGroupImpl>();
        const std::string groupOwner = "track group " + std::to_string(LoadNode(*g, group));
        // Set before any track is read, since TrackFromJSON copies it to the track and from there
        // to the items.
        g->mediaType = Integer<int32_t>(group, "mediaType");
        g->frameRate = TicksOrUnset(group, "frameRate", groupOwner);
        g->layout = LayoutFromJSON(group);
        g->sampleFormat = Integer<int32_t>(group, "sampleFormat");
        g->width = Integer<int32_t>(group, "width");
        g->height = Integer<int32_t>(group, "height");
        g->fieldType = Integer<int32_t>(group, "fieldType");
        g->sequence = s;
        for (const auto& track : Array(group, "tracks")) g->tracks.push_back(TrackFromJSON(track, g));
        // "submixes", "master" and "masterChannelValue" are written for audio groups only, so each
        // may be missing here; a null "master" counts as missing.
        if (group.contains("submixes"))
            for (const auto& track : Array(group, "submixes")) g->submixes.push_back(TrackFromJSON(track, g));
        if (group.contains("master") && !Member(group, "master").is_null())
            g->master = TrackFromJSON(Member(group, "master"), g);
        if (group.contains("masterChannelValue")) g->masterChannelValue = Integer<uint32_t>(group, "masterChannelValue");
        if (group.contains("pixelAspectRatio")) {
            const json& par = Array(group, "pixelAspectRatio");
            if (par.size() != 2) Fail("\"pixelAspectRatio\" is not a numerator and a denominator");
            g->pixelAspectRatio.SetValue(IntegerOf<uint32_t>(par[0], "pixelAspectRatio"),
                                         IntegerOf<uint32_t>(par[1], "pixelAspectRatio"));
        }
        s->groups.push_back(g);
    }
    for (const auto& marker : Array(in, "markers")) {
        auto m = MakeObject<MarkerImpl>();
        const std::string markerOwner = "marker " + std::to_string(LoadNode(*m, marker));
        m->type = WideText(marker, "type");
        m->name = WideText(marker, "name");
        m->comment = WideText(marker, "comment");
        m->start = Ticks(marker, "start", markerOwner);
        m->duration = Ticks(marker, "duration", markerOwner);
        s->markers.push_back(m);
    }
    return s;
}

/// One item without its children, not yet in the project.
std::shared_ptr<ProjectItemImpl> Reader::ItemFromJSON(const json& in) {
    const auto type = Integer<int32_t>(in, "type");
    // The range test relies on the clip type being the lowest code and the other type the highest.
    // A new type outside that range would be refused here.
    if (type < kProjectItemType_Clip || type > kProjectItemType_Other) Fail("item type " + std::to_string(type) + " is unknown");
    auto item = MakeObject<ProjectItemImpl>(type, WideText(in, "name"));
    // ReadNode and not LoadNode: the item has no project until SetRoot or InsertChild joins it to
    // the tree.
    const uint64_t id = ReadNode(*item, in);
    if (in.contains("masterClip")) {
        const auto masterId = Integer<uint64_t>(in, "masterClip");
        auto mc = masterClips_.find(masterId);
        if (mc == masterClips_.end())
            Fail("item " + std::to_string(id) + " refers to master clip " + std::to_string(masterId) +
                 ", which the file does not hold");
        item->SetMasterClip(mc->second);
    }
    // What a save would not write again is refused rather than lost.
    if (in.contains("path")) {
        if (!item->IsFileItem()) Fail("item " + std::to_string(id) + " has a path but is no file item");
        item->SetPath(WideText(in, "path"));
    }
    // Only the mismatch is caught here. The children themselves are read by ItemsFromJSON, after
    // this item has joined its parent.
    if (in.contains("items") && !item->IsContainer()) Fail("item " + std::to_string(id) + " has items but is no folder");
    return item;
}

/// The root and the tree below it, top down without recursion: each item joins its parent
/// before it has children of its own, so giving it the project touches it alone.
void Reader::ItemsFromJSON(const json& in) {
    auto root = ItemFromJSON(in);
    if (root->GetType() != kProjectItemType_Root) Fail("the root item is not of the root type");
    project_->SetRoot(root);
    struct Pending {
        const json* in;
        ProjectItemImpl* item;
        size_t depth;
    };
    // Both pointers in an entry stay valid during the walk: the parsed text is const, and an item
    // is held by its parent or, for the root, by the project.
    std::vector<Pending> pending{{&in, root.get(), 0}};
    while (!pending.empty()) {
        // Copied and not referenced, because pop_back() destroys the entry and the pushes below
        // may move the others.
        const Pending next = pending.back();
        pending.pop_back();
        if (!next.in->contains("items")) continue;
        const json& children = Array(*next.in, "items");
        if (!children.empty() && next.depth == kMaxItemDepth)
            Fail("folders are nested deeper than " + std::to_string(kMaxItemDepth) + " levels");
        for (const auto& child : children) {
            auto item = ItemFromJSON(child);
            // The root type is allowed once, at the top; a second one deeper down is refused
            // before it joins the tree.
            if (item->GetType() == kProjectItemType_Root) Fail("an item below the root is of the root type");
            next.item->InsertChild(item);
            pending.push_back({&child, item.get(), next.depth + 1});
        }
    }
}

std::shared_ptr<ProjectImpl> Reader::Read(const json& in) {
    // The project is a node like the others: its id comes first, and a later node that repeats it
    // is refused.
    LoadNode(*project_, in);
    project_->SetGUID(GuidOf(in));
    const json& settings = Member(in, "settings");
    project_->GetSettingsImpl()->SetTimeDisplay(qelmediatypes::TimeDisplay(Integer<int32_t>(settings, "timeDisplay")));
    project_->GetSettingsImpl()->GetVideoSettingsImpl()->SetFrameRate(TicksOrUnset(settings, "frameRate", "the project settings"));
    project_->SetPostLoadStepCount(Integer<int32_t>(in, "postLoadSteps"));

    // Media by file id, used only while the contents below are linked to them.
    std::map<uint64_t, std::shared_ptr<MediaImpl>> media;
    for (const auto& m : Array(in, "media")) {
        auto impl = MakeObject<MediaImpl>(WideText(m, "path"));
        media[LoadNode(*impl, m)] = impl;
        if (m.contains("offline")) {
            impl->offline = std::make_shared<const MediaFactory::OfflineMediaInfo>(OfflineMediaFromJSON(m.at("offline")));
            // The media gets its own copy of the private data held in the offline description, so
            // the two start out equal.
            impl->privateData = impl->offline->privateData;
        }
        project_->AdoptMedia(impl);
    }
    // Contents are read before the sequences they stand for, so each is kept here with its
    // sequence id and linked once all sequences exist.
    std::map<std::shared_ptr<ContentImpl>, uint64_t> sequenceContents;
    for (const auto& m : Array(in, "masterClips")) {
        auto clip = MakeObject<MasterClipImpl>();
        const uint64_t clipId = LoadNode(*clip, m);
        clip->name = WideText(m, "name");
        if (m.contains("logging")) clip->logging = ClipLoggingFromJSON(m.at("logging"));
        const json& content = Member(m, "content");
        clip->content = MakeObject<ContentImpl>();
        const uint64_t contentId = LoadNode(*clip->content, content);
        contents_[contentId] = clip->content;
        clip->content->name_ = WideText(content, "name");
        clip->content->length_ = Ticks(content, "length", "content " + std::to_string(contentId));
        // A file without "flag" reads as false; contains() comes first so that Flag is not asked
        // for a missing member.
        clip->content->flag = content.contains("flag") && Flag(content, "flag");
        if (content.contains("media")) {
            // A content that names media must find it: an unknown id ends the open instead of
            // leaving the content without media.
            auto it = media.find(Integer<uint64_t>(content, "media"));
            if (it == media.end()) Fail("master clip " + std::to_string(clipId) + " refers to media the file does not hold");
            clip->content->media = it->second;
        }
        if (content.contains("sequence")) {
            // The mark comes from the presence of "sequence", so a content counts as a sequence
            // even before its link is made below.
            clip->content->isSequence = true;
            sequenceContents[clip->content] = Integer<uint64_t>(content, "sequence");
        }
        for (const auto& c : Array(m, "clips")) {
            auto impl = ClipFromJSON(c, clip->content);
            // The map holds one clip for each media type, and emplace would leave a second one out
            // without notice, so that case is refused.
            if (!clip->clips.emplace(impl->mediaType, impl).second)
                Fail("master clip " + std::to_string(clipId) + " holds two clips of media type " +
                     std::to_string(impl->mediaType));
        }
        project_->AdoptMasterClip(clip);
        masterClips_[clipId] = clip;
    }
    std::map<uint64_t, std::shared_ptr<SequenceImpl>> sequences;
    for (const auto& s : Array(in, "sequences")) {
        uint64_t id = 0;
        auto sequence = SequenceFromJSON(s, id);
        project_->AdoptSequence(sequence);
        sequences[id] = sequence;
    }
    // The writer has to lock this link, so it does not keep the sequence alive; the project does,
    // having adopted the sequence above.
    for (auto& [content, id] : sequenceContents) {
        auto it = sequences.find(id);
        if (it == sequences.end()) Fail("a sequence clip refers to sequence " + std::to_string(id) + ", which the file does not hold");
        content->sequence = it->second;
    }
    // Items come after the master clips, because ItemFromJSON looks theirs up and fails on an id
    // it does not find.
    ItemsFromJSON(Member(in, "root"));
    // Placed after the last sequence, as a child clip may refer to one in a sequence read later
    // than its own.
    ResolveReferences();
    for (const auto& log : Array(in, "loadLog")) {
        ProjectLog projectLog;
        for (const auto& e : Array(log, "entries")) {
            const qelcore::utility::ImmutableString matchName(Text(e, "matchName"));
            const auto type = Integer<int32_t>(e, "type");
            const auto result = Integer<int32_t>(e, "result");
            if (e.contains("optional")) {
                const json& o = e.at("optional");
                OptionalLoadLogData data{Ticks(o, "start", "the load log"), Ticks(o, "edit", "the load log"), Integer<uint64_t>(o, "track"),
                                         Text(o, "sequence"), Text(o, "clip")};
                projectLog.AddEntry(type, ProjectLoadLogEntry(result, matchName, data));
            } else {
                projectLog.AddEntry(type, ProjectLoadLogEntry(result, matchName));
            }
        }
        project_->LoadLog().push_back(projectLog);
    }
    // A file that is open already keeps the fresh ids its nodes were made with: no two live
    // nodes share an id, and so no two projects a station.
    ClaimNodeIDs(ids_);
    // Cleared last, so that nothing done to the project while it was being filled leaves it marked
    // as changed.
    project_->SetDirty(false);
    return project_;
}

/// Replaces identities by names in order of first appearance (an object's members in key order).
class IdentityNamer {
public:
    IdentityNamer(std::map<uint64_t, std::string> masterClipNames,
                  std::map<uint64_t, std::string> contentNames)
        : masterClips_(std::move(masterClipNames)), contents_(std::move(contentNames)) {}

    // Walks the value and replaces identities in place. The tables live in the object, so an
    // identity met again anywhere in the value gets the name it got first.
    void Rename(json& value) {
        if (value.is_array()) {
            for (auto& element : value) Rename(element);
            return;
        }
        if (!value.is_object()) return;
        // Removed altogether, so two sequences that differ only in this number give the same text.
        value.erase("lastTrackId");
        // Key order decides the numbers: "groups" sorts before "id", so the nodes inside the
        // groups are named before the sequence's own id, and the first group becomes "node1".
        for (auto member : value.items()) {
            const std::string& key = member.key();
            json& v = member.value();
            if (v.is_number_integer()) {
                const uint64_t id = v.get<uint64_t>();
                // These four keys share one table, so a reference gets the same name as the node
                // it points to: a "sharedId" of 40 and the "id" 40 both become, say, "node5".
                if (key == "id" || key == "chainId" || key == "sharedId" || key == "referredChildClip")
                    v = Name(nodes_, id, "node");
                else if (key == "content" && id != 0)
                    v = ContentName(id);
                else if (key == "componentId") v = Name(components_, id, "component");
                else if ((key == "trackId" || key == "outputTrackId" || key == "targetTrackId") && id != 0)
                    v = Name(tracks_, id, "track");
                else if (key == "masterClip" && id != 0) v = MasterClipName(id);
            } else if (key == "guid" && v.is_string()) {
                v = Name(guids_, v.get<std::string>(), "guid");
            }
            Rename(v);
        }
    }

private:
    template <typename Key>
    static std::string Name(std::map<Key, std::string>& names, const Key& key, const char* prefix) {
        // The size after the insertion is the number, so counting starts at 1: the ids 907, 12,
        // 907 become "node1", "node2", "node1".
        auto [it, added] = names.try_emplace(key);
        if (added) it->second = prefix + std::to_string(names.size());
        return it->second;
    }
    std::string MasterClipName(uint64_t id) const {
        auto it = masterClips_.find(id);
        // An id that was not collected from the sequence gets a fixed phrase, so its number does
        // not leak into the normalised text.
        return it == masterClips_.end() ? "master clip outside the sequence" : "master clip " + it->second;
    }

    std::string ContentName(uint64_t id) const {
        auto it = contents_.find(id);
        return it == contents_.end() ? "content outside the sequence"
                                     : "content of master clip " + it->second;
    }

    // These two are handed in complete; the tables below start empty and grow as Rename meets new
    // identities.
    std::map<uint64_t, std::string> masterClips_;
    std::map<uint64_t, std::string> contents_;
    std::map<uint64_t, std::string> nodes_, components_, tracks_;
    std::map<std::string, std::string> guids_;
};

/// Throws unless every channel source names a content the file holds (a master clip's) and
/// every referred child clip is one of the file's track items': an open would refuse the file.
void CheckReferences(const ProjectImpl& project) {
    // All contents, clips and child clips are gathered before anything is judged, as a reference
    // may point to a track visited later. Objects are compared by address, not by id.
    std::set<const ContentImpl*> contents;
    for (const auto& clip : project.MasterClips()) contents.insert(clip->content.get());
    std::set<const ChildClipImpl*> childClips;
    std::vector<const ClipImpl*> clips;
    std::vector<const ChildClipImpl*> referring;
    for (const auto& clip : project.MasterClips())
        for (const auto& [type, c] : clip->clips) clips.push_back(c.get());
    for (const auto& s : project.Sequences())
        for (const auto& g : s->groups) {
            std::vector<const TrackImpl*> tracks;
            for (const auto& t : g->tracks) tracks.push_back(t.get());
            for (const auto& t : g->submixes) tracks.push_back(t.get());
            // The master track is added when there is one, so the clips and referrals of its items
            // are checked as well.
            if (g->master) tracks.push_back(g->master.get());
            for (const auto* t : tracks)
                for (const auto& i : t->items) {
                    childClips.insert(i->childClip.get());
                    clips.push_back(i->childClip->clip.get());
                    if (i->childClip->referred) referring.push_back(i->childClip.get());
                }
        }
    for (const auto* clip : clips)
        for (const auto& source : clip->channelSources)
            if (source.content && !contents.count(source.content.get()))
                throw std::runtime_error("clip " + std::to_string(clip->GetNodeID()) +
                                         " takes a channel from a content the project file does not keep");
    for (const auto* child : referring) {
        // A referral to a clip that no track item holds would become an id that is nowhere in the
        // text, and the reader would refuse it.
        if (!childClips.count(child->referred.get()))
            throw std::runtime_error("child clip " + std::to_string(child->GetNodeID()) +
                                     " refers to a child clip no track item of the project holds");
        // A fresh path for each child: following the referrals must reach an end, and meeting a
        // clip twice means they run in a circle. A to B to A is refused at the third step.
        std::set<const ChildClipImpl*> path;
        for (const ChildClipImpl* at = child; at; at = at->referred.get())
            if (!path.insert(at).second) throw std::runtime_error("child clips refer to each other in a circle");
    }
}

}  // namespace

std::string SequenceToJSON(const SequenceImpl& sequence, SequenceJSONForm form) {
    json value = SequenceToJSONValue(sequence);
    if (form == SequenceJSONForm::kNormalised) {
        // Names are collected from the live objects because the JSON value holds only ids for
        // master clips and contents. A content is filed under the name of its master clip.
        std::map<uint64_t, std::string> masterClips, contents;
        for (const auto& g : sequence.groups)
            for (const auto* list : {&g->tracks, &g->submixes})
                for (const auto& t : *list)
                    for (const auto& i : t->items)
                        if (i->childClip && i->childClip->masterClip) {
                            const auto& mc = *i->childClip->masterClip;
                            masterClips[mc.GetNodeID()] = UTF16to8(mc.name);
                            if (mc.content) contents[mc.content->GetNodeID()] = UTF16to8(mc.name);
                        }
        // The names go in before Dump, since the pass changes JSON values and not text.
        IdentityNamer(std::move(masterClips), std::move(contents)).Rename(value);
    }
    return Dump(value);
}

std::string ProjectToJSON(const ProjectImpl& project) {
    // Done before anything is built, so a project with a reference the reader would refuse yields
    // an exception and no text.
    CheckReferences(project);
    json out = NodeJSON(project);
    const auto settings = project.GetSettingsImpl();
    // "format" and "version" are what LoadProjectFile tests before it reads the rest.
    out.update({{"format", kProjectFileFormat}, {"version", kProjectFileVersion}, {"guid", project.GetGUID().AsString()},
                {"settings", {{"timeDisplay", settings->GetTimeDisplay().value},
                              {"frameRate", TicksToWrite(settings->GetVideoSettingsImpl()->GetFrameRate(), "frameRate", "the project settings", true)}}},
                {"postLoadSteps", project.GetPostLoadStepCount()}, {"media", json::array()},
                {"masterClips", json::array()}, {"sequences", json::array()}, {"root", ItemsToJSON(*project.GetRoot())},
                {"loadLog", LoadLogToJSON(project.LoadLog())}});
    for (const auto& m : project.Media()) {
        json media = NodeJSON(*m);
        media["path"] = UTF16to8(m->GetPath());
        // Present only for media with an offline description; the reader then takes the private
        // data from it too.
        if (m->offline) media["offline"] = OfflineMediaToJSON(*m->offline);
        out["media"].push_back(media);
    }
    for (const auto& clip : project.MasterClips()) {
        json mc = NodeJSON(*clip);
        json content = NodeJSON(*clip->content);
        content.update({{"name", UTF16to8(clip->content->name_)}, {"length", TicksToWrite(clip->content->length_, "length", Named("content", *clip->content))},
                        {"flag", clip->content->flag}});
        if (clip->content->media) content["media"] = clip->content->media->GetNodeID();
        // lock() gives nothing once the sequence is gone, and the content is then written without
        // a "sequence" member.
        if (clip->content->isSequence)
            if (auto s = clip->content->sequence.lock()) content["sequence"] = s->GetNodeID();
        mc.update({{"name", UTF16to8(clip->name)}, {"content", content}, {"clips", json::array()}});
        if (clip->logging) mc["logging"] = ClipLoggingToJSON(*clip->logging);
        // Clips come out in the order of their media type, the key of the map. The key is not
        // written separately, as each clip holds its own "mediaType".
        for (const auto& [type, c] : clip->clips) mc["clips"].push_back(ClipToJSON(*c));
        out["masterClips"].push_back(mc);
    }
    for (const auto& s : project.Sequences()) out["sequences"].push_back(SequenceToJSONValue(*s));
    return Dump(out);
}

int32_t SaveProjectFile(const ProjectImpl& project, const UTF16String& path, const InterfaceRef<IProgress>& progress,
                        std::string* error) {
    // Returns before StartProgress, so no EndProgress is owed here. The later returns go through
    // `end`, which pairs the two.
    if (path.empty()) return qelcore::codes::kGeneralFailure;
    constexpr uint64_t kSteps = 2;  // build the text, then write it
    if (progress) progress->StartProgress(1, kSteps);
    auto end = [&](int32_t code) {
        if (progress) progress->EndProgress();
        return code;
    };
    std::string text;
    try {
        // The whole text is built in memory before any file is touched, so a project that cannot
        // be written leaves the disk as it was.
        text = ProjectToJSON(project);
    } catch (const std::exception& e) {
        // Too deep a tree, or text that is not UTF-8: a file no open could read is not written.
        if (error) *error = e.what();
        return end(qelcore::codes::kGeneralFailure);
    }
    // A true result from UpdateProgress is taken as a request to cancel. At this point no
    // temporary exists yet.
    if (progress && progress->UpdateProgress(1)) return end(qelcore::codes::kUserCancelled);
    try {
        // The temporary goes away uncommitted on every early return: the old file stays.
        qelcore::filesupport::SafeSave save{qelcore::filesupport::File(path)};
        {
            // The stream has a block of its own and is closed in it, so it is gone from the
            // temporary before Commit puts that in place of the old file.
            qelcore::filesupport::OPlatformByteStream out(save.GetTempFile(), qelcore::filesupport::kOpenSequential);
            out.Write(text.data(), text.size());
            out.Close();
        }
        // The last chance to cancel: the temporary is complete, but the old file is replaced only
        // by Commit below.
        if (progress && progress->UpdateProgress(2)) return end(qelcore::codes::kUserCancelled);
        save.Commit();
    } catch (const qelcore::filesupport::file_exception& e) {
        if (error) *error = e.what();
        return end(qelcore::codes::kGeneralFailure);
    }
    return end(0);
}

int32_t LoadProjectFile(const UTF16String& path, std::shared_ptr<ProjectImpl>& project, std::string* error) {
    // Cleared first, so the caller does not keep an earlier project when the open fails.
    project.reset();
    auto fail = [&](int32_t code, const std::string& text) {
        if (error) *error = text;
        return code;
    };
    std::ifstream file(std::filesystem::path(UTF16to8(path)), std::ios::binary);
    if (!file) return fail(qelcore::codes::kGeneralFailure, "the file cannot be read");
    std::stringstream buffer;
    buffer << file.rdbuf();
    try {
        // The parser keeps its nesting on the heap; the limit keeps what follows small.
        const json in = json::parse(buffer.str(), [](int depth, json::parse_event_t, json&) {
            // Called by the parser as it goes, so text that is too deep stops the parse early
            // through the exception. Returning true keeps the value just parsed.
            if (depth > kMaxJSONDepth) Fail("the text is nested deeper than " + std::to_string(kMaxJSONDepth) + " levels");
            return true;
        });
        // contains() must come before the [] lookups: on a const value the library requires the
        // key to exist. JSON of some other kind is turned away here, before its version is looked
        // at.
        if (!in.is_object() || !in.contains("format") || !in["format"].is_string() || in["format"] != kProjectFileFormat)
            return fail(qelcore::codes::kGeneralFailure, "not a project file");
        const auto version = Integer<int64_t>(in, "version");
        // A newer version gets a code of its own, so the caller can tell it from a damaged file.
        // Versions from 1 up to the current one are read by the same code, which tests optional
        // members with contains().
        if (version > kProjectFileVersion) return fail(qelcore::codes::kProjectFromNewerVersion, "a newer version");
        if (version < 1) return fail(qelcore::codes::kGeneralFailure, "version " + std::to_string(version) + " is unknown");
        // `project` is assigned only when Read returns, so a failure part way does not expose a
        // half-filled project.
        project = Reader(ProjectImpl::Create(path, nullptr)).Read(in);
        return 0;
    } catch (const std::exception& e) {
        // Syntax, a missing member, a wrong type, a number out of range or a dangling
        // reference: a bad file, and nothing of it is kept.
        project.reset();
        return fail(qelcore::codes::kGeneralFailure, e.what());
    }
}

}  // namespace BE::model
