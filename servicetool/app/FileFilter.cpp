#include "FileFilter.h"

std::vector<char> MakeFileFilter(const CString& strFilter)
{
    std::vector<char> filter(strFilter.GetString(), strFilter.GetString() + strFilter.GetLength());
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}
