#include "services/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelpra {
namespace {

// Feeds every byte; "|" in the input stands for the short wait running out.
std::vector<Key> decode(const std::string& input, bool fromTerminal) {
  KeyDecoder decoder(fromTerminal);
  std::vector<Key> keys;
  for (const char c : input) {
    const auto key = c == '|' ? decoder.timeout() : decoder.feed(static_cast<unsigned char>(c));
    if (key) keys.push_back(*key);
  }
  return keys;
}

Key ch(char c) {
  return Key{KeyKind::Character, static_cast<unsigned char>(c)};
}
Key key(KeyKind kind) {
  return Key{kind};
}

TEST(KeyDecoder, TerminalSequences) {
  using K = KeyKind;
  const struct {
    const char* what;
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
      {"CSI arrows", "\x1b[D\x1b[C", {key(K::Left), key(K::Right)}},
      {"SS3 arrows", "\x1bOD\x1bOC", {key(K::Left), key(K::Right)}},
      {"home and end",
       "\x1b[H\x1b[F\x1bOH\x1bOF",
       {key(K::Home), key(K::End), key(K::Home), key(K::End)}},
      {"tilde forms",
       "\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[2~\x1b[3~",
       {key(K::Home), key(K::End), key(K::Home), key(K::End), key(K::Insert), key(K::Delete)}},
      {"modifiers", "\x1b[1;5D\x1b[3;2~", {key(K::Left), key(K::Delete)}},
      {"unknown sequences whole", "\x1b[15~a\x1b[A\x1b[200~b\x1bOPc", {ch('a'), ch('b'), ch('c')}},
      {"Linux console function key", "\x1b[[Ax", {ch('x')}},
      {"lone Esc after the wait", "ab\x1b|c", {ch('a'), ch('b'), key(K::Escape), ch('c')}},
      {"Esc Esc", "\x1b\x1b|", {key(K::Escape), key(K::Escape)}},
      {"Alt and a key", "\x1bxy", {ch('y')}},
      {"cut off sequence", "\x1b[1|z", {ch('z')}},
      {"backspace both ways", "\x7f\x08", {key(K::Backspace), key(K::Backspace)}},
      {"enter and line feed", "\r\n", {key(K::Enter)}},
      {"table bytes",
       "\x1d\x1c\x0b\x0e\x12\x09\x03",
       {key(K::Left), key(K::Right), key(K::Home), key(K::End), key(K::Insert), key(K::Tab),
        key(K::Break)}},
      {"control habits",
       "\x01\x05\x02\x06\x04\x15",
       {key(K::Home), key(K::End), key(K::Left), key(K::Right), key(K::Delete), key(K::Escape)}},
      {"other control bytes", "\x07\x0c\x1a\x1f\x00", {}},
      {"high bytes are characters", "\x80\xff", {ch('\x80'), ch('\xff')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.input, true), c.keys) << c.what;
}

TEST(KeyDecoder, RedirectedInputTakesEveryByteAsItsOwnKey) {
  using K = KeyKind;
  EXPECT_EQ(decode("ab\x08\x63\r", false),
            (std::vector<Key>{ch('a'), ch('b'), key(K::Backspace), ch('c'), key(K::Enter)}));
  EXPECT_EQ(decode("\x1b[D", false), (std::vector<Key>{key(K::Escape), ch('['), ch('D')}));
  EXPECT_EQ(decode("\x7f\n", false), (std::vector<Key>{ch('\x7f')}));
  EXPECT_FALSE(KeyDecoder(false).pending());
}

}  // namespace
}  // namespace kelpra
