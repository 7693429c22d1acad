#pragma once
// Owning pointer to a flash map: it deletes the map it holds when it takes
// another, is reset or goes away. Every pointer owns, the empty one too, so
// a map assigned to a pointer built empty is never leaked.
#include "FlashMap.h"

class CFlashMapPtr {
public:
    explicit CFlashMapPtr(CFlashMap* pMap = nullptr) : m_pMap(pMap) {}
    ~CFlashMapPtr();

    // Two owners of one map would delete it twice.
    CFlashMapPtr(const CFlashMapPtr&) = delete;
    CFlashMapPtr& operator=(const CFlashMapPtr&) = delete;

    void Reset();
    void Assign(CFlashMap* pMap);

    CFlashMap* Get() const { return m_pMap; }
    CFlashMap* operator->() const { return m_pMap; }

private:
    CFlashMap* m_pMap;
};
