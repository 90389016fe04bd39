// XMP packet parsing against its floor: expat alone reading the same bytes. Packets of flat
// properties and of struct items, at two sizes, so that a cost growing faster than the
// packet shows as a ratio that grows with it.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RunTimesReporter.h"
#include "translation/XMPClient.h"

namespace {

constexpr const char* kNS = "http://ns.example.test/bench/1.0/";

std::string FlatPacket(int count) {
    SXMPMeta meta;
    // Each index gives a new name, so a count of 3 yields P0, P1 and P2 with the values 0, 1 and
    // 2, side by side at the top level.
    for (int i = 0; i < count; ++i) meta.SetProperty(kNS, ("P" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    std::string packet;
    meta.SerializeToBuffer(&packet);
    return packet;
}

std::string StructPacket(int count) {
    SXMPMeta meta;
    // All fields go into the one struct S, so the packet holds a single top-level property with
    // count children.
    for (int i = 0; i < count; ++i) meta.SetStructField(kNS, "S", kNS, ("F" + std::to_string(i)).c_str(), "v");
    std::string packet;
    meta.SerializeToBuffer(&packet);
    return packet;
}

const std::string& Packet(bool flat, int count) {
    static std::string cache[2][2];
    // Each shape has two slots, chosen by whether count exceeds 20000: 10000 takes slot 0 and
    // 80000 slot 1. Two counts on the same side would share whichever packet was built first, so a
    // further size needs its own slot.
    std::string& p = cache[flat][count > 20000];
    if (p.empty()) p = flat ? FlatPacket(count) : StructPacket(count);
    return p;
}

void ExpatOnly(benchmark::State& state, bool flat) {
    // Fetched before the loop, so building and serializing the packet stays out of the measured
    // time.
    const std::string& packet = Packet(flat, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // An expat parser that has taken its final buffer cannot start another document without a
        // reset, so each pass creates and frees its own, and the floor includes that cost.
        XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
        benchmark::DoNotOptimize(XML_Parse(parser, packet.data(), static_cast<int>(packet.size()), XML_TRUE));
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packet.size()));
}

void Toolkit(benchmark::State& state, bool flat) {
    const std::string& packet = Packet(flat, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Made anew in each pass so that parsing starts from an empty object; its construction and
        // destruction are timed, as the parser's are in the expat row.
        SXMPMeta meta;
        meta.ParseFromBuffer(packet.data(), static_cast<uint32_t>(packet.size()));
        benchmark::DoNotOptimize(meta.GetInternalRef());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packet.size()));
}

// Prints each toolkit row against its expat floor after the table.
class RatioReporter : public RunTimesReporter {
public:
    void PrintRatios() const {
        std::printf("\n%-16s %12s %12s %10s\n", "row", "toolkit ms", "expat ms", "ratio");
        for (const char* kind : {"flat", "fields"})
            for (const char* count : {"10000", "80000"}) {
                auto t = [&](const char* who) {
                    // The key must equal the name the benchmark library gives the row: function,
                    // capture name, argument, as in Toolkit/flat/10000.
                    return TimeOf(std::string(who) + "/" + kind + "/" + count);
                };
                const double ours = t("Toolkit"), floor = t("ExpatOnly");
                std::printf("%-16s %12.1f %12.1f %10.2f\n", (std::string(kind) + " " + count).c_str(), ours, floor,
                            ours / floor);
            }
    }
};

}  // namespace

BENCHMARK_CAPTURE(ExpatOnly, flat, true)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Toolkit, flat, true)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExpatOnly, fields, false)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Toolkit, fields, false)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
