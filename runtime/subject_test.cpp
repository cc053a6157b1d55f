/*
 * Tests Subject delivery against a virtual runtime: synchronous ordering, posting to an executor,
 * cancellation dropping queued deliveries, moving a Subscription, reentrant handlers, and a
 * subscription that outlives its subject.
 */
#include "runtime/subject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/virtual_runtime.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SubjectTest : public ::testing::Test {
 protected:
  Subject<std::string>::Handler record(std::string who) {
    return [this, who](const std::string& v) { log.push_back(who + ":" + v); };
  }

  VirtualRuntime rt;
  Subject<std::string> subject;
  std::vector<std::string> log;
};

TEST_F(SubjectTest, SynchronousSubscribersReceiveOnTheSendersThreadInSubscriptionOrder) {
  auto a = subject.subscribe(record("a"));
  auto b = subject.subscribe(record("b"));
  subject.send("x");
  EXPECT_THAT(log, ElementsAre("a:x", "b:x"));
}

TEST_F(SubjectTest, DeliveryOnAnExecutorIsPostedThere) {
  auto queue = rt.makeSerialQueue("q");
  auto sub = subject.subscribe(
      [&](const std::string& v) { log.push_back(v + (queue->isCurrent() ? " on q" : " elsewhere")); },
      queue.get());
  subject.send("x");
  // The delivery is only posted at this point, and nothing runs until the runtime drains its
  // queues.
  EXPECT_THAT(log, IsEmpty());
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("x on q"));
}

TEST_F(SubjectTest, CancelledOrDestroyedSubscriptionReceivesNothingMoreEvenIfAlreadyQueued) {
  auto cancelled = subject.subscribe(record("cancelled"), &rt.main());
  auto destroyed = std::make_unique<Subscription>(subject.subscribe(record("destroyed"), &rt.main()));
  auto kept = subject.subscribe(record("kept"), &rt.main());
  // All three subscribers now have a delivery of queued posted on main; cancelling two of them
  // afterwards must still make their deliveries do nothing.
  subject.send("queued");
  cancelled.cancel();
  destroyed.reset();
  // The cancelled and destroyed subscribers were already erased from the list, so later is posted
  // only to kept.
  subject.send("later");
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("kept:queued", "kept:later"));
  // Cancelling and destroying both erased their subscriber, which leaves one.
  EXPECT_EQ(subject.subscriberCount(), 1u);
}

TEST_F(SubjectTest, MovedSubscriptionStaysActive) {
  Subscription outer;
  {
    auto inner = subject.subscribe(record("a"));
    // Move assignment hands the cancel function over, so destroying inner at the end of the scope
    // cancels nothing.
    outer = std::move(inner);
  }
  subject.send("x");
  EXPECT_THAT(log, ElementsAre("a:x"));
  EXPECT_TRUE(outer.isActive());
}

TEST_F(SubjectTest, HandlersMaySendSubscribeAndCancelWithoutDeadlock) {
  Subscription self;
  Subscription added;
  self = subject.subscribe([&](const std::string& v) {
    log.push_back("self:" + v);
    if (v != "first") return;
    self.cancel();
    // This subscriber is added during the first send, so it is not in that send's copied list and
    // sees only second.
    added = subject.subscribe(record("added"));
    subject.send("second");
  });
  subject.send("first");
  // self cancelled itself before the nested send, so it never logs second.
  EXPECT_THAT(log, ElementsAre("self:first", "added:second"));
}

TEST_F(SubjectTest, SubscriptionOutlivingTheSubjectIsHarmless) {
  Subscription sub;
  {
    Subject<int> shortLived;
    sub = shortLived.subscribe([](int) {});
  }
  // The subject's state is gone, so cancelling only clears the active flag and skips the erase.
  sub.cancel();
  EXPECT_FALSE(sub.isActive());
}

}  // namespace
}  // namespace lumora::runtime
