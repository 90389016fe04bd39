#pragma once

#include <optional>
#include <string>
#include <vector>

// rapper (raptor2-utils) as the outside judge of RDF/XML, and graph comparison over its
// N-Triples: blank-node labels are renamed by the shape of the graph around them, so two
// graphs that differ only in those labels compare equal.
namespace tbs::testsupport {

/// Whether rapper can be run here.
bool HasRapper();

/// The triples rapper reads from an RDF/XML text (one N-Triples line each, no final " ."),
/// resolving relative URIs against `base`; empty when rapper refuses the text, with its words
/// in `error`.
std::optional<std::vector<std::string>> RapperTriples(const std::string& rdfxml, const std::string& base,
                                                      std::string* error = nullptr);

/// `triples` without those whose predicate is `predicate` and without every triple of a blank
/// node that only those reach.
std::vector<std::string> WithoutBranch(const std::vector<std::string>& triples, const std::string& predicate);

/// The triples sorted, blank nodes renamed "_:b1", "_:b2", … by their place in the graph.
std::vector<std::string> CanonicalGraph(const std::vector<std::string>& triples);

}  // namespace tbs::testsupport
