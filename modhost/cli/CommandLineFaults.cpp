/*
 * Rewrites the parser's failures as one-line messages and catches a mistyped command before the
 * parser sees it. For a parser failure, the command reached is found first, because it decides the
 * message's prefix, the help hint and which options are offered as near matches. The kind of
 * exception then picks the wording. The check for an unknown command runs ahead of parsing and
 * compares the first argument with the registered names.
 */
#include "modhost/cli/CommandLineFaults.h"

#include "modhost/cli/App.h"
#include "modhost/lib/NearestName.h"

#include <cctype>
#include <sstream>

namespace modhost {

namespace {

// The command the parser had reached: a subcommand once it was named, else the program.
const CLI::App* commandOf(const CLI::App* cli)
{
    // The filter that accepts everything makes CLI11 return all registered subcommands; without a
    // filter it would return just the parsed ones. Hence the separate test of parsed() below.
    const std::vector<const CLI::App*> chosen = cli->get_subcommands([](const CLI::App*) { return true; });
    for (const CLI::App* sub : chosen)
        if (sub->parsed())
            return sub;
    return cli;
}

std::string commandName(const CLI::App* cli, const CLI::App* command)
{
    return command == cli ? "modhost" : "modhost " + command->get_name();
}

std::vector<std::string> commandNames(const CLI::App& cli)
{
    std::vector<std::string> names;
    for (const CLI::App* sub : cli.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// The long names alone: one letter is a slip away from any other.
std::vector<std::string> optionNames(const CLI::App* command)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : command->get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    }
    return names;
}

// "--quite" after "The following argument was not expected: " (or "arguments were", several).
std::vector<std::string> unexpectedArguments(const std::string& message)
{
    std::vector<std::string> arguments;
    const size_t             colon = message.find(": ");
    if (colon == std::string::npos)
        return arguments;
    // Words are split at whitespace, so an argument that itself contains blanks comes back as
    // several entries.
    std::istringstream words(message.substr(colon + 2));
    for (std::string word; words >> word;)
        arguments.insert(arguments.begin(), word);  // the parser lists them last first
    return arguments;
}

std::string lowerFirst(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string joinedCommands(const std::vector<std::string>& names)
{
    std::string text;
    // Three names give "a, b and c", two give "a and b". The first name is tested before the last,
    // so a single name gets no "and".
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

}  // namespace

std::string commandLineFault(const CLI::App* cli, const CLI::Error& error)
{
    const CLI::App*   command = commandOf(cli);
    const std::string name = commandName(cli, command);
    const std::string help = " (" + name + " --help describes " + (command == cli ? "the commands)" : "its options)");
    const std::string message = error.what();
    std::string       what;
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        // An unknown option takes the words after it as arguments of its own: it alone is named.
        const std::vector<std::string> arguments = unexpectedArguments(message);
        // A lone "-" is too short to count as an option. Several unknown options are joined with
        // "; ", each with its own suggestion.
        for (const std::string& argument : arguments)
            if (argument.size() > 1 && argument[0] == '-')
                what += (what.empty() ? "" : "; ") + ("unknown option " + argument) +
                        didYouMean(argument, optionNames(command));
        // Reached with an empty text when none of the arguments looks like an option; the first
        // one typed is then named.
        if (what.empty() && !arguments.empty())
            what = "unexpected argument \"" + arguments.front() + "\"";
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && message.find(" required ") != std::string::npos &&
               message.find(" missing") != std::string::npos) {
        // "--output: 1 required TEXT missing"
        what = message.substr(0, message.find(':')) + " needs a value";
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) && command == cli) {
        // This wording is for a missing command only. A missing argument of a subcommand, such as
        // the library of info, has that subcommand as its command and falls through to the
        // parser's own message.
        what = "a command is required: " + joinedCommands(commandNames(*cli));
    } else {
        what = lowerFirst(message);
    }
    return "modhost: " + (command == cli ? "" : command->get_name() + ": ") + what + help + "\n";
}

std::optional<int> refuseUnknownCommand(const CLI::App& cli, int argc, char** argv)
{
    // With no argument, or one that starts with a dash such as --help, the parser decides. An
    // empty first argument is not let through: it matches no command and is refused below.
    if (argc < 2 || argv[1][0] == '-')
        return std::nullopt;
    const std::string              typed = argv[1];
    const std::vector<std::string> names = commandNames(cli);
    for (const std::string& name : names)
        if (name == typed)
            return std::nullopt;
#if defined(_WIN32)
    if (typed == "play")
        return fatal(exitBadInput, "this build of modhost plays no audio; render the patch to a file and play that");
#endif
    const std::string nearest = nearestName(typed, names);
    const std::string guess = nearest.empty() ? "; the" : "; did you mean \"" + nearest + "\"? The";
    // The typed text is passed as an argument and not built into the format, so a percent sign in
    // it prints as it is.
    return fatal(exitBadInput, "no command \"%s\"%s commands are %s (modhost --help describes them)", typed.c_str(),
                 guess.c_str(), joinedCommands(names).c_str());
}

}  // namespace modhost
