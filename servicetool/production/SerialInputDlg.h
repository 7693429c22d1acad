#pragma once
// Takes the serial number the factory tool writes into the scanner. The
// edit keeps the focus whenever the box shows; m_strSerialNumber holds what
// the edit held when the box closed, whichever way it closed (OK, Enter or
// Esc).
//
//   CSerialInputDlg dlg(this);
//   dlg.DoModal();
//   CString serial = dlg.m_strSerialNumber;
#include "CDialog.h"
#include "CString.h"
#include "TulmoToolIIResource.h"

class CSerialInputDlg : public CDialog {
public:
    enum { IDD = IDD_SERIAL_INPUT };

    explicit CSerialInputDlg(CWnd* pParentWnd = nullptr);

    // Opens the box from its template with the translated font.
    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;

    CString m_strSerialNumber;

protected:
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnDestroy() override;

private:
    void FocusEdit();
};
