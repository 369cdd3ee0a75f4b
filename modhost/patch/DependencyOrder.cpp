/*
 * Sorts nodes depth first: visiting a node visits its inputs before adding the node itself, so
 * sources land ahead of their readers. One Walk carries the marks, the current path and the
 * growing order through the recursion, and the first cycle found stops it.
 */
#include "modhost/patch/DependencyOrder.h"

#include <algorithm>

namespace modhost {

namespace {

enum class Mark { unvisited, visiting, done };

struct Walk {
    const std::vector<std::vector<int>>& inputs;
    std::vector<Mark>                    marks;
    std::vector<int>                     path;
    std::vector<int>                     order;
    std::vector<int>                     cycle;

    bool visit(int node)
    {
        // Already in the order: a source shared by two readers is added once.
        if (marks[static_cast<size_t>(node)] == Mark::done)
            return true;
        if (marks[static_cast<size_t>(node)] == Mark::visiting) {
            // Still being visited means the node feeds itself: with the path 0, 1, 2 and 1 met
            // again, the cycle is 1, 2, 1.
            const auto start = std::find(path.begin(), path.end(), node);
            cycle.assign(start, path.end());
            cycle.push_back(node);
            return false;
        }
        marks[static_cast<size_t>(node)] = Mark::visiting;
        path.push_back(node);
        for (int source : inputs[static_cast<size_t>(node)])
            if (!visit(source))
                return false;
        path.pop_back();
        marks[static_cast<size_t>(node)] = Mark::done;
        order.push_back(node);
        return true;
    }
};

}  // namespace

std::vector<int> dependencyOrder(const std::vector<std::vector<int>>& inputs, std::vector<int>& cycle)
{
    Walk walk{inputs, std::vector<Mark>(inputs.size(), Mark::unvisited), {}, {}, {}};
    for (size_t node = 0; node < inputs.size(); ++node) {
        if (!walk.visit(static_cast<int>(node))) {
            // The walk follows inputs, so the cycle reads against the signal; turn it round.
            cycle.assign(walk.cycle.rbegin(), walk.cycle.rend());
            return {};
        }
    }
    return walk.order;
}

}  // namespace modhost
