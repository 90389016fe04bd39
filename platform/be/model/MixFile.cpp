/*
 * Turns panners, an audio track's routing and a send's extras into JSON and back. Each writer has
 * a reader that looks up the same member names, so the two must change together. Tracks and sends
 * both pass their panner through PannerToJSON and PannerFromJSON. Reading fills an existing track
 * in place but makes a new send, and malformed input found here goes to Fail.
 */
#include "be/model/MixFile.h"

#include <cstdint>
#include <string>

#include "be/model/FileFields.h"
#include "be/model/ParamFile.h"

namespace BE::model {

using nlohmann::json;

json PannerToJSON(const PannerImpl& panner) {
    json params = json::array();
    for (const auto& p : panner.params) {
        json param = json::object();
        WriteParamValues(*p, param);
        params.push_back(param);
    }
    return {{"class", panner.classId.ToString()}, {"params", params}};
}

void PannerFromJSON(const json& in, PannerImpl& panner, const std::shared_ptr<ProjectImpl>& project) {
    panner.SetProjectImpl(project);
    // The empty list drops the parameters the panner was built with, so the ones pushed below are
    // the file's alone and keep the file's indexes.
    panner.SetProcessor(Text(in, "class"), {});
    for (const auto& param : Array(in, "params")) {
        auto p = qelcore::classref::MakeObject<ComponentParamImpl>();
        ReadParamValues(param, *p);
        p->SetProjectImpl(project);
        panner.params.push_back(p);
    }
    CheckParamLayout(panner, false, 0);
}

void WriteTrackMix(const TrackImpl& track, json& out) {
    if (track.mediaType != kMediaType_Audio) return;
    json sets = json::object();
    // JSON member names are text, so channel 3 is written as "3" and ReadTrackMix parses it back.
    for (const auto& [channel, outputs] : track.outputSets) sets[std::to_string(channel)] = outputs;
    // The panner is written whatever `hasPanner` says, and ReadTrackMix reads it without looking
    // at that flag.
    out["mix"] = {{"outputTrackId", track.outputTrackId}, {"outputChannels", track.outputChannels},
                  {"outputSets", sets}, {"mode", track.trackMode}, {"states", {track.states[0], track.states[1]}},
                  {"switch", track.switchOn}, {"hasPanner", track.hasPanner}, {"panner", PannerToJSON(*track.panner)}};
}

void ReadTrackMix(const json& in, TrackImpl& track, const std::shared_ptr<ProjectImpl>& project) {
    if (!in.contains("mix")) return;
    const json& mix = Member(in, "mix");
    track.outputTrackId = Integer<uint32_t>(mix, "outputTrackId");
    track.outputChannels.clear();
    for (const auto& output : Array(mix, "outputChannels")) track.outputChannels.push_back(IntegerOf<int64_t>(output, "output"));
    track.outputSets.clear();
    for (const auto& [channel, outputs] : Member(mix, "outputSets").items()) {
        if (!outputs.is_array()) Fail("\"outputSets\" holds no list");
        uint64_t number = 0;
        // Testing `number` before each multiplication keeps it from wrapping in 64 bits.
        // "4294967296" gets through the loop, because the value is still 429496729 when its last
        // digit comes, and is refused by the test after the loop.
        for (char c : channel) {
            if (c < '0' || c > '9' || number > UINT32_MAX) Fail("bad output channel " + channel);
            number = number * 10 + uint64_t(c - '0');
        }
        if (channel.empty() || number > UINT32_MAX) Fail("bad output channel " + channel);
        // Makes the entry even for an empty list, so a channel without outputs survives saving and
        // loading.
        auto& set = track.outputSets[uint32_t(number)];
        for (const auto& output : outputs) set.insert(IntegerOf<uint32_t>(output, "output"));
    }
    track.trackMode = Integer<int32_t>(mix, "mode");
    const json& states = Array(mix, "states");
    if (states.size() != 2 || !states[0].is_boolean() || !states[1].is_boolean()) Fail("bad track states");
    track.states[0] = states[0].get<bool>();
    track.states[1] = states[1].get<bool>();
    track.switchOn = Flag(mix, "switch");
    track.hasPanner = Flag(mix, "hasPanner");
    PannerFromJSON(Member(mix, "panner"), *track.panner, project);
}

void WriteSendExtras(const ComponentImpl& component, json& out) {
    const auto* send = dynamic_cast<const SendComponentImpl*>(&component);
    if (!send) return;
    out["send"] = {{"targetTrackId", send->targetTrackId}, {"panner", PannerToJSON(*send->panner)}};
}

std::shared_ptr<SendComponentImpl> SendFromJSON(const json& in, const std::shared_ptr<ProjectImpl>& project) {
    if (!in.contains("send")) return nullptr;
    const json& extras = Member(in, "send");
    auto send = qelcore::classref::MakeObject<SendComponentImpl>();
    // A new send brings a level and a switch of its own; left in, they would hold indexes 0 and 1
    // ahead of the file's parameters.
    send->params.clear();
    send->targetTrackId = Integer<uint32_t>(extras, "targetTrackId");
    PannerFromJSON(Member(extras, "panner"), *send->panner, project);
    return send;
}

}  // namespace BE::model
