#pragma once
// Dialog template of the translation tests.
#define IDD_LOC_TEST 200
#define IDC_LOC_LABEL 1001
#define IDC_LOC_RESCAN 1000
#define IDC_LOC_PROGRESS 1002
#define IDC_LOC_EMPTY 1003
