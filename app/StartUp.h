#pragma once

namespace Demo {

// The program's start-up values, before any other thread runs: the bootstrap values from the
// program's own location (the launch folder holds its bundle; the bootstrap folder is the same in
// the internal form), installed as the start-up service, the engine's service adapter, and the file
// list's engine hooks and progress condition setter.
void StartUp();

}  // namespace Demo
