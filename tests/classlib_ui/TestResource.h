/*
 * Numeric resource ids shared by the tests and their resource script: dialog templates in the
 * 100s, an accelerator table at 201, a string at 301, and control ids grouped by the template that
 * holds them.
 */
#pragma once
// Resource ids of the dialog tests' templates (classlib_ui_tests.rc).

#define IDD_FORM 101
#define IDD_KEYS 102
#define IDD_LAYOUT_PLAIN 103
#define IDD_LAYOUT_NOFONT 104
#define IDD_LAYOUT_EX 105
#define IDD_CHILD 106

// Loaded by CKeysDlg in OnInitDialog; a missing table leaves its accelerator handle null and skips
// translation.
#define IDR_KEYS 201

#define IDS_CONFIRM 301

// IDD_FORM
#define IDC_NAME 1001
#define IDC_COUNT 1002
#define IDC_UNSIGNED 1003
#define IDC_LONG 1004
#define IDC_DWORD 1005
#define IDC_RATIO 1006
#define IDC_FLAG 1007
#define IDC_RADIO1 1008
#define IDC_RADIO2 1009
#define IDC_RADIO3 1010
#define IDC_MODE 1011
#define IDC_APPLY 1012
#define IDC_STATUS 1013
#define IDC_OPEN_CHILD 1014
#define IDC_THROW 1015
#define IDC_ASK 1016
#define IDC_LIST 1017

// IDD_KEYS
#define IDC_KEY_EDIT 1101
#define IDC_ACCEL_CMD 1102

// IDD_LAYOUT_*
#define IDC_L_LABEL 2001
#define IDC_L_EDIT 2002
#define IDC_L_PROGRESS 2003
#define IDC_L_SLIDER 2004
#define IDC_L_CHECK 2005
#define IDC_L_LIST 2006
#define IDC_L_COMBO 2007
#define IDC_L_SCROLL 2008
#define IDC_L_SPIN 2009
