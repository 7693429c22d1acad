#pragma once
// The filter of a file dialog from its "|"-separated text.
#include "CString.h"

#include <vector>

std::vector<char> MakeFileFilter(const CString& strFilter);
