#pragma once
// Values typed by people (command lines, automation scripts): the whole text must be the value, so "12ab"
// or "3 " is an error rather than 12 or 3.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {

// Reads all of `s` as an integer of type T; false when it is empty, has anything after the digits or does
// not fit T.
template <class T>
bool ParseWhole(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Reads all of `s` as a finite count of seconds from 0.
inline bool ParseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out) && out >= 0;
}

}  // namespace engine
