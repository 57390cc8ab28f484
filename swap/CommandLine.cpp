/*
 * Turns the swap program's arguments into a Request and splits paths and parameter strings.
 * parseArguments rebuilds one command line from the arguments and cuts it at a "+" into the
 * program path, the parameters and the final method digit; splitParams then turns the parameters
 * into separate arguments for the restarted program.
 */
#include "CommandLine.h"

namespace upswap {

std::optional<Request> parseArguments(const std::vector<std::string> &arguments)
{
    std::string line;
    std::string::size_type plus = std::string::npos;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        // plus records the position this argument will have once it is appended.
        if (i > 0 && plus == std::string::npos && !arguments[i].empty() && arguments[i].front() == '+')
            plus = line.size();
        line += arguments[i];
    }
    if (plus == std::string::npos)
        plus = line.find('+');
    // A "+" as the very last character leaves no method digit, so nothing is returned.
    if (plus == std::string::npos || plus + 1 >= line.size())
        return std::nullopt;

    Request request;
    const char method = line.back();
    // Any last character other than "1" means replacing files.
    request.setup = method == '1';
    // Everything between "+" and the last character: for "/opt/Cash/cash +/afterupgrade0", plus is
    // 15 and the line has 30 characters, so params is "/afterupgrade" and the path before trimming
    // is "/opt/Cash/cash ".
    request.params = line.substr(plus + 1, line.size() - plus - 2);
    request.programPath = line.substr(0, plus);
    if (!request.programPath.empty() && request.programPath.back() == ' ')
        request.programPath.pop_back();
    if (request.programPath.empty())
        return std::nullopt;
    return request;
}

std::vector<std::string> splitParams(const std::string &params)
{
    std::vector<std::string> result;
    std::string current;
    for (const char c : params) {
        // Every control character counts as a blank, and runs of them produce no empty parameters.
        if (static_cast<unsigned char>(c) <= ' ') {
            if (!current.empty())
                result.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace upswap
