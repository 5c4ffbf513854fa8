// Pending pages and page requests from other threads.
#include <atomic>
#include <thread>

#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Requests are queued with RequestPage and an optional event, then handled by Tick or
// ProcessPageRequests, which load through the bridge and signal the event. The two functions here
// serve as load hooks and put the page's name in their message, so that a test can tell which load
// a sheet or log line came from.
class PagesRequests : public PagesTest {
 protected:
  static Installer::InstallerStatus Failing(InstallerUI&, const char* page) {
    return Installer::InstallerStatus::MakeError(std::string("Cannot read ") + page);
  }
  static Installer::InstallerStatus Warning(InstallerUI&, const char* page) {
    return Installer::InstallerStatus::MakeWarning(std::string("Half of ") + page);
  }
};

TEST_F(PagesRequests, TwoQueuedRequestsLoadOnlyTheSecondPageAndAnswerBoth) {
  Lock::Event first, second;
  ASSERT_TRUE(ui.RequestPage("First.xml", &first));
  ASSERT_TRUE(ui.RequestPage("Second.xml", &second));
  EXPECT_FALSE(ui.Tick());  // the tick only handles them
  const auto loads = bridge.Calls("LoadPage");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].texts[0], "Second.xml");
  // A wait of 0 ms only polls, so both events must have been set by the time Tick returned.
  EXPECT_TRUE(first.WaitMs(0));
  EXPECT_TRUE(second.WaitMs(0));
  EXPECT_FALSE(ui.ProcessPageRequests(false));  // none left
}

TEST_F(PagesRequests, AfterTheAbortNoneIsLoadedAndAllAreAnswered) {
  constexpr int kThreads = 4;
  std::atomic<int> queued{0}, answered{0};
  std::vector<std::thread> requesters;
  for (int i = 0; i < kThreads; ++i) {
    requesters.emplace_back([&, i] {
      Lock::Event done;
      if (ui.RequestPage("Page" + std::to_string(i) + ".xml", &done)) queued.fetch_add(1);
      // done lives on this thread's stack, so the thread stays until it is signalled; the limit
      // turns a lost answer into a wrong count instead of a join that never ends.
      if (done.WaitMs(30000)) answered.fetch_add(1);
    });
  }
  while (queued.load() < kThreads) std::this_thread::yield();
  // All four are in the queue by now, thanks to the loop above. The result is true because
  // requests were handled, though none was loaded.
  EXPECT_TRUE(ui.ProcessPageRequests(true));
  for (std::thread& thread : requesters) thread.join();
  EXPECT_EQ(answered.load(), kThreads);
  // Later requests are answered at once, never loaded.
  Lock::Event late;
  EXPECT_FALSE(ui.RequestPage("Late.xml", &late));
  EXPECT_TRUE(late.WaitMs(0));
  EXPECT_EQ(CountOf("LoadPage"), 0u);
}

TEST_F(PagesRequests, APendingPageIsLoadedAtTheNextTickBeforeAnythingIsAnimated) {
  Widget* onload = Add(WidgetType::kPageLink, {0, 0}, Picture());
  onload->image_onload = Picture();
  ui.SetWidgetState(onload, kStateOnLoad);
  // A finished picture lets a tick move the widget on to its normal state, so a state that stays
  // put shows that the first tick went no further than the load.
  static_cast<FakeImage*>(onload->image_onload)->finished = true;
  ui.SetPendingPage("Next.xml");
  ui.SetCurrentPage("Redirect.xml");
  EXPECT_FALSE(ui.Tick());
  EXPECT_EQ(onload->state, kStateOnLoad);  // not animated
  ASSERT_EQ(CountOf("LoadPage"), 1u);
  EXPECT_EQ(bridge.Calls("LoadPage")[0].texts[0], "Next.xml");
  EXPECT_TRUE(ui.PendingPage().empty());
  EXPECT_TRUE(ui.Tick());
  EXPECT_EQ(onload->state, kStateNormal);
}

TEST_F(PagesRequests, AFailingPageShowsOneMessageAndAWarningIsLogged) {
  PageHooks hooks;
  hooks.loadPage = Failing;
  SetPageHooks(hooks);
  PageBridge pages(ui, bridge);  // the hook is the page bridge's LoadPage
  Installer::SetBridge(&pages);
  ui.SetPendingPage("Broken.xml");
  (void)ui.Tick();
  ASSERT_TRUE(ui.RequestPage("Broken2.xml", nullptr));
  (void)ui.Tick();
  const auto sheets = bridge.Calls("ShowErrorSheet");
  // One sheet from the pending page and one from the request: both ways report a failed load.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].number, 1);  // one result
  EXPECT_EQ(sheets[0].texts[3], "Cannot read Broken.xml");
  EXPECT_EQ(sheets[0].texts[2], "");  // one button
  EXPECT_EQ(sheets[1].texts[3], "Cannot read Broken2.xml");

  hooks.loadPage = Warning;
  SetPageHooks(hooks);
  ui.SetPendingPage("Thin.xml");
  (void)ui.Tick();
  EXPECT_EQ(CountOf("ShowErrorSheet"), 2u);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("Half of Thin.xml"), std::string::npos) << Lines()[0];
  // pages is a local, so the bridge must be set back to the fixture's own before it is destroyed.
  Installer::SetBridge(&bridge);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
