#pragma once
// The configuration editor's items, owned: each is deleted with the list.
#include "ScannerCfg.h"

#include <memory>
#include <vector>

class CScannerCfgList {
public:
    CScannerCfgList() = default;
    CScannerCfgList(const CScannerCfgList&) = delete;
    CScannerCfgList& operator=(const CScannerCfgList&) = delete;

    // Takes the item over.
    void Add(CScannerCfg* pItem) { m_Items.emplace_back(pItem); }
    // The first item of exactly this name (byte-wise), or null.
    CScannerCfg* Find(const char* pszName) const;
    size_t GetCount() const { return m_Items.size(); }
    CScannerCfg* GetAt(size_t nIndex) const { return m_Items[nIndex].get(); }

private:
    std::vector<std::unique_ptr<CScannerCfg>> m_Items;
};
