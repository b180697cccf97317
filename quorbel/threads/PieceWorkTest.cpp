#include "PieceWork.h"
#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace quorbel {
namespace {

// Every piece is read exactly once, by the caller or a worker, never further ahead of the
// caller than the window, and the caller sees each piece's result, in order, once Await returns.
TEST(PieceWorkTest, ReadsEachPieceOnceWithinTheWindow) {
  struct Case {
    unsigned threads;
    size_t pieces;
    size_t failing;  // a piece whose reading fails; pieces for none
    bool throws;     // it fails by throwing
  };
  const Case cases[] = {{1, 1, 1, false},  {1, 40, 40, false}, {3, 40, 40, false},
                        {8, 5, 5, false},  {4, 60, 17, false}, {4, 60, 0, true},
                        {2, 30, 29, true}};
  // Each case on threads of the reading's own, then on those of a pool that serves them all.
  ThreadPool pool;
  for (ThreadPool* const threads_from : {static_cast<ThreadPool*>(nullptr), &pool}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.pieces) +
                   " pieces, failing " + std::to_string(c.failing) +
                   (threads_from != nullptr ? ", from a pool" : ""));
      PieceWork work(c.pieces * 1000,
                     {.piece_bytes = 1000, .threads = c.threads, .pool = threads_from});
      ASSERT_EQ(c.pieces, work.pieces());
      std::vector<std::atomic<int>> reads(c.pieces);
      std::vector<unsigned> reader(c.pieces, 99);
      std::vector<int> found(c.pieces, -1);  // written by the reading thread only
      std::atomic<size_t> handed{0};
      std::atomic<size_t> furthest_ahead{0};
      std::vector<size_t> awaited;
      const bool ran = work.Run(
          [&](size_t k, unsigned thread) {
            ++reads[k];
            reader[k] = thread;
            size_t ahead = k - handed.load();
            size_t seen = furthest_ahead.load();
            while (ahead > seen && !furthest_ahead.compare_exchange_weak(seen, ahead)) {
            }
            if (thread != 0) std::this_thread::yield();  // let the caller take some
            if (k == c.failing) {
              if (c.throws) throw std::bad_alloc();
              return false;
            }
            found[k] = static_cast<int>(k) * 3;
            return true;
          },
          [&] {
            for (size_t k = 0; k < c.pieces; ++k) {
              if (!work.Await(k)) return false;
              awaited.push_back(k);
              EXPECT_EQ(static_cast<int>(k) * 3, found[k]);
              handed = k + 1;
              work.Handed(k);
            }
            return true;
          });
      EXPECT_EQ(c.failing >= c.pieces, ran);
      const size_t reached = std::min(c.failing, c.pieces);
      ASSERT_EQ(reached, awaited.size());
      for (size_t k = 0; k < c.pieces; ++k) {
        EXPECT_LE(reads[k].load(), 1) << "piece " << k;
        if (k <= reached && k < c.pieces) {
          EXPECT_EQ(1, reads[k].load()) << "piece " << k;
          EXPECT_LE(reader[k], c.threads) << "piece " << k;
        }
      }
      // At most the workers' count and two pieces are read and not yet handed back.
      EXPECT_LT(furthest_ahead.load(), size_t{c.threads} + 2);
    }
  }
  EXPECT_EQ(size_t{8}, pool.size()) << "as many threads as the most workers a case wanted";
}

TEST(PieceWorkTest, HandsBackTheRecordingsItWasGiven) {
  PieceWork work(40000, {.piece_bytes = 10000, .threads = 1});
  std::unique_ptr<DesignRecording> first = work.TakeRecording();
  first->BeginNet(1, "A");
  const DesignRecording* address = first.get();
  work.GiveBack(std::move(first));
  work.GiveBack(nullptr);
  std::unique_ptr<DesignRecording> again = work.TakeRecording();
  EXPECT_EQ(address, again.get());
  EXPECT_TRUE(again->empty());
  EXPECT_NE(address, work.TakeRecording().get());

  // One that a long entry made far larger than a piece goes back to the system instead.
  again->Reserve(5 * 10000);
  work.GiveBack(std::move(again));
  EXPECT_LT(work.TakeRecording()->capacity(), size_t{5 * 10000});
}

}  // namespace
}  // namespace quorbel
