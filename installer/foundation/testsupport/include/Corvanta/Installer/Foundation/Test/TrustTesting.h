// Test hooks of the trust checks.
#pragma once
#include <sys/stat.h>

#include <string>

namespace Corvanta::Installer::Testing {

// What lstat says of a path, for the ownership checks; null gives lstat back. A test that cannot
// give files away plants a file of another user through it.
using FileFactsSource = bool (*)(const std::string& path, struct stat* out);
void SetTrustFileFacts(FileFactsSource source);

}  // namespace Corvanta::Installer::Testing
