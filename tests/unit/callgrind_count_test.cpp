// The bench's reading of callgrind's output, on a small file cut from a
// real capture of `skyloom-bench --callgrind-passes idle 3`.
#include "callgrind_count.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Names are given in full on first use, as "(id) name", and by "(id)" after;
// fl=, fi=, fe= and cfi= share the file ids. A cost line after calls= is the
// callee's inclusive cost. controller.cpp (id 35) is first named in a cfi=
// line, inside another function, and its code follows under the short
// "fl=(35)"; _M_replace has code inlined from another file (fi=, fe=).
constexpr char kCapture[] = R"(# callgrind format
version: 1
creator: callgrind-3.19.0
cmd:  /work/main/build/linux/bin/skyloom-bench --callgrind-passes idle 3
part: 1

desc: Trigger: Client Request: passes

positions: line
events: Ir
summary: 89348

ob=(1) /work/main/build/linux/bin/skyloom-bench
fl=(47) /usr/include/c++/12/bits/basic_string.h
fn=(212) std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::_M_replace(unsigned long, unsigned long, char const*, unsigned long)
392 6
fi=(48) /usr/include/c++/12/bits/basic_string.tcc
+84 42
fe=(47)
-84 6
cob=(5) /work/main/build/linux/bin/Skyloom.so
cfi=(35) /work/main/plugin/control/controller.cpp
cfn=(146) ControllerLoop()
calls=3 88
* 2000

ob=(5)
fl=(35)
fn=(146)
88 6
cfi=(57) /work/main/plugin/control/fetch_schedule.cpp
cfn=(330) RunFetchCheck(unsigned int)
calls=3 -36 
* 24
+2 3
cob=(2) /work/main/build/linux/bin/libScriptHookV.so
cfi=(5) /work/main/scripthook/script_hook.cpp
cfn=(140) scriptWait(unsigned long)
calls=3 +57 
* 1704
-15 3
* 3

fl=(57)
fn=(330)
52 12
+1 3
+3 9

ob=(2)
fl=(5)
fn=(140)
161 100
+1 200
)";

uint64_t Count(const char* directory) {
    std::istringstream capture(kCapture);
    return SelfInstructions(capture, directory);
}

TEST(CallgrindCountTest, SumsTheOwnCostOfTheFunctionsFromADirectoryAndNotTheirCallees) {
    // ControllerLoop's own lines 6 + 3 + 3 + 3, and RunFetchCheck's 12 + 3 + 9;
    // the 24 and 1704 after calls= are what the callees cost.
    EXPECT_EQ(Count("/work/main/plugin/"), 39u);
    // _M_replace's 6 + 42 + 6, the 42 inlined from basic_string.tcc; the 2000
    // after calls= is ControllerLoop's cost seen from its caller.
    EXPECT_EQ(Count("/usr/include/c++/12/"), 54u);
    EXPECT_EQ(Count("/work/main/scripthook/"), 300u);
    EXPECT_EQ(Count("/work/main/bench/"), 0u);
}

}  // namespace
