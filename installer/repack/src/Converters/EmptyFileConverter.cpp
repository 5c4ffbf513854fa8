#include "Corvanta/Installer/Repack/Converter.h"

namespace Corvanta::Installer {
namespace {

// The data of every empty entry: made at start-up, freed at exit, used on the install thread only.
Util::Buffer& SharedEmptyBuffer() {
  static Util::Buffer buffer;
  return buffer;
}

}  // namespace

InstallerStatus EmptyFileConverter::Repack(const RepackParams::Inputs&, const RepackParams::Output& output,
                                           const RepackParams::Job&) {
  Util::Buffer& empty = SharedEmptyBuffer();
  (void)empty.Resize(0);  // releasing never fails
  return WriteOutput(output.target, empty, output.to, "", output.options);
}

}  // namespace Corvanta::Installer
