// The demo's update step: applies the update patch of the level list to the shipped file.
#pragma once
#include <string>

namespace Demo {

// Reads <source>/Data/Levels.txt and the patch, applies the patch, checks the result against the
// patch's target MD5 and writes it as <target>/Data/Levels.txt (staged, flushed, renamed).
// 0 on success; 1 with a message on stderr and no partial file otherwise.
int ApplyUpdate(const std::string& source, const std::string& target, const std::string& patchPath);

}  // namespace Demo
