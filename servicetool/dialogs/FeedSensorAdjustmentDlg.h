#pragma once
// "Feed Sensor Adjustment": the feed sensor's initial value, read from the
// scanner and written back. "&Set" carries the cancel id, so Esc and the
// close box write the value and keep the dialog open; "&Close" ends it.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CFeedSensorAdjustmentDlg : public CDialog {
public:
    enum { IDD = IDD_FEED_SENSOR };
    explicit CFeedSensorAdjustmentDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // "&Close".
    void OnOK() override;
    // "&Set", Esc, the close box: writes the edit's value, shows the value
    // read back.
    void OnCancel() override;

    // The scanner's value into the edit; 0 when it cannot be read.
    void ShowValue();
};

// The value "&Set" sends for the edit's number: at most 255.
int FeedSensorValueToWrite(int nValue);
