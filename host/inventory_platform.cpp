/*
 * Runs each job on a detached thread, which nothing can join, and sleeps by blocking the calling
 * thread.
 */
#include "host/inventory_platform.h"

#include <chrono>
#include <thread>

namespace brivel {

void ThreadJobStarter::start(std::function<void()> job) const { std::thread(std::move(job)).detach(); }

void ThreadSleeper::sleepMs(int milliseconds) const {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace brivel
