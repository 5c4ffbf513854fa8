// The demo's update of its level list, made deterministically from the shipped one.
#pragma once
#include <cstddef>
#include <string>

namespace DemoTools {

// Appends " difficulty=hard" to lines every, 2 * every, ... (counting from 1); a last line without
// a line end counts too. every = 0 changes nothing.
std::string HardenLevels(const std::string& text, size_t every);

}  // namespace DemoTools
