// The back end's project file: opening and saving a project of deeply nested folders and a
// sequence whose one track holds many items. Parsing the same text (no graph built) is the
// reference each open is read against; counters give the saved size per folder level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "be/model/ProjectFile.h"
#include "be/model/SequenceModel.h"
#include "ScratchDir.h"

namespace {

using nlohmann::json;

// ScratchDir keeps one static path, named by the first kind it is given, so each use in this
// program must come through here with the same kind.
const std::filesystem::path& Dir() { return ScratchDir("project"); }

std::string PathOf(const std::string& name) { return (Dir() / name).string(); }

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a load right after this call sees the whole text.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The text of an empty project with a chain of `depth` folders below its root, as a save writes it.
std::string NestedFolders(int depth) {
    auto project = BE::model::ProjectImpl::Create(u"/tmp/nested.sproj", nullptr);
    auto parent = project->GetRoot();
    for (int level = 0; level < depth; ++level) {
        auto folder = qelcore::classref::MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Bin, u"F");
        parent->InsertChild(folder);
        parent = folder;
    }
    return BE::model::ProjectToJSON(*project);
}

/// Gives every node id below `node` (and the chain ids) `offset` more.
void ShiftIds(json& node, uint64_t offset) {
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if ((key == "id" || key == "chainId") && value.is_number_unsigned()) value = value.get<uint64_t>() + offset;
            else ShiftIds(value, offset);
        }
    } else if (node.is_array()) {
        for (auto& value : node) ShiftIds(value, offset);
    }
}

/// The text of a project whose sequence has one audio track of `count` clip items in order.
std::string LongTrack(int count) {
    auto project = BE::model::ProjectImpl::Create(u"/tmp/track.sproj", nullptr);
    auto media = project->AddMedia(u"/media/a.wav");
    const auto second = BE::TickTime(BE::TickTime::kTicksPerSecond);
    // The clip lasts ten seconds, and the single item placed on the track below serves as a
    // template.
    auto clip = BE::model::CreateMediaMasterClip(project, u"a", media, BE::TickTime(second.GetTicks() * 10), true, false, 2);
    auto sequence = BE::model::CreateSequence(project, u"Seq");
    auto track = sequence->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"A1");
    BE::model::AddClipItem(track, clip, BE::TickTime(0), second, BE::TickTime(0));
    // The model makes one item only; the rest are cloned in the JSON, so building a long track
    // doesn't go through the model's editing calls.
    json doc = json::parse(BE::model::ProjectToJSON(*project));
    json& items = doc["sequences"][0]["groups"][0]["tracks"][0]["items"];
    // This must be a copy: the next line replaces the array that holds the original.
    const json first = items[0];
    items = json::array();
    for (int i = 0; i < count; ++i) {
        json item = first;
        // Item 0 is shifted by 10,000,000, item 1 by 10,000,010 and so on. Ids stay unique as long
        // as those inside one item span less than 10 and the rest of the project stays below the
        // shifted range.
        ShiftIds(item, 10'000'000ull + 10ull * uint64_t(i));
        // Items touch without gaps: item 3 runs from second 3 to second 4.
        item["start"] = second.GetTicks() * i;
        item["end"] = second.GetTicks() * (i + 1);
        items.push_back(std::move(item));
    }
    return doc.dump(1, '\t');
}

// A negative result means failure and ends the row. The project is declared inside the loop, so
// each pass starts from null and the time includes releasing the loaded graph.
void Open(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        std::shared_ptr<BE::model::ProjectImpl> project;
        if (BE::model::LoadProjectFile(qelcore::string::UTF8to16(path), project) < 0) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(project);
    }
}

// Reading the file is timed along with the parse, since an open starts from the file too.
void Parse(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        auto doc = json::parse(ReadText(path));
        benchmark::DoNotOptimize(doc);
    }
}

void BM_OpenNestedFolders(benchmark::State& state) {
    const int depth = int(state.range(0));
    const auto path = PathOf("nested-" + std::to_string(depth) + ".sproj");
    WriteText(path, NestedFolders(depth));
    Open(state, path);
    // This second load runs after the timed loop and serves only the counter, which is left out if
    // the load fails.
    std::shared_ptr<BE::model::ProjectImpl> project;
    // The whole text is divided by the depth, so its fixed part weighs four times as much per
    // level at 250 as at 1000.
    if (BE::model::LoadProjectFile(qelcore::string::UTF8to16(path), project) >= 0)
        state.counters["saved_bytes_per_level"] = double(BE::model::ProjectToJSON(*project).size()) / depth;
}

void BM_ParseNestedFolders(benchmark::State& state) {
    const int depth = int(state.range(0));
    const auto path = PathOf("nested-parse-" + std::to_string(depth) + ".sproj");
    WriteText(path, NestedFolders(depth));
    Parse(state, path);
}

void BM_SaveNestedFolders(benchmark::State& state) {
    const int depth = int(state.range(0));
    // Each benchmark puts its own prefix in the file name, so none overwrites another's input.
    const auto path = PathOf("nested-save-" + std::to_string(depth) + ".sproj");
    WriteText(path, NestedFolders(depth));
    std::shared_ptr<BE::model::ProjectImpl> project;
    if (BE::model::LoadProjectFile(qelcore::string::UTF8to16(path), project) < 0) {
        state.SkipWithError("open failed");
        return;
    }
    // Only the making of the text is timed; nothing is written to disk here.
    for (auto _ : state) benchmark::DoNotOptimize(BE::model::ProjectToJSON(*project));
}

void BM_OpenLongTrack(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto path = PathOf("track-" + std::to_string(count) + ".sproj");
    WriteText(path, LongTrack(count));
    Open(state, path);
}

void BM_ParseLongTrack(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto path = PathOf("track-parse-" + std::to_string(count) + ".sproj");
    WriteText(path, LongTrack(count));
    Parse(state, path);
}

}  // namespace

// Depth grows fourfold between the two arguments, so a cost linear in depth should show about four
// times the time.
BENCHMARK(BM_ParseNestedFolders)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenNestedFolders)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNestedFolders)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLongTrack)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLongTrack)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must follow the runs, which read their inputs from this folder.
    std::filesystem::remove_all(Dir());
    return 0;
}
