#pragma once
// The program's operator new and delete: a freed block is filled with
// PoisonByte and held back from reuse for a while, so that a read through a
// dangling pointer sees the poison instead of a plausible old value, and a
// write through one leaves a mark that is found.
#include <cstddef>

const unsigned char PoisonByte = 0xDD;

// Blocks freed since the program started.
size_t PoisonHeapFreedCount();
// Freed blocks written to since they were freed: those held back now and
// those that went back to the C heap so marked.
size_t PoisonHeapWrittenAfterFree();
