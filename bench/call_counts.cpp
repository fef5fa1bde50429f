// Allocator and lock calls of the plug-in's own code in passes of one kind.
#include "call_counts.h"

script_cost::Counts CountPasses(PassKind kind, int passes) {
    PassScenario scenario(kind);
    script_cost::Counts total;
    auto add = [&total](const script_cost::Counts& part) {
        total.allocatorCalls += part.allocatorCalls;
        total.lockCalls += part.lockCalls;
    };
    script_cost::Start();
    for (int i = 0; i < passes; ++i) {
        if (scenario.NeedsUpkeep()) {
            add(script_cost::Stop());
            scenario.Upkeep();
            script_cost::Start();
        }
        scenario.Pass();
    }
    add(script_cost::Stop());
    return total;
}
