/*
 * Checks which window events HotkeyCharacter turns into a one-byte hotkey, with two small builders
 * for text and key events.
 */
#include "Corvanta/Frontend/Window/Hotkeys.h"

#include <gtest/gtest.h>

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::Key;

Event Text(uint32_t character) {
  Event event;
  event.kind = Event::kText;
  event.character = character;
  return event;
}

Event Pressed(Key key) {
  Event event;
  event.kind = Event::kKey;
  event.key = key;
  return event;
}

// A result of 0 means no hotkey. The character 0x141 is the telling case: cut to one byte it would
// be 0x41, 'A', and would set off that hotkey.
TEST(WindowHotkeys, OnlyCharactersUpToTwoHundredFiftyFiveAndTheNamedKeysReachHotkeys) {
  struct Case {
    const char* name;
    Event event;
    uint8_t character;
  } cases[] = {
      {"a", Text('a'), 'a'},
      {"e acute", Text(0xE9), 0xE9},
      {"L with stroke is not A", Text(0x141), 0},
      {"an emoji", Text(0x1F600), 0},
      {"Escape", Pressed(Key::kEscape), 27},
      {"Return", Pressed(Key::kReturn), 13},
      {"paste", Pressed(Key::kPaste), 0},
      {"a click", Event{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HotkeyCharacter(c.event), c.character);
  }
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
