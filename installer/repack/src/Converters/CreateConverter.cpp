/*
 * Maps the value of a repack's type attribute to a newly made converter that the caller owns.
 */
#include "Corvanta/Installer/Repack/Converter.h"

namespace Corvanta::Installer {

std::unique_ptr<Converter> CreateConverter(std::string_view type) {
  if (type == "raw") return std::make_unique<PassthroughConverter>();
  if (type == "emptyfile") return std::make_unique<EmptyFileConverter>();
  if (type == "vrkcopy") return std::make_unique<VarkoCopyConverter>();
  if (type == "deletemarker") return std::make_unique<DeleteMarkerConverter>();
  if (type == "ogg") return std::make_unique<OggConverter>();
  if (type == "patch") return std::make_unique<PatchConverter>();
  if (type == "copypatch") return std::make_unique<CopyPatchConverter>();
  // An unknown name yields null, not the pass-through converter, so the caller must test for it.
  return nullptr;
}

}  // namespace Corvanta::Installer
