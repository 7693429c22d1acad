#pragma once
// Base of the checker wizard's pages: each runs its check on a worker of its
// own when it becomes active, shows the worker's status texts and records
// OK or NG in the run's result set.
#include "CDialogTemplate.h"
#include "HandleOwner.h"
#include "CPropertySheet.h"
#include "CStringList.h"
#include "CritSect.h"
#include "GdiObjects.h"
#include "TulmoToolIIResource.h"

class CResultSet;

// Posted to a page: lParam the check's result / a status text waits / the
// result set changed.
#define WM_CHECK_FINISHED (WM_APP + 3)
#define WM_CHECK_STATUS (WM_APP + 4)
#define WM_CHECK_RESULTS (WM_APP + 5)

class CCheckTemplatePropertyPage : public CPropertyPage {
public:
    CCheckTemplatePropertyPage(UINT nIDTemplate, CResultSet* pResultSet);
    ~CCheckTemplatePropertyPage() override;

    virtual void StartCheck();
    virtual void StopCheck();
    virtual CString GetIniSection();
    virtual int AutoAdvance();
    virtual int RecordOkOnZero();
    virtual void RunCheck();
    // 0 pass, -1 failure or stop, anything else failure.
    virtual int DoCheck();
    virtual BOOL IsStopping();
    virtual void WaitBeforeCheck();
    virtual void ClearAllResults();
    virtual void ClearPageResults();
    virtual void RecordOK();
    virtual void RecordNG();
    virtual void RecordItem(LPCSTR lpszItem, LPCSTR lpszValue);
    virtual BOOL IsPageNG();
    virtual BOOL AllOK();
    virtual CString GetName();

    // A worker's status text for the page's status control.
    int QueueStatus(LPCSTR lpszText);
    // The page's own section of the tool ini file.
    int GetIniInt(LPCSTR lpszKey, int nDefault);
    CString GetIniString(LPCSTR lpszKey, LPCSTR lpszDefault);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnDestroy() override;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // A message box owned by the page, shown from its worker.
    void ShowWorkerMessage(LPCSTR lpszText);
    BOOL IsLastPage() const;
    // The sheet shows this page.
    BOOL IsActivePage() const;
    // The page after this one, when this page is the active one and not the
    // last.
    void AdvancePage();
    void SetPicture(int nID, HBITMAP hBitmap);
    void RecordResult(const CString& strKey, LPCSTR lpszValue);
    void NotifyResults();

    CResultSet* m_pResultSet;
    CStringList m_statusList;
    CCritSect m_csStatus;
    CBitmap m_bmOK;
    CBitmap m_bmNG;
    CHandle m_hThread;
    // Counts the page's runs; a worker's finished message names its run.
    volatile LONG m_nRun = 0;
    // Set by the window thread (interlocked), read by the check's worker.
    volatile LONG stopping = 0;
    // Signalled while StopCheck waits for the worker: ends the worker's
    // WaitBeforeCheck at once instead of making the window wait it out.
    CHandle m_hStop{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    volatile LONG skip = 0;

private:
    void ShowStatusTexts();
    void DrawResults();
    static DWORD WINAPI CheckThreadProc(LPVOID pParam);

    CDialogTemplate m_template;
};
