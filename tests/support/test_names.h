// Names for the cases of parameterised tests, stable across builds: made of the case's own
// words, so that `ctest -R` and test history can find them.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace pc::testing {

// Letters and digits kept, every other run of characters one underscore.
inline std::string CaseName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name.push_back(c);
    } else if (!name.empty() && name.back() != '_') {
      name.push_back('_');
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "case" : name;
}

}  // namespace pc::testing
