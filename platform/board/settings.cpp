#include "board/settings.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "board/screen.h"

namespace board::settings {
namespace {

using Validator = bool (*)(const std::string& value, std::string* error);

struct Spec {
  const char* key;
  const char* defaultValue;
  Validator validate;
  const char* help;
};

bool IsNumber(const std::string& v, long min, long max, std::string* error) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  if (v.empty() || *end != '\0' || n < min || n > max) {
    *error = "'" + v + "' is not a number from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  return true;
}

bool AnyMillis(const std::string& v, std::string* e) { return IsNumber(v, 0, 3600000, e); }

bool ScreenMode(const std::string& v, std::string* e) {
  ScreenConfig c;
  return ParseScreenConfig(v, &c, e);
}

// Every key the board knows. Subsystems add their rows here.
const Spec kSpecs[] = {
    {"screen", "800x480 rgb565", ScreenMode, "screen size and format: WxH [rgb565|argb8888]"},
    {"script.grace", "5000", AnyMillis, "board time a script's program has after the last line"},
};

std::map<std::string, std::string>& Values() {
  static std::map<std::string, std::string> values;
  return values;
}

const Spec* Find(const std::string& key) {
  for (const auto& s : kSpecs)
    if (key == s.key) return &s;
  return nullptr;
}

}  // namespace

bool Set(const std::string& key, const std::string& value, std::string* error) {
  const Spec* spec = Find(key);
  if (!spec) {
    *error = "unknown setting '" + key + "'";
    return false;
  }
  std::string why;
  if (!spec->validate(value, &why)) {
    *error = key + ": " + why;
    return false;
  }
  Values()[key] = value;
  return true;
}

std::string Get(const std::string& key) {
  auto it = Values().find(key);
  if (it != Values().end()) return it->second;
  const Spec* spec = Find(key);
  return spec ? spec->defaultValue : "";
}

long GetInt(const std::string& key) { return std::strtol(Get(key).c_str(), nullptr, 0); }

void Reset() { Values().clear(); }

std::string Help() {
  std::ostringstream out;
  for (const auto& s : kSpecs) out << "  set " << s.key << " VALUE   " << s.help << " (default " << s.defaultValue << ")\n";
  return out.str();
}

}  // namespace board::settings
