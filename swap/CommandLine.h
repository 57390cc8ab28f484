#pragma once

#include <optional>
#include <string>
#include <vector>

namespace upswap {

// What the upgrader asks for: the program's path, "+", the restart parameters and one method digit
// ("0" replace files, "1" run a setup program), e.g. "/opt/Cash/cash +/afterupgrade0".
struct Request {
    std::string programPath; // ProgramPath
    std::string params;      // Params, the text between "+" and the method digit
    bool setup = false;      // the method digit is "1"
};

// The arguments after the swap program's own name. They are joined with single blanks as one command
// line; the parameters begin at the first argument after the path that starts with "+" (so a "+"
// inside the path is no longer mistaken for them), or else at the first "+" of that line.
// Empty when there is no "+" to find.
std::optional<Request> parseArguments(const std::vector<std::string> &arguments);

// The parameters as the arguments of the restarted program: split at blanks.
std::vector<std::string> splitParams(const std::string &params);

// The folder part of a path, up to and including its last "/"; empty for a bare name.
std::string folderOf(const std::string &path);
std::string nameOf(const std::string &path);

} // namespace upswap
