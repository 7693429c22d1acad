#pragma once
// A value page of the configuration editor: a child dialog created modeless
// inside the editor. The editor talks to the current page with two private
// messages, wParam the byte count and lParam the bytes:
//   ShowBytesMessage  show these bytes;
//   TakeBytesMessage  read the edits back into the bytes; answers nonzero,
//                     the bytes untouched, when an edit holds no value that
//                     fits (RefusalText then says why).
// The editor's own dialog keys serve the page's controls.
#include "CDialog.h"
#include "CString.h"

#include <windows.h>

class CScannerCfgPage : public CDialog {
public:
    enum : UINT { ShowBytesMessage = 0x8001, TakeBytesMessage = 0x8002 };

    explicit CScannerCfgPage(UINT nIDTemplate) : CDialog(nIDTemplate) {}

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    void OnOK() override {}
    void OnCancel() override {}
    BOOL IsHex() const;
    const CString& RefusalText() const { return m_strRefusal; }

protected:
    virtual void ShowBytes(const BYTE* pBytes, size_t nSize) = 0;
    // FALSE, with the reason in m_strRefusal and the bytes untouched, when
    // an edit cannot be taken.
    virtual BOOL TakeBytes(BYTE* pBytes, size_t nSize) = 0;
    // "Hex" or "Dec" was chosen.
    virtual void OnBaseChanged() = 0;
    // An edit of the page changed (also by the page itself).
    virtual void OnEditChanged(int nID) = 0;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CString m_strRefusal;
};
