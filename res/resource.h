/* Ids of the program's resources: included by zenthor.rc and by the C++ code.
   The dialogs ("IDD_VIR", "IDD_HELP"), the accelerator table and the main
   icon group ("ZENTHOR") are named by strings, so they have no id here. */
#ifndef ZENTHOR_RESOURCE_H
#define ZENTHOR_RESOURCE_H

/* Controls of the effects panel; also the effects' commands. */
#define IDC_HELPBUTTON 9
#define IDC_STRESS 1000
#define IDC_BLUR 1001
#define IDC_WATER 1002
#define IDC_WORM 1003
#define IDC_SPLIT 1004
#define IDC_BLUEDEATH 1005

/* Controls of the help dialog. */
#define IDC_VERSIONTEXT 1018
#define IDC_ABOUTTEXT 1020
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

/* Commands of the keys and the caption buttons. */
#define IDM_EXIT 40001
#define IDM_SCREENMODE 40003
#define IDM_MINIMIZE 40004

/* Button bitmaps. */
#define IDB_WATER 118
#define IDB_STRESS 120
#define IDB_BLUR 121
#define IDB_WORM 125
#define IDB_BLUEDEATH 126
#define IDB_SPLIT 131

/* Caption button icons. */
#define IDI_MINIMIZE 122
#define IDI_CLOSE 123
#define IDI_RESTORE 124

/* Error messages. */
#define IDS_ERR_DIRECTDRAW 1
#define IDS_ERR_REGISTERCLASS 2
#define IDS_ERR_CREATEWINDOW 3
#define IDS_ERR_FULLSCREEN 5
#define IDS_ERR_PRIMARY 6
#define IDS_ERR_PANEL 8
#define IDS_ERR_SURFACE 9
#define IDS_ERR_CLIPPER 10
#define IDS_ERR_THREAD 11
#define IDS_ERR_GRAB 12

/* Texts of the blue screen. */
#define IDS_BSOD_TITLE 100
#define IDS_BSOD_LINE1 101
#define IDS_BSOD_LINE2 102
#define IDS_BSOD_LINE3 103

#endif
