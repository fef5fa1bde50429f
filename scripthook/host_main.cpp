// skyloom-host: loads one plug-in into the stand-in script hook, runs some
// frames in real time and reports what the simulated game saw. Exits 0 when
// the plug-in registered one script, that script ran every frame, and no
// native was called off the script fiber.
//   skyloom-host PLUGIN [FRAMES [FEED_POSTS]]
// With FEED_POSTS it goes on after FRAMES until that many posts reached the
// feed (for at most a minute more), so that a check of what a fetch brought
// does not depend on how fast the machine is.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host_api.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: skyloom-host PLUGIN [FRAMES [FEED_POSTS]]\n");
        return 2;
    }
    int frames = argc > 2 ? std::atoi(argv[2]) : 60;
    size_t feedPosts = argc > 3 ? static_cast<size_t>(std::atoi(argv[3])) : 0;
    std::string error;
    if (!hook::LoadPlugin(argv[1], &error)) {
        std::printf("could not load %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    size_t registered = hook::RegisteredScripts();
    std::printf("loaded %s, scripts registered: %zu\n", argv[1], registered);
    constexpr int kMoreFrames = 60 * 1000 / 16;
    for (int i = 0; i < frames || (i < frames + kMoreFrames && hook::Feed().size() < feedPosts); ++i) {
        hook::RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (hook::Feed().size() < feedPosts)
        std::printf("the feed had %zu posts, not %zu, a minute after %d frames\n", hook::Feed().size(), feedPosts,
                    frames);
    uint64_t framesRun = hook::FrameNumber();
    uint64_t resumes = hook::ScriptResumes();
    size_t live = hook::LiveScripts();
    std::printf("frames run: %llu, script resumes: %llu, scripts still running: %zu\n",
                static_cast<unsigned long long>(framesRun), static_cast<unsigned long long>(resumes), live);
    std::printf("native calls: %zu, off the script fiber: %zu, errors: %zu\n", hook::Calls().size(),
                hook::Violations().size(), hook::Errors().size());
    for (const auto& post : hook::Feed()) std::printf("feed (%d): %s\n", post.important ? 1 : 0, post.text.c_str());
    hook::UnloadPlugin();
    hook::WaitForPluginThreads(10000);
    size_t after = hook::LiveScripts();
    std::printf("scripts running after unload: %zu, errors: %zu\n", after, hook::Errors().size());
    for (const auto& text : hook::Errors()) std::printf("error: %s\n", text.c_str());
    bool ok = registered == 1 && resumes == framesRun && framesRun >= static_cast<uint64_t>(frames) && live == 1 &&
              hook::Feed().size() >= feedPosts && hook::Violations().empty() && hook::Errors().empty() && after == 0;
    std::printf("%s\n", ok ? "host check passed" : "host check FAILED");
    return ok ? 0 : 1;
}
