// Feed posts, and the hand-off that brings worker threads' posts to the script fiber.
#include "control/feed_notification.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/native_hashes.h"
#include "host/natives.h"
#include "host/script_thread.h"

namespace {

std::mutex queueMutex;
std::vector<std::pair<std::string, bool>> queued;
// Set under the lock with each post queued and cleared under it when the
// queue is taken, so the script sees an empty queue on every pass without
// taking the lock. A post that races the check is seen on the next pass.
std::atomic<bool> anyQueued{false};

void Post(const char* text, bool important) {
    native::Call(native::kBeginFeedPost, "STRING");
    native::Call(native::kAddStringComponent, text);
    native::Call(native::kPostToFeed, important, true);
}

}  // namespace

void ShowFeedNotification(const char* text, bool important) {
    if (OnScriptThread()) {
        Post(text, important);
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    queued.emplace_back(text, important);
    anyQueued.store(true, std::memory_order_release);
}

void DeliverQueuedNotifications() {
    if (!anyQueued.load(std::memory_order_acquire)) return;
    std::vector<std::pair<std::string, bool>> posts;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        posts.swap(queued);
        anyQueued.store(false, std::memory_order_relaxed);
    }
    for (const auto& [text, important] : posts) Post(text.c_str(), important);
}

void DropQueuedNotifications() {
    std::lock_guard<std::mutex> lock(queueMutex);
    queued.clear();
    anyQueued.store(false, std::memory_order_relaxed);
}
