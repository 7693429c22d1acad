#include "OvnArchive.h"

// Copies location, current value and loaded value, so the copy reports the same modified state as
// its source.
void COvnArchiveLong::Assign(const COvnArchiveLong& other)
{
    section = other.section;
    entry = other.entry;
    value = other.value;
    loaded = other.loaded;
}

void COvnArchiveString::Assign(const COvnArchiveString& other)
{
    section = other.section;
    entry = other.entry;
    value = other.value;
    loaded = other.loaded;
}
