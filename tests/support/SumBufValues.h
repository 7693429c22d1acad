#pragma once
// Sum buffers of given values for tests of the line computations: one line
// each, so averages are the values' own.
#include "SumBuf.h"

#include <initializer_list>

inline CSumBuf SumBufOf(std::initializer_list<UINT> values)
{
    CSumBuf b((int)values.size());
    int i = 0;
    for (UINT v : values)
        b[i++] = v;
    b.m_nLines = 1;
    return b;
}

inline CSumBuf FilledSumBuf(int n, UINT value)
{
    CSumBuf b(n);
    b.Fill(value);
    b.m_nLines = 1;
    return b;
}
