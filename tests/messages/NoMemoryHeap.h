#pragma once
// The program's operator new, which fails (std::bad_alloc) on the thread
// that holds a CNoMemory: a heap that has run out, for that thread alone.
class CNoMemory {
public:
    CNoMemory();
    ~CNoMemory();
    CNoMemory(const CNoMemory&) = delete;
    CNoMemory& operator=(const CNoMemory&) = delete;
};
