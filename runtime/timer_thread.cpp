/*
 * Holds delayed work in a map ordered by (due time, sequence number), with one thread that sleeps
 * until the earliest entry is due and then posts it to its target with zero delay. The sequence
 * from nextSeq_ breaks ties, so equal due times post in scheduling order. Posting happens with the
 * lock released, and cancelled items are dropped instead of posted.
 */
#include "runtime/timer_thread.h"

#include <optional>
#include <utility>

namespace lumora::runtime {

TimerThread::TimerThread() : thread_([this] { run(); }) {}

TimerThread::~TimerThread() { shutdown(); }

void TimerThread::schedule(TimePoint due, Executor& target, std::shared_ptr<const void> keepAlive,
                           WorkItemHandle item) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      // Only a new earliest entry needs a wake-up. For any later one, the thread's current
      // wait_until already ends in time.
      const bool first = entries_.empty() || due < entries_.begin()->first.first;
      entries_.emplace(std::pair(due, nextSeq_++), Entry{&target, std::move(keepAlive), std::move(item)});
      if (first) changed_.notify_one();
      return;
    }
  }
  // Dropped outside the lock: destroying an item can schedule again.
  item.reset();
  keepAlive.reset();
}

void TimerThread::close() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void TimerThread::shutdown() {
  close();
  if (thread_.joinable()) thread_.join();
  decltype(entries_) dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
  }
}

void TimerThread::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (entries_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const TimePoint due = entries_.begin()->first.first;
    if (std::chrono::steady_clock::now() < due) {
      // Ends on the deadline or on a notify from schedule() or close(). The loop then re-reads the
      // earliest entry, which may have changed.
      changed_.wait_until(lock, due);
      continue;
    }
    Entry entry = std::move(entries_.begin()->second);
    entries_.erase(entries_.begin());
    lock.unlock();
    if (!entry.item->isCancelled()) entry.target->postItem(std::move(entry.item), Duration::zero());
    // Destroys the item and keepAlive before relocking, so their destructors can call schedule()
    // without deadlocking.
    entry = {};
    lock.lock();
  }
}

}  // namespace lumora::runtime
