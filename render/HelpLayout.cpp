// SPDX-License-Identifier: MIT
#include "HelpLayout.h"

#include <algorithm>

namespace {

// Serves as the filter for get_options, so a hidden option such as the FILES positional reaches
// neither the usage lines nor the option list.
bool visible(const CLI::Option* option) {
    return !option->get_group().empty();
}

// "-o" for "-o,--output": the name a usage line shows.
std::string firstName(const CLI::Option& option) {
    if (!option.nonpositional()) {
        return option.get_name(true);
    }
    // CLI11 joins the short names ahead of the long ones, so the cut at the first comma leaves
    // "-o". With a single name, find gives npos and substr keeps it whole.
    const std::string names = option.get_name(false, true);
    return names.substr(0, names.find(','));
}

std::string withValue(const CLI::Option& option, std::string names) {
    const std::string value = option.get_type_name();
    // A positional's own name already stands for its value, and a flag's type name is empty.
    return value.empty() || !option.nonpositional() ? names : names + " " + value;
}

// "--wave WAVE", "-o, --output FILE", "IN"
std::string optionColumn(const CLI::Option& option) {
    std::string names = option.get_name(true, true);
    // The search resumes two characters on, past the ", " just put in; otherwise it would find the
    // same comma forever.
    for (size_t at = names.find(','); at != std::string::npos; at = names.find(',', at + 2)) {
        names.replace(at, 1, ", ");
    }
    return withValue(option, names);
}

// The command's options in their order, in brackets where they may be left out, with "..." where
// they may be given again. Options that need others go together: a usage without them and one
// with them.
std::vector<std::string> usages(const CLI::App& command) {
    std::string without;
    std::string with;
    bool together = false;
    for (const CLI::Option* option : command.get_options(visible)) {
        std::string usage = withValue(*option, firstName(*option));
        const bool repeats = option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
        // This relies on the needs being declared in both directions. If IN needed --gate but
        // --gate did not need IN, --gate would also appear in the line without the group.
        if (!option->get_needs().empty()) {
            together = true;
            with += " " + usage;
        } else {
            usage = option->get_required() ? usage : "[" + usage + "]";
            // The dots follow the bracket, as in "[--gate DB]...".
            usage += repeats ? "..." : "";
            without += " " + usage;
            with += " " + usage;
        }
    }
    return together ? std::vector<std::string>{without, with} : std::vector<std::string>{with};
}

// A name and its description in two columns; the description's lines ("\n") all in the second.
std::string column(const std::string& name, const std::string& description, size_t width) {
    std::string text = "  " + name;
    // The size is compared before subtracting because size_t would wrap around; a name that fills
    // the column still gets one space.
    text += std::string(name.size() < width ? width - name.size() : 1, ' ');
    for (const char c : description) {
        text += c;
        if (c == '\n') {
            // 2 is the indent before the name, so continuation lines start where the description
            // does.
            text += std::string(2 + width, ' ');
        }
    }
    return text + "\n";
}

} // namespace

// With nine names in order_, --wave ranks 0, the program's --help 9 and the positional IN 10, even
// though IN is in order_ too.
size_t HelpLayout::rank(const CLI::Option& option) const {
    if (!option.nonpositional()) {
        return order_.size() + 1;
    }
    // The match is on the full spelling, short names first: an entry "--output,-o" would not be
    // found and would rank with the program's own options.
    const auto at = std::find(order_.begin(), order_.end(), option.get_name(false, true));
    return static_cast<size_t>(at - order_.begin());
}

std::string HelpLayout::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
    // Asked of a command, it still tells of the whole program.
    while (app->get_parent() != nullptr) {
        app = app->get_parent();
    }
    // The empty filter gives every command; without an argument CLI11 would give just those parsed
    // from the command line.
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    const std::string program = app->get_name();
    std::string text;
    const char* lead = "Usage: ";
    for (const CLI::App* command : commands) {
        for (const std::string& usage : usages(*command)) {
            text += lead + program + " " + command->get_name() + usage + "\n";
            // As wide as "Usage: ", so the program names line up.
            lead = "  or:  ";
        }
    }
    std::string own;
    for (const CLI::Option* option : app->get_options(visible)) {
        own += (own.empty() ? "" : " | ") + option->get_name();
    }
    text += lead + program + " " + own + "\n\n";
    text += app->get_description() + "\n\nCommands:\n";
    size_t nameWidth = 0;
    for (const CLI::App* command : commands) {
        nameWidth = std::max(nameWidth, command->get_name().size() + 2);
    }
    for (const CLI::App* command : commands) {
        text += column(command->get_name(), command->get_description(), nameWidth);
    }

    std::vector<const CLI::Option*> listed;
    auto list = [&](const CLI::Option* option) {
        const auto same = [&](const CLI::Option* other) {
            // Each command holds its own Option objects, so the names are compared, not the
            // pointers.
            return other->get_name(true, true) == option->get_name(true, true);
        };
        if (std::none_of(listed.begin(), listed.end(), same)) {
            listed.push_back(option);
        }
    };
    for (const CLI::App* command : commands) {
        for (const CLI::Option* option : command->get_options(visible)) {
            list(option);
        }
    }
    for (const CLI::Option* option : app->get_options(visible)) {
        list(option);
    }
    // Stable, because the program's own options share one rank and must stay in the order they
    // were added.
    std::stable_sort(
        listed.begin(), listed.end(),
        [this](const CLI::Option* a, const CLI::Option* b) { return rank(*a) < rank(*b); });
    size_t optionWidth = 0;
    for (const CLI::Option* option : listed) {
        optionWidth = std::max(optionWidth, optionColumn(*option).size() + 2);
    }
    text += "\nOptions:\n";
    for (const CLI::Option* option : listed) {
        text += column(optionColumn(*option), option->get_description(), optionWidth);
    }
    return text + "\n" + app->get_footer() + "\n";
}
