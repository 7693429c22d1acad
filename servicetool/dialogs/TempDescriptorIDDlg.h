#pragma once
// "Temp Descriptor ID": asks for a temporary descriptor id of at most 8
// characters; OK refuses a longer one and keeps the dialog open.
#include "CDialog.h"
#include "CString.h"
#include "TulmoToolIIResource.h"

class CTempDescriptorIDDlg : public CDialog {
public:
    enum { IDD = IDD_TEMP_DESCRIPTOR_ID };
    enum { MaxIdLength = 8 };

    explicit CTempDescriptorIDDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strDescriptorId;
};
