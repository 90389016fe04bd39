#include "be/model/ProjectFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>


#include <nlohmann/json.hpp>

#include "be/model/ParamFile.h"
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
    json out = json::object();
    for (const auto& [key, value] : node.Properties().Snapshot()) out[key] = {{"type", value.first}, {"value", value.second}};
    return out;
}

json NodeJSON(const Node& node) { return {{"id", node.GetNodeID()}, {"properties", PropertiesToJSON(node)}}; }

json LayoutToJSON(const qelmediatypes::AudioChannelLayout& layout) {
    json out = json::array();
    for (const auto& c : layout) out.push_back(c.label);
    return out;
}

json ClipToJSON(const ClipImpl& c) {
    json out = NodeJSON(c);
    out.update({{"mediaType", c.mediaType}, {"in", c.inPoint.GetTicks()}, {"out", c.outPoint.GetTicks()},
                {"speed", c.speed}, {"reversed", c.reversed}, {"channels", c.channelCount}, {"gain", c.gain},
                {"frameRate", c.frameRate.GetTicks()}});
    return out;
}

json ComponentsToJSON(const ComponentChainImpl& chain) {
    json out = json::array();
    for (const auto& c : chain.components) {
        json comp = NodeJSON(*c);
        comp.update({{"displayName", UTF16to8(c->displayName)}, {"matchName", c->matchName.ToString()},
                     {"componentId", c->componentId}, {"bypassed", c->bypassed}, {"params", json::array()}});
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
    out.update({{"mediaType", t.mediaType}, {"matchName", t.matchName.ToString()}, {"start", t.start.GetTicks()},
                {"end", t.end.GetTicks()}});
    return out;
}

json SequenceToJSONValue(const SequenceImpl& s) {
    json out = NodeJSON(s);
    out.update({{"name", UTF16to8(s.name)}, {"guid", s.guid.AsString()}, {"videoRate", s.videoRate.GetTicks()},
                {"audioRate", s.audioRate.GetTicks()}, {"width", s.width}, {"height", s.height},
                {"lastTrackId", s.lastTrackId}, {"groups", json::array()}, {"markers", json::array()}});
    for (const auto& g : s.groups) {
        json group = NodeJSON(*g);
        group.update({{"mediaType", g->mediaType}, {"frameRate", g->frameRate.GetTicks()}, {"layout", LayoutToJSON(g->layout)},
                      {"sampleFormat", g->sampleFormat}, {"width", g->width}, {"height", g->height},
                      {"fieldType", g->fieldType}, {"tracks", json::array()}});
        for (const auto& t : g->tracks) {
            json track = NodeJSON(*t);
            track.update({{"trackId", t->trackId}, {"name", UTF16to8(t->name)}, {"muted", t->muted}, {"kind", t->trackKind},
                          {"layout", LayoutToJSON(t->layout)}, {"chainId", t->chain->GetNodeID()},
                          {"components", ComponentsToJSON(*t->chain)}, {"items", json::array()}});
            for (const auto& i : t->items) {
                json item = NodeJSON(*i);
                const auto& cc = *i->childClip;
                json child = NodeJSON(cc);
                child.update({{"name", UTF16to8(cc.name)}, {"masterClip", cc.masterClip ? cc.masterClip->GetNodeID() : 0},
                              {"clip", ClipToJSON(*cc.clip)}});
                item.update({{"start", i->start.GetTicks()}, {"end", i->end.GetTicks()}, {"enabled", i->enabled},
                             {"childClip", child}, {"chainId", i->chain->GetNodeID()},
                             {"components", ComponentsToJSON(*i->chain)}});
                if (i->leading) item["leading"] = TransitionToJSON(*i->leading);
                if (i->trailing) item["trailing"] = TransitionToJSON(*i->trailing);
                track["items"].push_back(item);
            }
            group["tracks"].push_back(track);
        }
        out["groups"].push_back(group);
    }
    for (const auto& m : s.markers) {
        json marker = NodeJSON(*m);
        marker.update({{"type", UTF16to8(m->type)}, {"name", UTF16to8(m->name)}, {"comment", UTF16to8(m->comment)},
                       {"start", m->start.GetTicks()}, {"duration", m->duration.GetTicks()}});
        out["markers"].push_back(marker);
    }
    return out;
}

json ItemToJSON(const ProjectItemImpl& item) {
    json out = NodeJSON(item);
    out.update({{"type", item.GetType()}, {"name", UTF16to8(item.GetName())}});
    if (item.IsFileItem()) out["path"] = UTF16to8(item.GetPath());
    if (auto clip = item.GetMasterClipImpl()) out["masterClip"] = clip->GetNodeID();
    if (item.IsContainer()) {
        out["items"] = json::array();
        for (const auto& child : item.Children()) out["items"].push_back(ItemToJSON(*child));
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
            if (e.GetOptionalData(data))
                entry["optional"] = {{"start", data.startPoint.GetTicks()}, {"edit", data.editPoint.GetTicks()},
                                     {"track", data.track}, {"sequence", data.sequenceName}, {"clip", data.clipName}};
            entries.push_back(entry);
        }
        out.push_back({{"entries", entries}});
    }
    return out;
}

// ---- Reading ----------------------------------------------------------------------------

void LoadNode(Node& node, const json& in, const std::shared_ptr<ProjectImpl>& project) {
    node.SetNodeID(in.at("id").get<uint64_t>());
    for (const auto& [key, value] : in.at("properties").items())
        node.Properties().Load(key, value.at("type").get<uint32_t>(), value.at("value").get<std::string>());
    node.SetProjectImpl(project);
}

qelmediatypes::AudioChannelLayout LayoutFromJSON(const json& in) {
    qelmediatypes::AudioChannelLayout layout;
    for (const auto& label : in) layout.push_back({label.get<uint32_t>()});
    return layout;
}

TickTime Ticks(const json& in, const char* key) { return TickTime(in.at(key).get<int64_t>()); }

std::shared_ptr<ClipImpl> ClipFromJSON(const json& in, const std::shared_ptr<ContentImpl>& content,
                                       const std::shared_ptr<ProjectImpl>& project) {
    auto c = MakeObject<ClipImpl>();
    LoadNode(*c, in, project);
    c->content = content;
    c->mediaType = in.at("mediaType").get<int32_t>();
    c->inPoint = Ticks(in, "in");
    c->outPoint = Ticks(in, "out");
    c->speed = in.at("speed").get<double>();
    c->reversed = in.at("reversed").get<bool>();
    c->channelCount = in.at("channels").get<uint32_t>();
    c->gain = in.at("gain").get<float>();
    c->frameRate = TickTime(in.value("frameRate", TickTime::kUnsetTicks));
    return c;
}

void ComponentsFromJSON(ComponentChainImpl& chain, const json& in, const std::shared_ptr<ProjectImpl>& project) {
    for (const auto& comp : in) {
        auto c = MakeObject<ComponentImpl>();
        LoadNode(*c, comp, project);
        c->displayName = UTF8to16(comp.at("displayName").get<std::string>());
        c->matchName = qelcore::utility::ImmutableString(comp.at("matchName").get<std::string>());
        c->componentId = comp.at("componentId").get<uint32_t>();
        c->bypassed = comp.at("bypassed").get<bool>();
        for (const auto& param : comp.at("params")) {
            auto p = MakeObject<ComponentParamImpl>();
            LoadNode(*p, param, project);
            ReadParamValues(param, *p);
            c->params.push_back(p);
        }
        chain.components.push_back(c);
    }
}

std::shared_ptr<TransitionItemImpl> TransitionFromJSON(const json& in, const std::shared_ptr<ProjectImpl>& project) {
    auto t = MakeObject<TransitionItemImpl>();
    LoadNode(*t, in, project);
    t->mediaType = in.at("mediaType").get<int32_t>();
    t->matchName = qelcore::utility::ImmutableString(in.at("matchName").get<std::string>());
    t->start = Ticks(in, "start");
    t->end = Ticks(in, "end");
    return t;
}

using MasterClipsById = std::map<uint64_t, std::shared_ptr<MasterClipImpl>>;

std::shared_ptr<SequenceImpl> SequenceFromJSON(const json& in, const std::shared_ptr<ProjectImpl>& project,
                                               const MasterClipsById& masterClips) {
    auto s = MakeObject<SequenceImpl>();
    LoadNode(*s, in, project);
    s->name = UTF8to16(in.at("name").get<std::string>());
    auto guid = qelcore::utility::Guid::Parse(in.at("guid").get<std::string>());
    if (!guid) throw std::runtime_error("bad sequence guid");
    s->guid = *guid;
    s->videoRate = Ticks(in, "videoRate");
    s->audioRate = Ticks(in, "audioRate");
    s->width = in.at("width").get<int32_t>();
    s->height = in.at("height").get<int32_t>();
    s->lastTrackId = in.at("lastTrackId").get<uint32_t>();
    for (const auto& group : in.at("groups")) {
        auto g = MakeObject<TrackGroupImpl>();
        LoadNode(*g, group, project);
        g->mediaType = group.at("mediaType").get<int32_t>();
        g->frameRate = Ticks(group, "frameRate");
        g->layout = LayoutFromJSON(group.at("layout"));
        g->sampleFormat = group.at("sampleFormat").get<int32_t>();
        g->width = group.at("width").get<int32_t>();
        g->height = group.at("height").get<int32_t>();
        g->fieldType = group.at("fieldType").get<int32_t>();
        g->sequence = s;
        for (const auto& track : group.at("tracks")) {
            auto t = MakeObject<TrackImpl>();
            LoadNode(*t, track, project);
            t->mediaType = g->mediaType;
            t->trackId = track.at("trackId").get<uint32_t>();
            t->name = UTF8to16(track.at("name").get<std::string>());
            t->muted = track.at("muted").get<bool>();
            t->trackKind = track.at("kind").get<int32_t>();
            t->layout = LayoutFromJSON(track.at("layout"));
            t->chain->SetNodeID(track.at("chainId").get<uint64_t>());
            t->chain->SetProjectImpl(project);
            ComponentsFromJSON(*t->chain, track.at("components"), project);
            t->group = g;
            for (const auto& item : track.at("items")) {
                auto i = MakeObject<TrackItemImpl>();
                LoadNode(*i, item, project);
                i->start = Ticks(item, "start");
                i->end = Ticks(item, "end");
                i->enabled = item.at("enabled").get<bool>();
                const json& child = item.at("childClip");
                i->childClip = MakeObject<ChildClipImpl>();
                LoadNode(*i->childClip, child, project);
                i->childClip->name = UTF8to16(child.at("name").get<std::string>());
                auto mc = masterClips.find(child.at("masterClip").get<uint64_t>());
                if (mc != masterClips.end()) i->childClip->masterClip = mc->second;
                i->childClip->clip = ClipFromJSON(child.at("clip"), mc != masterClips.end() ? mc->second->content : nullptr, project);
                i->chain->SetNodeID(item.at("chainId").get<uint64_t>());
                i->chain->SetProjectImpl(project);
                ComponentsFromJSON(*i->chain, item.at("components"), project);
                if (item.contains("leading")) i->leading = TransitionFromJSON(item.at("leading"), project);
                if (item.contains("trailing")) i->trailing = TransitionFromJSON(item.at("trailing"), project);
                t->InsertItem(i);
            }
            g->tracks.push_back(t);
        }
        s->groups.push_back(g);
    }
    for (const auto& marker : in.at("markers")) {
        auto m = MakeObject<MarkerImpl>();
        LoadNode(*m, marker, project);
        m->type = UTF8to16(marker.at("type").get<std::string>());
        m->name = UTF8to16(marker.at("name").get<std::string>());
        m->comment = UTF8to16(marker.at("comment").get<std::string>());
        m->start = Ticks(marker, "start");
        m->duration = Ticks(marker, "duration");
        s->markers.push_back(m);
    }
    return s;
}

std::shared_ptr<ProjectItemImpl> ItemFromJSON(const json& in, const std::shared_ptr<ProjectImpl>& project,
                                              const MasterClipsById& masterClips) {
    auto item = MakeObject<ProjectItemImpl>(in.at("type").get<int32_t>(), UTF8to16(in.at("name").get<std::string>()));
    LoadNode(*item, in, project);
    if (in.contains("path")) item->SetPath(UTF8to16(in.at("path").get<std::string>()));
    if (in.contains("masterClip")) {
        auto mc = masterClips.find(in.at("masterClip").get<uint64_t>());
        if (mc == masterClips.end()) throw std::runtime_error("clip item without its master clip");
        item->SetMasterClip(mc->second);
    }
    if (in.contains("items"))
        for (const auto& child : in.at("items")) item->InsertChild(ItemFromJSON(child, project, masterClips));
    return item;
}

std::shared_ptr<ProjectImpl> ProjectFromJSON(const json& in, const UTF16String& path) {
    auto project = ProjectImpl::Create(path, nullptr);
    LoadNode(*project, in, project);
    auto guid = qelcore::utility::Guid::Parse(in.at("guid").get<std::string>());
    if (!guid) throw std::runtime_error("bad project guid");
    project->SetGUID(*guid);
    const json& settings = in.at("settings");
    project->GetSettingsImpl()->SetTimeDisplay(qelmediatypes::TimeDisplay(settings.at("timeDisplay").get<int32_t>()));
    project->GetSettingsImpl()->GetVideoSettingsImpl()->SetFrameRate(Ticks(settings, "frameRate"));
    project->SetPostLoadStepCount(in.at("postLoadSteps").get<int32_t>());

    std::map<uint64_t, std::shared_ptr<MediaImpl>> media;
    for (const auto& m : in.at("media")) {
        auto impl = MakeObject<MediaImpl>(UTF8to16(m.at("path").get<std::string>()));
        LoadNode(*impl, m, project);
        project->AdoptMedia(impl);
        media[impl->GetNodeID()] = impl;
    }
    MasterClipsById masterClips;
    std::map<std::shared_ptr<ContentImpl>, uint64_t> sequenceContents;
    for (const auto& m : in.at("masterClips")) {
        auto clip = MakeObject<MasterClipImpl>();
        LoadNode(*clip, m, project);
        clip->name = UTF8to16(m.at("name").get<std::string>());
        const json& content = m.at("content");
        clip->content = MakeObject<ContentImpl>();
        LoadNode(*clip->content, content, project);
        clip->content->name_ = UTF8to16(content.at("name").get<std::string>());
        clip->content->length_ = Ticks(content, "length");
        if (content.contains("media")) {
            auto it = media.find(content.at("media").get<uint64_t>());
            if (it == media.end()) throw std::runtime_error("master clip without its media");
            clip->content->media = it->second;
        }
        if (content.contains("sequence")) {
            clip->content->isSequence = true;
            sequenceContents[clip->content] = content.at("sequence").get<uint64_t>();
        }
        for (const auto& c : m.at("clips")) {
            auto impl = ClipFromJSON(c, clip->content, project);
            clip->clips[impl->mediaType] = impl;
        }
        project->AdoptMasterClip(clip);
        masterClips[clip->GetNodeID()] = clip;
    }
    std::map<uint64_t, std::shared_ptr<SequenceImpl>> sequences;
    for (const auto& s : in.at("sequences")) {
        auto sequence = SequenceFromJSON(s, project, masterClips);
        project->AdoptSequence(sequence);
        sequences[sequence->GetNodeID()] = sequence;
    }
    for (auto& [content, id] : sequenceContents) {
        auto it = sequences.find(id);
        if (it == sequences.end()) throw std::runtime_error("sequence content without its sequence");
        content->sequence = it->second;
    }
    project->SetRoot(ItemFromJSON(in.at("root"), project, masterClips));
    for (const auto& log : in.at("loadLog")) {
        ProjectLog projectLog;
        for (const auto& e : log.at("entries")) {
            const qelcore::utility::ImmutableString matchName(e.at("matchName").get<std::string>());
            if (e.contains("optional")) {
                const json& o = e.at("optional");
                OptionalLoadLogData data{Ticks(o, "start"), Ticks(o, "edit"), o.at("track").get<uint64_t>(),
                                         o.at("sequence").get<std::string>(), o.at("clip").get<std::string>()};
                projectLog.AddEntry(e.at("type").get<int32_t>(), ProjectLoadLogEntry(e.at("result").get<int32_t>(), matchName, data));
            } else {
                projectLog.AddEntry(e.at("type").get<int32_t>(), ProjectLoadLogEntry(e.at("result").get<int32_t>(), matchName));
            }
        }
        project->LoadLog().push_back(projectLog);
    }
    project->SetDirty(false);
    return project;
}

}  // namespace

std::string SequenceToJSON(const SequenceImpl& sequence) { return SequenceToJSONValue(sequence).dump(1, '\t'); }

std::string ProjectToJSON(const ProjectImpl& project) {
    json out = NodeJSON(project);
    const auto settings = project.GetSettingsImpl();
    out.update({{"format", kProjectFileFormat}, {"version", kProjectFileVersion}, {"guid", project.GetGUID().AsString()},
                {"settings", {{"timeDisplay", settings->GetTimeDisplay().value},
                              {"frameRate", settings->GetVideoSettingsImpl()->GetFrameRate().GetTicks()}}},
                {"postLoadSteps", project.GetPostLoadStepCount()}, {"media", json::array()},
                {"masterClips", json::array()}, {"sequences", json::array()}, {"root", ItemToJSON(*project.GetRoot())},
                {"loadLog", LoadLogToJSON(project.LoadLog())}});
    for (const auto& m : project.Media()) {
        json media = NodeJSON(*m);
        media["path"] = UTF16to8(m->GetPath());
        out["media"].push_back(media);
    }
    for (const auto& clip : project.MasterClips()) {
        json mc = NodeJSON(*clip);
        json content = NodeJSON(*clip->content);
        content.update({{"name", UTF16to8(clip->content->name_)}, {"length", clip->content->length_.GetTicks()}});
        if (clip->content->media) content["media"] = clip->content->media->GetNodeID();
        if (clip->content->isSequence)
            if (auto s = clip->content->sequence.lock()) content["sequence"] = s->GetNodeID();
        mc.update({{"name", UTF16to8(clip->name)}, {"content", content}, {"clips", json::array()}});
        for (const auto& [type, c] : clip->clips) mc["clips"].push_back(ClipToJSON(*c));
        out["masterClips"].push_back(mc);
    }
    for (const auto& s : project.Sequences()) out["sequences"].push_back(SequenceToJSONValue(*s));
    return out.dump(1, '\t');
}

int32_t SaveProjectFile(const ProjectImpl& project, const UTF16String& path, const InterfaceRef<IProgress>& progress) {
    if (path.empty()) return qelcore::codes::kGeneralFailure;
    constexpr uint64_t kSteps = 2;  // build the text, then write it
    if (progress) progress->StartProgress(1, kSteps);
    auto end = [&](int32_t code) {
        if (progress) progress->EndProgress();
        return code;
    };
    const std::string text = ProjectToJSON(project);
    if (progress && progress->UpdateProgress(1)) return end(qelcore::codes::kUserCancelled);
    try {
        // The temporary goes away uncommitted on every early return: the old file stays.
        qelcore::filesupport::SafeSave save{qelcore::filesupport::File(path)};
        {
            qelcore::filesupport::OPlatformByteStream out(save.GetTempFile(), qelcore::filesupport::kOpenSequential);
            out.Write(text.data(), text.size());
            out.Close();
        }
        if (progress && progress->UpdateProgress(2)) return end(qelcore::codes::kUserCancelled);
        save.Commit();
    } catch (const qelcore::filesupport::file_exception&) {
        return end(qelcore::codes::kGeneralFailure);
    }
    return end(0);
}

int32_t LoadProjectFile(const UTF16String& path, std::shared_ptr<ProjectImpl>& project) {
    std::ifstream file(std::filesystem::path(UTF16to8(path)), std::ios::binary);
    if (!file) return qelcore::codes::kGeneralFailure;
    std::stringstream buffer;
    buffer << file.rdbuf();
    try {
        const json in = json::parse(buffer.str());
        if (!in.is_object() || in.value("format", std::string()) != kProjectFileFormat) return qelcore::codes::kGeneralFailure;
        const int version = in.value("version", 0);
        if (version > kProjectFileVersion) return qelcore::codes::kProjectFromNewerVersion;
        if (version < 1) return qelcore::codes::kGeneralFailure;
        project = ProjectFromJSON(in, path);
        return 0;
    } catch (const std::exception&) {
        // Syntax, a missing member, a wrong type or a dangling reference: a bad file.
        project.reset();
        return qelcore::codes::kGeneralFailure;
    }
}

}  // namespace BE::model
