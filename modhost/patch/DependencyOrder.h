// The order in which modules run in each block: every module after the modules it reads from.
#pragma once

#include <vector>

namespace modhost {

// `inputs[i]` lists the modules module i reads from. Answers the order (modules that do not depend
// on each other keep their order), or an empty list and in `cycle` one cycle in signal order,
// starting and ending with the same module.
std::vector<int> dependencyOrder(const std::vector<std::vector<int>>& inputs, std::vector<int>& cycle);

}  // namespace modhost
