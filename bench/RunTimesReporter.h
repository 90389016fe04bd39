#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

/// The console reporter, keeping each run's time per iteration so that a program can print
/// its rows against their floors after the table.
/// "met" or "missed", printed beside a goal's figure.
inline const char* MetOrMissed(bool met) { return met ? "met" : "missed"; }

class RunTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            seconds_[NameOf(run)] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration) repetitions_[NameOf(run)].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Every repetition's time of the run of that name (in its time unit), in the order they ran.
    const std::vector<double>& RepetitionsOf(const std::string& name) const {
        static const std::vector<double> none;
        const auto it = repetitions_.find(name);
        return it == repetitions_.end() ? none : it->second;
    }

    /// The median of the repetitions of that name; NaN when it did not run.
    double MedianOf(const std::string& name) const {
        std::vector<double> times = RepetitionsOf(name);
        if (times.empty()) return NAN;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    /// The time of the run of that name; NaN when it did not run.
    double TimeOf(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? NAN : it->second;
    }

private:
    /// The run's name without the fixed iteration count some rows set.
    static std::string NameOf(const Run& run) {
        std::string name = run.benchmark_name();
        if (const auto at = name.find("/iterations:"); at != std::string::npos) name.erase(at);
        return name;
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, std::vector<double>> repetitions_;
};
