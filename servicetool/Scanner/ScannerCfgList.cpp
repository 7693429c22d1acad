/*
 * Finds a list item by name, searching in insertion order; a null name matches no item.
 */
#include "ScannerCfgList.h"

#include <cstring>

CScannerCfg* CScannerCfgList::Find(const char* pszName) const
{
    if (!pszName)
        return nullptr;
    for (const auto& item : m_Items)
        if (strcmp(item->m_strName, pszName) == 0)
            return item.get();
    return nullptr;
}
