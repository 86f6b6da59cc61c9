// The journal of a commit into the installation folder: the renames it is about to make, in
// order, kept in the folder until all of them are made, so that the next run completes a commit
// that a kill or a busy file stopped. Only the bytes and their checks; TDestinationFolder writes,
// reads and acts on it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zentova {

// The journal's name in the destination; a damaged one is kept beside it as
// ".zentova-commit.journal.damaged" (with "-2", "-3" ... when that is taken).
inline constexpr const char* kCommitJournalName = ".zentova-commit.journal";
inline constexpr const char* kStagingSuffix = ".zentova-new";

// One rename of a commit, both paths relative to the destination ("static/a.refc" and
// "static/.a.refc.zentova-new").
struct TCommitStep {
    std::string target;
    std::string temporary;

    bool operator==(const TCommitStep&) const = default;
};

// The temporary that stages `target` ("static/.a.refc.zentova-new" for "static/a.refc").
std::string StagingPath(const std::string& target);

// "Zentova commit journal 1", then a target line and its temporary's line per step, then
// "end <steps> <checksum>" over every byte before it: a journal cut or changed anywhere fails
// its check.
std::string CommitJournalImage(const std::vector<TCommitStep>& steps);

// Reads a journal's bytes into `steps`. Returns false when they are not a whole journal, or when
// a step is not a plain relative path (no "..", no "." parts, no absolute path) with its own
// staging temporary beside it; `offset` is then the first byte that does not read.
bool ReadCommitJournal(const std::string& bytes, std::vector<TCommitStep>& steps, size_t& offset);

} // namespace zentova
