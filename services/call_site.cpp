#include <cstdint>
#include <cstdio>

#include "services/run_failure.h"

namespace kelpra {

std::string callSiteText(const CallSite& site) {
  // FNV-1a over the function's name gives the "segment", line and column the "offset".
  std::uint32_t hash = 2166136261u;
  for (const char* p = site.function_name(); *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  const unsigned segment = (hash >> 16) ^ (hash & 0xFFFFu);
  const unsigned offset = ((site.line() << 6) | (site.column() & 0x3Fu)) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

}  // namespace kelpra
