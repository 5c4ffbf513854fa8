// The installer's movies and sounds against the libraries that do the same work alone, and the
// sound's behaviour under an install's load:
//   - OggPlayer::ConvertFrame on 1280 x 720 4:2:0 frames against libyuv's I420ToABGR (the same
//     byte order, R G B A) (goal <= 2x);
//   - Vorbis decoding as the player's feeder does it (FillAudio, which converts with ConvertPcm,
//     then TakePcm, one second at a time) against vorbisfile's ov_read into 16-bit samples
//     (goal <= 1.2x);
//   - the mixer's time per 10 ms block with 16 channels playing (8 at 44.1 kHz stereo, resampled;
//     8 at 22.05 kHz mono), as a share of the block's 10 ms;
//   - the feeder underruns of 8 streams while the job pools install the repack benchmark's big
//     workload in this process (goal 0).
// The output is the recording sink, rendered here: by the mixer's timing loop, then in real time
// by a thread of its own, as the device would. Ratios are ours / theirs in time (below 1: ours is
// faster); each pair runs alternately and the best time of each counts. --quick: a tenth of the
// workload and fewer rounds. A --benchmark_filter that does not name "media" skips the program.
#include <libyuv/convert_argb.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Frontend/Media/Test/MediaTesting.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "Corvanta/Installer/Repack/Test/FileListInstall.h"
#include "Corvanta/Platform/Sound/Channel.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "RepackInstall.h"
#include "Workloads.h"

namespace {

namespace Sound = Corvanta::Platform::Sound;
namespace Sink = Corvanta::Platform::Sound::Testing;
using Corvanta::Frontend::OggPlayer;
using BenchWorkloads::Die;

void PrintRatio(const char* what, double ours, double theirs, double goal) {
  const double ratio = ours / theirs;
  std::printf("  %-34s ours %8.3f ms   theirs %8.3f ms   ours/theirs %.2f (goal <= %.2f%s)\n", what, ours * 1e3,
              theirs * 1e3, ratio, goal, ratio <= goal ? "" : ": MISSED");
}

// --- ConvertFrame against I420ToABGR.

void CompareFrames(int rounds) {
  constexpr uint32_t kWidth = 1280, kHeight = 720;
  constexpr int kFrames = 50;
  // Theora's planes carry a border: a stride wider than the picture.
  constexpr int kLumaStride = kWidth + 64, kChromaStride = kWidth / 2 + 32;
  std::vector<uint8_t> y(size_t(kLumaStride) * kHeight), cb(size_t(kChromaStride) * kHeight / 2), cr(cb.size());
  std::mt19937 generator(7);
  for (uint8_t& v : y) v = uint8_t(16 + generator() % 220);
  for (uint8_t& v : cb) v = uint8_t(16 + generator() % 225);
  for (uint8_t& v : cr) v = uint8_t(16 + generator() % 225);
  th_ycbcr_buffer buffer;
  buffer[0] = {int(kWidth), int(kHeight), kLumaStride, y.data()};
  buffer[1] = {int(kWidth / 2), int(kHeight / 2), kChromaStride, cb.data()};
  buffer[2] = {int(kWidth / 2), int(kHeight / 2), kChromaStride, cr.data()};
  std::vector<uint8_t> ours(size_t(kWidth) * kHeight * 4), theirs(ours.size());

  double bestOurs = 1e9, bestTheirs = 1e9;
  for (int round = 0; round < rounds; ++round) {
    double start = BenchClock::Now();
    for (int i = 0; i < kFrames; ++i) OggPlayer::ConvertFrame(buffer, kWidth, kHeight, ours.data());
    bestOurs = std::min(bestOurs, (BenchClock::Now() - start) / kFrames);
    start = BenchClock::Now();
    for (int i = 0; i < kFrames; ++i)
      if (libyuv::I420ToABGR(y.data(), kLumaStride, cb.data(), kChromaStride, cr.data(), kChromaStride, theirs.data(),
                             int(kWidth) * 4, int(kWidth), int(kHeight)) != 0)
        Die("libyuv refused the frame");
    bestTheirs = std::min(bestTheirs, (BenchClock::Now() - start) / kFrames);
  }
  int largest = 0;
  for (size_t i = 0; i < ours.size(); ++i) largest = std::max(largest, std::abs(int(ours[i]) - int(theirs[i])));
  PrintRatio("ConvertFrame vs I420ToABGR", bestOurs, bestTheirs, 2.0);
  std::printf("  %-34s %.1f frames a second of ours; largest channel difference from libyuv %d\n", "",
              1.0 / bestOurs, largest);
}

// --- Vorbis decoding.

std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) Die("cannot write " + path);
  return path;
}

// Music-like stereo at 44.1 kHz: three drifting partials and a little noise on each side.
std::string WriteMusic(const std::string& folder, double seconds) {
  constexpr uint32_t kRate = 44100;
  std::mt19937 generator(11);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  const auto sample = [&](uint32_t frame, int channel) {
    const double t = double(frame) / kRate;
    double sum = 0;
    for (int k = 1; k <= 3; ++k) sum += std::sin(2 * M_PI * (110.0 * k + channel * 3 + 5 * std::sin(t)) * t) / k;
    return float(0.3 * sum) + noise(generator);
  };
  std::vector<uint8_t> bytes;
  std::string error;
  if (!Corvanta::Installer::Test::EncodeVorbis(kRate, 2, uint32_t(seconds * kRate), 0.4f, 5, sample, &bytes, &error))
    Die(error);
  return WriteFile(folder + "/music.ogg", bytes);
}

// The feeder's way: a second of samples decoded, converted and taken at a time.
size_t DecodeOurs(const std::string& path) {
  std::unique_ptr<OggPlayer> player = OggPlayer::Create(path.c_str());
  if (!player->HasAudio()) Die("the player has no audio");
  const uint32_t half = player->Rate() * player->Channels() * 2;
  std::vector<uint8_t> out(half);
  size_t total = 0;
  for (;;) {
    const uint32_t real = player->FillAudio(half);
    player->TakePcm(out.data(), half);
    total += std::min(real, half);
    if (real < half) break;
  }
  return total;
}

size_t DecodeTheirs(const std::string& path) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) Die("vorbisfile cannot open the music");
  std::vector<char> out(4096 * 4);
  size_t total = 0;
  int section = 0;
  long n;
  while ((n = ov_read(&file, out.data(), int(out.size()), 0, 2, 1, &section)) > 0) total += size_t(n);
  ov_clear(&file);
  if (n < 0) Die("vorbisfile failed to decode the music");
  return total;
}

void CompareVorbis(const std::string& music, int rounds) {
  double bestOurs = 1e9, bestTheirs = 1e9;
  size_t ours = 0, theirs = 0;
  for (int round = 0; round < rounds; ++round) {
    double start = BenchClock::Now();
    ours = DecodeOurs(music);
    bestOurs = std::min(bestOurs, BenchClock::Now() - start);
    start = BenchClock::Now();
    theirs = DecodeTheirs(music);
    bestTheirs = std::min(bestTheirs, BenchClock::Now() - start);
  }
  if (ours != theirs) Die("the two decoders disagree on the music's length");
  PrintRatio("Vorbis (FillAudio) vs ov_read", bestOurs, bestTheirs, 1.2);
  std::printf("  %-34s %.1f s of stereo decoded by each (%zu and %zu bytes)\n", "", double(theirs) / (44100 * 4), ours,
              theirs);
}

// --- The mixer.

void TimeMixer(int rounds) {
  constexpr int kChannels = 16;
  constexpr int kBlocks = 300;
  // Ten seconds of each format, far more than the rounds play.
  std::vector<int16_t> stereo(44100 * 2 * 10), mono(22050 * 10);
  for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = int16_t(8000 * std::sin(double(i) * 0.01));
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t(8000 * std::sin(double(i) * 0.03));
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    Sound::Channel* channels[kChannels] = {};
    for (int c = 0; c < kChannels; ++c) {
      channels[c] = Sound::OpenChannel(nullptr, nullptr);
      if (!channels[c]) Die("no sound channel");
      Sound::BufferHeader header;
      const bool isStereo = c % 2 == 0;
      header.samples = isStereo ? stereo.data() : mono.data();
      header.frames = isStereo ? 44100 * 10 : 22050 * 10;
      header.channels = isStereo ? 2 : 1;
      header.rate = isStereo ? 44100 : 22050;
      if (!Sound::QueueBuffer(channels[c], header)) Die("the buffer was refused");
      (void)Sound::SetVolume(channels[c], 0xC0, 0x80);
    }
    Sink::RenderMs(10);  // the channels take their buffers
    (void)Sink::TakeRecording();
    const double start = BenchClock::Now();
    for (int block = 0; block < kBlocks; ++block) Sink::RenderMs(10);
    best = std::min(best, (BenchClock::Now() - start) / kBlocks);
    for (Sound::Channel* channel : channels) Sound::CloseChannel(channel);
    (void)Sink::TakeRecording();
  }
  std::printf("  %-34s %8.1f us per 10 ms block (%.2f %% of real time)\n", "mixer, 16 channels", best * 1e6,
              best / 0.01 * 100);
}

// --- Underruns under an install's load.

// Renders the sink in real time, 10 ms at a time, as the device's thread would.
class RealTimeOutput {
 public:
  RealTimeOutput() : thread_([this] { Run(); }) {}
  ~RealTimeOutput() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    auto next = std::chrono::steady_clock::now();
    while (!stop_.load()) {
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      Sink::RenderMs(10);
      (void)Sink::TakeRecording();
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void CountUnderruns(const std::string& root, const std::string& music, size_t scale) {
  constexpr int kStreams = 8;
  const BenchWorkloads::Workload work = BenchWorkloads::GenerateBig(root + "/big", scale);
  std::printf("  the repack benchmark's big workload: %zu files, %.0f MiB\n", work.files.size(),
              double(work.total) / 1048576);
  BenchRepack::PackWorkload(root + "/big", root + "/big.vrk");
  BenchWorkloads::RemoveTree(root + "/big");
  const std::string installFolder = root + "/out";
  if (::mkdir(installFolder.c_str(), 0755) != 0) Die("cannot make the install folder");

  RealTimeOutput output;
  std::vector<std::unique_ptr<OggPlayer>> players;
  for (int i = 0; i < kStreams; ++i) {
    players.push_back(OggPlayer::Create(music.c_str()));
    players.back()->loop = true;
    (void)players.back()->Update();  // starts its stream
  }
  // The streams settle before the load starts; what happens then is the load's.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint32_t before = Corvanta::Frontend::Testing::StreamUnderruns();

  std::atomic<bool> done{false};
  bool ok = false;
  double seconds = 0;
  std::thread install([&] {
    Corvanta::Test::FileListInstall list(installFolder, root);
    if (list.Load(BenchRepack::FileList("big.vrk", work)).level == Corvanta::Installer::InstallerStatus::kSuccess) {
      const double start = BenchClock::Now();
      ok = list.Run();
      seconds = BenchClock::Now() - start;
      if (!ok) std::fprintf(stderr, "media: the install failed\n%s", list.Report().c_str());
    }
    done = true;
  });
  // The page's 60 Hz updates: a looping player restarts at the next one.
  while (!done.load()) {
    for (auto& player : players) (void)player->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  install.join();
  const uint32_t underruns = Corvanta::Frontend::Testing::StreamUnderruns() - before;
  for (auto& player : players) player->Stop();
  players.clear();
  BenchWorkloads::RemoveTree(installFolder);
  ::unlink((root + "/big.vrk").c_str());
  if (!ok) Die("the install under the streams failed");
  std::printf("  %-34s %u underruns of %d streams during the install's %.1f s (goal 0%s)\n", "feeders under load",
              underruns, kStreams, seconds, underruns == 0 ? "" : ": MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "media")) return 0;
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  }
  if (!Sink::UseRecordingSink()) Die("the sound output was open before the recording sink");
  if (!Sound::IsAvailable()) Die("no sound output");
  std::printf("media: load average %s on %ld cores%s\n", BenchClock::LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), quick ? ", quick run: a tenth of the workload" : "");
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_media_XXXXXX";
  if (!::mkdtemp(root.data())) Die("cannot make a temporary folder");
  BenchWorkloads::RunFolder() = root;

  const int rounds = quick ? 3 : 7;
  CompareFrames(rounds);
  const std::string music = WriteMusic(root, quick ? 20.0 : 60.0);
  CompareVorbis(music, rounds);
  TimeMixer(rounds);
  CountUnderruns(root, music, quick ? 10 : 1);

  BenchWorkloads::RemoveTree(root);
  BenchWorkloads::RunFolder().clear();
  return 0;
}
