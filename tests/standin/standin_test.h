// Helpers of the host's own tests: entry points fetched through the
// resolver, as the plugin fetches them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin.h"

template <typename F>
F Entry(const char* name) {
  F f = reinterpret_cast<F>(standin::Host::Resolver()(name));
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// True when some problem contains the text.
inline bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& problem : problems)
    if (problem.find(text) != std::string::npos) return true;
  return false;
}
