// The settings of every transport request, created on first use.
#include "Transport/TransportTesting.h"

namespace Corvanta::Streaming::Transport {

const Settings& TransportSettings() { return Testing::MutableSettings(); }

Settings& Testing::MutableSettings() {
  static Settings settings;
  return settings;
}

}  // namespace Corvanta::Streaming::Transport
