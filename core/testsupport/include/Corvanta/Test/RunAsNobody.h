// Running a piece of a test as an unprivileged user, for permission failures on a machine whose
// tests run as root.
#pragma once
#include <functional>

namespace Corvanta::Test {

// Runs body in a forked child as the user "nobody"; its answer is the child's exit code.
// -1 when the test cannot drop privileges (not root, or no such user): the caller skips.
// -2 when the child did not exit normally.
int RunAsNobody(const std::function<int()>& body);

}  // namespace Corvanta::Test
