// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// A program's --help in the layout of the GNU tools, which help2man turns into a manual page:
//
//   Usage: PROGRAM COMMAND OPTIONS...      one line per command; a command whose options need
//     or:  PROGRAM ...                     one another gets a line without them and one with
//     or:  PROGRAM --help | --version      the program's own options
//   DESCRIPTION
//   Commands: each with its description
//   Options: each once, as the first command that takes it describes it
//   FOOTER
//
// Everything comes from the App as CLI11 holds it: names, value names (type_name), descriptions,
// what is required and what needs what. Options in the group "" are left out.
class HelpLayout : public CLI::FormatterBase {
  public:
    // The options are listed in the order of `order` (their names as given to CLI11), then the
    // program's own, then the positionals.
    explicit HelpLayout(std::vector<std::string> order) : order_(std::move(order)) {}

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override;

  private:
    size_t rank(const CLI::Option& option) const;

    std::vector<std::string> order_;
};
