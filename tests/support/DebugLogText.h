// The entries of a debug log's text without their time and thread stamps,
// one per CR LF line.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> DebugLogEntries(const std::string& all)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find("\r\n", pos);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(pos, end - pos);
        size_t stamp = line.find(" : ");
        out.push_back(stamp == std::string::npos ? line : line.substr(stamp + 3));
        pos = end + 2;
    }
    return out;
}
