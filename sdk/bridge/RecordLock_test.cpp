#include "RecordLock.h"

#include <ace/Guard_T.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Two threads that take the lock in a tight loop, as the host and a reading
// engine do, never both hold it: every increment of a plain counter made
// under it survives.
TEST(RecordLockTest, TwoThreadsNeverHoldItTogether)
{
    RecordLock lock;
    long counter = 0;
    constexpr long kRounds = 200000;
    const auto work = [&] {
        for (long i = 0; i < kRounds; ++i) {
            ACE_Guard<RecordLock> guard(lock);
            ++counter;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(2 * kRounds, counter);
}

// A held lock is not taken by a try; once released it is.
TEST(RecordLockTest, TryFailsWhileHeld)
{
    RecordLock lock;
    ASSERT_EQ(0, lock.acquire());
    std::thread([&] { EXPECT_NE(0, lock.tryacquire()); }).join();
    ASSERT_EQ(0, lock.release());
    std::thread([&] {
        EXPECT_EQ(0, lock.tryacquire());
        lock.release();
    }).join();
}

}  // namespace
