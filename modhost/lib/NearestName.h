// The name a typo most likely meant, for "did you mean" in messages: the nearest of the names by
// edit distance, where it is near enough to be a slip of the keys rather than another word.
#pragma once

#include <string>
#include <vector>

namespace modhost {

// The name of `names` nearest to `typed`, letters compared without case; empty when none lies
// within a third of the longer text's letters (at least one edit, at most three).
std::string nearestName(const std::string& typed, const std::vector<std::string>& names);

// "; did you mean \"NAME\"?" for the nearest name, or empty, to append to a message.
std::string didYouMean(const std::string& typed, const std::vector<std::string>& names);

}  // namespace modhost
