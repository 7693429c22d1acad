// Resource ids of ZdkCPL.dll (dialog, controls, strings), shared by the
// resource script and the code.
#pragma once

#define IDD_MAINTENANCE 109

#define IDC_ROLLER_RESET 1000
#define IDC_RADIO_STANDARD 1001
#define IDC_PAD_RESET 1002
#define IDC_RADIO_LONG 1003
#define IDC_TOTAL_COUNT 1004
#define IDC_ROLLER_COUNT 1005
#define IDC_PAD_COUNT 1006
#define IDC_LONG_NOTE 1007
#define IDC_RADIO_EXTRA_LONG 1008
#define IDC_MAX_LENGTH_LABEL 1011
#define IDC_ADJUST_EDIT 1015
#define IDC_ADJUST_SPIN 1017
#define IDC_AUTO_OFF 1018

#define IDS_RESET_FAILED 102
#define IDS_SETTINGS_FAILED 103
#define IDS_RESET_CONFIRM 104
// The long-document cautions: consecutive ids from here, up to the first
// missing one.
#define IDS_LONG_NOTE_FIRST 200
