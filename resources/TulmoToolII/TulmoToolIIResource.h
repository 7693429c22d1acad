#pragma once
// Resource ids of TulmoToolII (dialog templates, icons and their controls).

#define IDD_ABOUTBOX 100
#define IDD_CONFIG 103
#define IDR_MAINFRAME 128
#define IDD_PASSWORD 140

#define IDC_RESCAN 1000
#define IDC_PASSWORD_EDIT 1019
#define IDC_ABOUT_VERSION 1111
#define IDC_ABOUT_COPYRIGHT 1345

#ifndef IDC_STATIC
#define IDC_STATIC -1
#endif
