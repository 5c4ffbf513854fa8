// Switching streaming on: the manifest from a file or over HTTP, the streaming folder checked, and
// streaming left off by every refusal.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "helpers/StreamingFixture.h"

namespace Corvanta::Streaming {
namespace {
using Test::StreamingFixture;

// Starts streaming from manifests served over loopback or written to the temporary folder, and
// judges each outcome by StreamingIsEnabled, IsManifestFile and the error text. One test follows a
// served file from start through open, read and close to shutdown. The refusals each change one
// field of an otherwise usable setup and run in a row in one process, so anything one of them
// leaves on shows at once. The last test makes the same start through environment variables.
class StartStreamingTest : public StreamingFixture {};

TEST_F(StartStreamingTest, AManifestOverHttpSwitchesStreamingOn) {
  const std::string data = Network::Test::GenerateBody(20000, 1);
  Serve(server, {"a.vrk", data});
  server.ServeBlob("/manifest.txt", ServerItemText("main", server.Url()) + FileItemText({"a.vrk", data}));
  std::string error;
  ASSERT_TRUE(StartStreaming({server.Url("/manifest.txt"), root}, &error)) << error;
  EXPECT_TRUE(StreamingIsEnabled());
  EXPECT_TRUE(IsManifestFile(Streamed("a.vrk").c_str()));
  File::Handle* handle = nullptr;
  ASSERT_TRUE(File::Open(Streamed("a.vrk").c_str(), File::kModeReadExisting, &handle));
  std::string read;
  EXPECT_TRUE(ReadAll(handle, 0, data.size(), &read));
  EXPECT_TRUE(read == data);
  EXPECT_TRUE(File::Close(handle));
  StreamingShutdown();
  EXPECT_FALSE(StreamingIsEnabled());
  EXPECT_FALSE(IsManifestFile(Streamed("a.vrk").c_str()));
}

TEST_F(StartStreamingTest, EveryRefusalLeavesStreamingOff) {
  const std::string item = FileItemText({"a.vrk", "abc"});
  const std::string manifest = temp.WriteFile("manifest.txt", ServerItemText("main", server.Url()) + item);
  server.ServeBlob("/local.txt", "server=disk\r\n\tlocation=file:///srv/\r\n" + item);
  const std::string open = temp.MakeFolder("open");
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  // The link leads to root, a folder the setup accepts, so the refusal is for the link itself.
  ASSERT_EQ(::symlink(root.c_str(), temp.Join("link").c_str()), 0);
  struct Case {
    const char* name;
    StreamingSetup setup;
    const char* error;
  } cases[] = {
      {"a file:// server in a manifest from a server", {server.Url("/local.txt"), root}, "line 1"},
      {"a manifest that is not there", {temp.Join("none.txt"), root}, "cannot be opened"},
      {"a manifest the server does not have", {server.Url("/none.txt"), root}, "cannot be downloaded"},
      {"a streaming folder others can write", {manifest, open}, "others can write"},
      {"a streaming folder that is a link", {manifest, temp.Join("link")}, "is no folder"},
      {"no streaming folder", {manifest, temp.Join("missing")}, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(StartStreaming(c.setup, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(StreamingIsEnabled());
    EXPECT_FALSE(Storage::StreamingIsOn());
  }
}

// Without the setting nothing changes; with it the tomes folder is the streaming root.
TEST_F(StartStreamingTest, TheSettingNamesTheManifest) {
  // Set to true first, so the later check proves that the call wrote false.
  bool started = true;
  std::string error;
  ::unsetenv(kManifestSetting);
  // Without a manifest setting the call still succeeds; started, not the return value, tells
  // whether streaming runs.
  ASSERT_TRUE(StartStreamingFromSettings(root.c_str(), &started, &error));
  EXPECT_FALSE(started);
  EXPECT_FALSE(StreamingIsEnabled());
  const std::string manifest = temp.WriteFile("manifest.txt", ServerItemText("main", server.Url()) + FileItemText({"a.vrk", "abc"}));
  ::setenv(kManifestSetting, manifest.c_str(), 1);
  ::unsetenv(kRootSetting);
  // The setting is removed right after this call because the environment is shared by later tests
  // in the process.
  ASSERT_TRUE(StartStreamingFromSettings(root.c_str(), &started, &error)) << error;
  ::unsetenv(kManifestSetting);
  EXPECT_TRUE(started);
  EXPECT_TRUE(IsManifestFile(Streamed("a.vrk").c_str()));
}

}  // namespace
}  // namespace Corvanta::Streaming
