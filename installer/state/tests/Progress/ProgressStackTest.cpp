#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {
namespace {

std::vector<float> posted;  // what the stacks of this file reported; used by one thread at a time
void Record(float value) { posted.push_back(value); }

class ProgressStackTest : public testing::Test {
 protected:
  void SetUp() override { posted.clear(); }
  ProgressStack stack{Record};
};

struct Step {
  enum Kind { kPush, kFraction, kPop } kind;
  float a;
  float b;
};

TEST_F(ProgressStackTest, ReportsGrowthOfAThousandthOneThousandthAheadAndCapped) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<float> posts;
    float lastReported;
  } cases[] = {
      {"a range at 0 reports nothing, its end reports", {{Step::kPush, 0.0f, 0.02f}, {Step::kFraction, 1.0f, 0}},
       {0.021f}, 0.02f},
      {"half of the execute range", {{Step::kPush, 0.02f, 0.96f}, {Step::kFraction, 0.5f, 0}}, {0.021f, 0.501f},
       0.5f},
      {"growth below a thousandth waits for the step that reaches it",
       {{Step::kFraction, 0.0005f, 0},
        {Step::kFraction, 0.0009f, 0},
        {Step::kFraction, 0.001f, 0},
        {Step::kFraction, 0.0015f, 0},
        {Step::kFraction, 0.0021f, 0}},
       {0.002f, 0.0031f}, 0.0021f},
      {"near the end the post is capped at 1", {{Step::kFraction, 0.9995f, 0}}, {1.0f}, 0.9995f},
      {"going back or standing still posts nothing",
       {{Step::kFraction, 0.5f, 0}, {Step::kFraction, 0.4f, 0}, {Step::kFraction, 0.5f, 0}, {Step::kPush, 0.1f, 0.1f}},
       {0.501f}, 0.5f},
      {"fractions of nested ranges",
       {{Step::kPush, 0.5f, 0.5f}, {Step::kPush, 0.5f, 0.5f}, {Step::kFraction, 0.5f, 0}, {Step::kPop, 0, 0},
        {Step::kFraction, 1.0f, 0}},
       {0.501f, 0.751f, 0.876f, 1.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stack.Reset();
    posted.clear();
    for (const Step& step : c.steps) {
      if (step.kind == Step::kPush) stack.PushRange(step.a, step.b);
      if (step.kind == Step::kFraction) stack.SetFraction(step.a);
      if (step.kind == Step::kPop) stack.PopRange();
    }
    ASSERT_EQ(posted.size(), c.posts.size());
    for (size_t i = 0; i < posted.size(); ++i) EXPECT_FLOAT_EQ(posted[i], c.posts[i]) << "post " << i;
    EXPECT_FLOAT_EQ(stack.GetLastReported(), c.lastReported);
  }
}

TEST_F(ProgressStackTest, PushedRangesAreInUnitsOfTheTopFrame) {
  stack.PushRange(0.02f, 0.96f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().base, 0.02f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().scale, 0.96f);
  stack.PushRange(0.5f, 0.25f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().base, 0.5f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().scale, 0.24f);
  stack.PopRange();
  stack.PopRange();
  stack.PopRange();  // the root frame stays
  EXPECT_FLOAT_EQ(stack.GetTopFrame().base, 0.0f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().scale, 1.0f);
}

TEST_F(ProgressStackTest, ResetStartsAgainFromZero) {
  stack.PushRange(0.5f, 0.5f);
  stack.SetPosition(0.25f);
  stack.Reset();
  EXPECT_FLOAT_EQ(stack.GetTopFrame().scale, 1.0f);
  EXPECT_FLOAT_EQ(stack.GetPosition(), 0.0f);
  EXPECT_FLOAT_EQ(stack.GetLastReported(), 0.0f);
  posted.clear();
  stack.SetFraction(0.001f);  // one thousandth is enough again
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(ProgressStackTest, StepsPushAtThePositionAndAdvanceIt) {
  stack.PushRange(0.0f, 0.5f);
  stack.SetPosition(0.25f);
  stack.PushStep(0.5f);  // an operation's range [0.25, 0.75] of the top frame
  EXPECT_FLOAT_EQ(stack.GetTopFrame().base, 0.125f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().scale, 0.25f);
  EXPECT_FLOAT_EQ(stack.GetPosition(), 0.75f);

  stack.SetPosition(0.0f);
  posted.clear();
  stack.CompleteStep(0.5f);  // a job's entry: [0, 0.5] of the operation's range, done at once
  EXPECT_FLOAT_EQ(stack.GetPosition(), 0.5f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().base, 0.125f);  // its frame is gone again
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_FLOAT_EQ(posted[0], 0.251f);
}

// The install thread pushes, reports in and pops its ranges while the write pool's thread reports
// finished entries. A job's step pushes and pops a frame of its own: had its calls come one by
// one, the install thread could find that frame on top, report through it or pop it.
TEST(ProgressStackThreads, JobStepsNeverShowBetweenTheInstallThreadsCalls) {
  static std::atomic<int> reports{0};
  ProgressStack stack([](float) { reports.fetch_add(1, std::memory_order_relaxed); });
  constexpr int kSteps = 20000;
  constexpr float kWeight = 1.0f / 32768;
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  int misplaced = 0;
  int rounds = 0;
  // The install thread goes on for as long as the jobs report, so the two always overlap.
  std::thread install([&] {
    started.store(true);
    while (!done.load()) {
      ++rounds;
      stack.PushRange(0.25f, 0.5f);
      std::this_thread::yield();  // room for a job's step to come between
      ProgressFrame top = stack.GetTopFrame();
      if (top.base != 0.25f || top.scale != 0.5f) ++misplaced;
      stack.SetFraction(0.5f);
      stack.PopRange();
      std::this_thread::yield();
      top = stack.GetTopFrame();
      if (top.base != 0.0f || top.scale != 1.0f) ++misplaced;
    }
  });
  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < kSteps; ++i) {
    stack.CompleteStep(kWeight);
    std::this_thread::yield();
  }
  done.store(true);
  install.join();
  EXPECT_EQ(misplaced, 0) << "in " << rounds << " rounds";
  EXPECT_FLOAT_EQ(stack.GetPosition(), kSteps * kWeight);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().base, 0.0f);
  EXPECT_FLOAT_EQ(stack.GetTopFrame().scale, 1.0f);
  EXPECT_GT(reports.load(), 0);
}

}  // namespace
}  // namespace Corvanta::Installer
