// What the converter and graph-builder tests share: a repack's parameters in one record, source
// archives pushed on channel 0 of the installer state, an archive target in a private folder, and
// a recorder that takes the builders' work in place of the job controller.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/VRKTarget.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "GraphBuilders/GraphBuild.h"
#include "RepackTestSupport.h"

namespace RepackTests {

using namespace Corvanta::Installer;
using Corvanta::Jobs::Job;
using Corvanta::Jobs::JobGraph;
using Corvanta::Lock::RefPtr;

// The four characters of a job's type code.
inline std::string CodeText(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += char((code >> shift) & 0xFF);
  return text;
}

// Takes the builders' graphs and jobs without running them (or hands them on to the controller
// as well), and writes down their shape: the jobs' codes in graph order, then every edge as
// "from>to@slot"; a job scheduled alone is its code and "alone".
class RecordingSubmission final : public JobSubmission {
 public:
  RecordingSubmission() { SetJobSubmission(this); }
  ~RecordingSubmission() override { SetJobSubmission(nullptr); }

  bool Submit(JobGraph* graph) override {
    Record(graph);
    if (!answer) return false;
    return !forward || JobGraph::Submit(graph, &GetInstallerJobController());
  }
  bool ScheduleInBatch(JobGraph* graph, uint32_t code, uint64_t bytes) override {
    Record(graph);
    shapes.back() += " in a batch on " + CodeText(code);
    if (!answer) return false;
    return !forward || GetInstallerJobController().ScheduleInBatch(graph, code, bytes);
  }
  void Record(JobGraph* graph) {
    std::string shape;
    for (size_t i = 0; i < graph->GetJobCount(); ++i) {
      RefPtr<Job> job = JobGraph::GetJob(graph, int32_t(i));
      shape += (i ? " " : "") + CodeText(job->GetPoolId());
      jobs.push_back(job);
    }
    shape += " |";
    for (const JobGraph::Edge& edge : graph->GetEdges())
      shape += " " + std::to_string(edge.from) + ">" + std::to_string(edge.to) + "@" + std::to_string(edge.slot);
    shapes.push_back(shape);
  }
  bool Schedule(Job* job) override {
    shapes.push_back(CodeText(job->GetPoolId()) + " alone");
    jobs.push_back(job);
    if (!answer || !job->IsReady()) return false;  // as the controller refuses a job that lacks an input
    return !forward || GetInstallerJobController().Schedule(job);
  }

  std::vector<std::string> shapes;
  std::vector<RefPtr<Job>> jobs;  // kept for a look at their inputs; released before the sources close
  bool answer = true;
  bool forward = false;
};

// A target that writes down every call it gets, with its arguments, and keeps the bytes written.
// Its open and write answer with the statuses given.
class CallLogTarget final : public RepackTarget {
 public:
  CallLogTarget() : RepackTarget({}, nullptr) {}
  bool IsWholeFileTarget() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char* name, const char* source, uint32_t size, const char* options, uint32_t flags) override {
    calls += "open(" + std::string(name) + "," + (source ? source : "<null>") + "," + std::to_string(size) + "," + options + "," +
             std::to_string(flags) + ") ";
    return {openAnswer, nullptr};
  }
  InstallerStatus Write(ArchiveFileHandle*, const void* data, uint32_t length, int64_t position) override {
    calls += "write(" + std::to_string(length) + "," + std::to_string(position) + ") ";
    bytes.append(static_cast<const char*>(data), length);
    return writeAnswer;
  }
  InstallerStatus Close(ArchiveFileHandle*) override {
    calls += "close ";
    return {};
  }
  InstallerStatus Discard(ArchiveFileHandle*) override {
    calls += "discard ";
    return {};
  }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

  std::string calls;
  std::string bytes;  // all that was written
  InstallerStatus openAnswer;
  InstallerStatus writeAnswer;
};

// The parts of one repack, owned here, handed out as RepackParams.
struct RepackSetup {
  explicit RepackSetup(RepackTarget& out) : target(out) {
    channels.fill(0);
    lookupHints.fill(kNoLookupHint);
    for (Md5Digest& d : digests) d.fill(0);
  }
  RepackParams::Inputs Inputs() const { return {names, channels, digests, lookupHints}; }
  RepackParams::Output Output() const { return {expectedSize, 0, target, to, options}; }
  RepackParams::Job Job() const {
    RepackParams::Job job;
    job.line = 17;
    job.writeOffset = writeOffset;
    return job;
  }
  InstallerStatus Run(const std::string& type) const {
    std::unique_ptr<Converter> converter = CreateConverter(type);
    if (!converter) return InstallerStatus::MakeError("no converter " + type);
    return converter->Repack(Inputs(), Output(), Job());
  }

  std::array<std::string, kRepackInputCount> names;
  std::array<int32_t, kRepackInputCount> channels;
  std::array<Md5Digest, kRepackInputCount> digests;
  std::array<uint32_t, kRepackInputCount> lookupHints;
  RepackTarget& target;
  std::string to = "Out\\entry.bin";
  std::string options;
  int64_t expectedSize = -1;
  int64_t writeOffset = -1;
};

// A fresh installer state around each test: its archives are closed and its limits put back.
class ConverterTest : public testing::Test {
 protected:
  ConverterTest() { Clean(); }
  ~ConverterTest() override { Clean(); }
  static void Clean() {
    GetInstallerEngine().Reset();
    GetInstallerState().Reset();
    GetInstallerState().basePath.clear();
    GetInstallerState().sourcePath.clear();
    GetInstallerState().jobSizeLimit = InstallerState::kDefaultJobSizeLimit;
  }

  // The sector size of the archives the VRK target creates: a block copy needs the same.
  static constexpr uint32_t kTargetSectorSize = 16384;

  // Packs the files into a new archive and puts it on channel 0; the state closes it.
  // The enciphered names are marked so in their entries (their bytes stay plain: for graphs that
  // are looked at, not run).
  ArchiveHandle PushSource(const std::vector<SourceFile>& files, const std::vector<std::string>& enciphered = {},
                           const std::string& name = "source.vrk", uint32_t sectorSize = kTargetSectorSize) {
    namespace Pack = Corvanta::ArchiveTools::VrkPack;
    const std::string path = dir.Join(name);
    std::string error;
    Pack::Settings zlib;
    zlib.sectorSize = sectorSize;
    Pack::Settings stored = zlib;
    stored.compression.clear();
    ArchiveHandle writing = 0;
    EXPECT_TRUE(Pack::CreateArchive(path, zlib, &writing, &error)) << error;
    for (const SourceFile& f : files)
      EXPECT_TRUE(Pack::AddBytes(writing, f.name, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size(),
                                 f.compressed ? zlib : stored, &error))
          << error;
    for (const std::string& secret : enciphered) {
      ArchiveFileHandle* cell = nullptr;
      FileEntry entry{};
      EXPECT_NE(SFileOpenFileEx(writing, secret.c_str(), nullptr, 0, &cell, nullptr, -1), 0u) << secret;
      EXPECT_TRUE(SFileGetOpenFileEntry(cell, &entry));
      entry.flags |= 0x00010000;
      SFileSetFileEntry(cell, &entry);
      EXPECT_TRUE(SFileCloseFile(cell));
    }
    EXPECT_TRUE(Pack::CloseArchive(writing, path, &error)) << error;
    ArchiveHandle handle = 0;
    EXPECT_TRUE(Pack::OpenArchive(path, &handle, &error)) << error;
    GetInstallerState().PushArchive(0, handle);
    return handle;
  }

  // A VRK target over a new archive file in the test's folder; released by the test.
  VRKTarget* MakeArchiveTarget(const std::string& name = "target.vrk", int32_t version = 0) {
    targetPath = dir.Join(name);
    return VRKTarget::Create(PathToWindows(targetPath).c_str(), version, {2, ""}, nullptr, "");
  }

  Corvanta::Test::TempDir dir;
  std::string targetPath;
};

// Text that compresses well, of exactly this size.
inline std::string Text(size_t size) {
  std::string text;
  while (text.size() < size)
    text += "the quick brown fox jumps over the lazy dog " + std::to_string(text.size()) + "\n";
  text.resize(size);
  return text;
}

}  // namespace RepackTests
