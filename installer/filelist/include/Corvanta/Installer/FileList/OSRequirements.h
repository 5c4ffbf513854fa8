// Whether the running system is one the product supports and one it recommends, by the version
// lists of the product data ("MacOS_SupportedOS", "MacOS_RecommendedOS"): items separated by ':',
// each "major[,minor[,third[,fourth]]][-SPmajor[,minor]]" with an optional remark after white space.
#pragma once
#include "Corvanta/Installer/FileList/Conditions.h"

namespace Corvanta::Installer {

// Fills reference (cleared by the caller) with the list's item for the running major.minor
// release, else with the lowest item of the list, else with 99.99.
void MatchOSVersion(const char* list, OSVersion& reference);
[[nodiscard]] bool IsSupportedOS();
// True when the product data names no recommended list.
[[nodiscard]] bool IsRecommendedOS();

}  // namespace Corvanta::Installer
