/*
 * Runs rapper on RDF/XML and turns its N-Triples into lists of lines that tests can compare.
 * RapperTriples writes the text to a temporary file, runs the command through Run and trims each
 * output line to its bare terms. WithoutBranch and CanonicalGraph both take such lines and cut
 * them up with Split, so they depend on that trimming. A comparison can drop a branch first and
 * canonicalise afterwards, because the labels CanonicalGraph assigns depend on which triples are
 * present.
 */
#include "support/RdfGraph.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "support/TempDir.h"

namespace tbs::testsupport {
namespace {

struct Triple {
    std::string s, p, o;
};

// rfind with position 0 can match just at the start, so this is a prefix test; a literal that
// contains "_:" further in begins with a quote and is not taken for a blank node.
bool IsBlank(const std::string& term) { return term.rfind("_:", 0) == 0; }

// Subject and predicate never hold a space in N-Triples; the object is the rest.
Triple Split(const std::string& line) {
    const size_t a = line.find(' ');
    const size_t b = line.find(' ', a + 1);
    return {line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
}

// `status` receives what pclose returns, a wait status rather than a plain exit code, so callers
// compare it with 0 alone. It is -1 when the pipe could not be opened. Just standard output is
// captured unless the command redirects the rest.
std::string Run(const std::string& command, int& status) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        status = ::pclose(pipe);
    } else {
        status = -1;
    }
    return out;
}

}  // namespace

bool HasRapper() {
    int status = 0;
    Run("command -v rapper >/dev/null 2>&1", status);
    return status == 0;
}

std::optional<std::vector<std::string>> RapperTriples(const std::string& rdfxml, const std::string& base,
                                                      std::string* error) {
    TempDir dir;
    const auto path = dir / "packet.rdf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // rapper opens the file.
    std::ofstream(path, std::ios::binary) << rdfxml;
    const auto errors = dir / "errors.txt";
    int status = 0;
    const std::string out = Run("rapper -q -i rdfxml -f scanForRDF -o ntriples '" + path.string() + "' '" + base +
                                    "' 2>'" + errors.string() + "'",
                                status);
    if (status != 0) {
        if (error) {
            std::ifstream in(errors);
            error->assign(std::istreambuf_iterator<char>(in), {});
        }
        return std::nullopt;
    }
    std::vector<std::string> triples;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // A last line without a newline ends at the end of the output; `start` then passes the
        // size and the loop stops.
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        start = end + 1;
        // "_:x <p> _:y ." becomes "_:x <p> _:y". With the ending left on, Split would give the
        // object "_:y .", which would not match the subject "_:y".
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, " .") == 0) line.resize(line.size() - 2);
        if (!line.empty()) triples.push_back(line);
    }
    return triples;
}

std::vector<std::string> WithoutBranch(const std::vector<std::string>& triples, const std::string& predicate) {
    std::set<std::string> dropped;
    std::vector<std::string> reached;
    for (const auto& line : triples) {
        const Triple t = Split(line);
        // The insert succeeds once per label, so a node is queued a single time and the walk below
        // ends even when blank nodes form a cycle.
        if (t.p == predicate && IsBlank(t.o) && dropped.insert(t.o).second) reached.push_back(t.o);
    }
    while (!reached.empty()) {
        const std::string node = reached.back();
        reached.pop_back();
        for (const auto& line : triples) {
            const Triple t = Split(line);
            if (t.s == node && IsBlank(t.o) && dropped.insert(t.o).second) reached.push_back(t.o);
        }
    }
    std::vector<std::string> kept;
    for (const auto& line : triples) {
        const Triple t = Split(line);
        if (t.p != predicate && !dropped.count(t.s)) kept.push_back(line);
    }
    return kept;
}

// Example: `_:x <p> _:y` and `_:y <q> "v"`. In round 0, x has the signature "@ <p> #" and y has "#
// <p> @" and `@ <q> "v"`. As "#" sorts before "@", y gets class 0 and x class 1, so y becomes _:b1
// and x _:b2 whatever their labels were.
std::vector<std::string> CanonicalGraph(const std::vector<std::string>& lines) {
    std::vector<Triple> triples;
    std::map<std::string, std::string> rank;  // blank label → its class so far
    for (const auto& line : lines) {
        triples.push_back(Split(line));
        // These pointers are used within this pass only, since the next push_back may move the
        // triples.
        for (const auto* term : {&triples.back().s, &triples.back().o})
            if (IsBlank(*term)) rank[*term] = "";
    }
    // Each round a blank node's class becomes the sorted list of its triples, with itself as
    // "@" and other blank nodes as their classes; classes are then numbered in sorted order.
    for (size_t round = 0; round <= rank.size() && round < 16; ++round) {
        std::map<std::string, std::vector<std::string>> around;
        for (const auto& t : triples) {
            for (const auto* self : {&t.s, &t.o}) {
                if (!IsBlank(*self)) continue;
                const auto show = [&](const std::string& term) {
                    return term == *self ? std::string("@") : IsBlank(term) ? "#" + rank[term] : term;
                };
                around[*self].push_back(show(t.s) + " " + t.p + " " + show(t.o));
            }
        }
        std::map<std::string, std::string> signature;
        std::set<std::string> classes;
        for (auto& [label, parts] : around) {
            // Sorting makes the signature independent of the order in which the triples came in.
            std::sort(parts.begin(), parts.end());
            std::string joined;
            for (const auto& part : parts) joined += part + "\n";
            classes.insert(signature[label] = joined);
        }
        const std::vector<std::string> ordered(classes.begin(), classes.end());
        for (auto& [label, cls] : rank)
            cls = std::to_string(std::lower_bound(ordered.begin(), ordered.end(), signature[label]) - ordered.begin());
    }
    // Names by class; nodes of one class (symmetric places) by label, which cannot matter.
    std::vector<std::pair<int, std::string>> order;
    // Classes are compared as numbers, so that class 10 follows 9 instead of 1.
    for (const auto& [label, cls] : rank) order.emplace_back(std::stoi(cls), label);
    std::sort(order.begin(), order.end());
    std::map<std::string, std::string> name;
    for (size_t i = 0; i < order.size(); ++i) name[order[i].second] = "_:b" + std::to_string(i + 1);
    std::vector<std::string> out;
    for (const auto& t : triples) {
        const auto rename = [&](const std::string& term) { return IsBlank(term) ? name[term] : term; };
        out.push_back(rename(t.s) + " " + t.p + " " + rename(t.o));
    }
    std::sort(out.begin(), out.end());
    // A graph is a set, so a triple stated twice counts once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace tbs::testsupport
