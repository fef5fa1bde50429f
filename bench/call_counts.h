// Allocator and lock calls of the plug-in's own code in passes of one kind.
#pragma once

#include "pass_scenarios.h"
#include "script_cost.h"

// What `passes` passes of the kind asked of the allocator and of locks,
// upkeeps left out.
script_cost::Counts CountPasses(PassKind kind, int passes);
