#include "core/call_site.h"

#include <cstdint>
#include <cstdio>

namespace kelpra {

namespace {

constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t mix(std::uint32_t hash, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    hash = (hash ^ (value & 0xFFu)) * kFnvPrime;
    value >>= 8;
  }
  return hash;
}

// Folds a hash to 16 bits.
unsigned fold(std::uint32_t hash) {
  return (hash >> 16) ^ (hash & 0xFFFFu);
}

}  // namespace

std::string callSiteText(const CallSite& site) {
  std::uint32_t segment = kFnvBasis;
  for (const char* p = site.function_name(); *p != '\0'; ++p) {
    segment = (segment ^ static_cast<unsigned char>(*p)) * kFnvPrime;
  }
  // Lines below 1024 with columns below 64 give distinct offsets outright; beyond that the
  // line also goes into the segment, so that calls far apart in one function still differ.
  const unsigned offset = ((site.line() << 6) | (site.column() & 0x3Fu)) & 0xFFFFu;
  segment = mix(segment, site.line() >> 10);
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", fold(segment), offset);
  return text;
}

}  // namespace kelpra
