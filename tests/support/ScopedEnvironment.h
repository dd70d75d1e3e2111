// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Environment variables changed while this lives and given back their old values (or taken out
// again) when it goes, whatever way the test leaves. A value of std::nullopt takes a variable out.
class ScopedEnvironment {
  public:
    using Change = std::pair<std::string, std::optional<std::string>>;

    ScopedEnvironment(std::initializer_list<Change> changes) {
        for (const auto& [name, value] : changes) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            set(name, value);
        }
    }
    ~ScopedEnvironment() {
        // Backwards, so that a variable named twice ends as it was before the first.
        for (auto change = saved_.rbegin(); change != saved_.rend(); ++change)
            set(change->first, change->second);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::vector<Change> saved_;
};
