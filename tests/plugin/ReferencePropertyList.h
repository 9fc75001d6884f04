#pragma once
// The property list the effect must carry, written out byte by byte from its
// table here, apart from the plug-in's own encoder.

#include <string>

namespace testhost {

constexpr const char* supportAddress = "https://torvane.example/glimmerdrome/support";

std::string referencePropertyList(const std::string& support = supportAddress);

} // namespace testhost
