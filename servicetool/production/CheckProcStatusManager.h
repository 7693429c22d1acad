#pragma once
// Status texts of a checker page's worker, handed to the page's list; the
// page shows them on its user-interface thread (WM_APP+4).
class CCheckTemplatePropertyPage;

class CCheckProcStatusManager {
public:
    explicit CCheckProcStatusManager(CCheckTemplatePropertyPage* pPage = nullptr) : m_pPage(pPage) {}
    virtual ~CCheckProcStatusManager() = default;

    // Appends the text to the page's list and tells the page; 0 without a
    // page.
    virtual int PostStatus(const char* pszText);
    // A null-terminated list: each entry translated and followed by CR LF,
    // the text so far posted after every entry.
    virtual void PostStatusLines(const char* const* ppszLines);

protected:
    CCheckTemplatePropertyPage* m_pPage;
};

// One messenger per page, told apart by their names only.
class CKeyDetectedStatusMessanger : public CCheckProcStatusManager {
public:
    using CCheckProcStatusManager::CCheckProcStatusManager;
};
class CUssStatusMessanger : public CCheckProcStatusManager {
public:
    using CCheckProcStatusManager::CCheckProcStatusManager;
};
class CMotorCheckStatusMessanger : public CCheckProcStatusManager {
public:
    using CCheckProcStatusManager::CCheckProcStatusManager;
};
class CCmosCheckStatusMessanger : public CCheckProcStatusManager {
public:
    using CCheckProcStatusManager::CCheckProcStatusManager;
};
class CFirmWareVersionCheckStatusMessanger : public CCheckProcStatusManager {
public:
    using CCheckProcStatusManager::CCheckProcStatusManager;
};
