// Resource and control ids of the two test tools. Plain macros: the resource
// scripts include this file too.
#pragma once

// Shell
#define IDS_APP_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDI_PROGRAM 130
#define IDC_ACCELERATORS 109
#define IDD_ABOUT 103
#define IDM_ABOUT 104

// Control page
#define IDD_CONTROL_PAGE 131
#define IDB_PAGE_BACKGROUND 134
#define IDD_DETAILS 135

#define IDC_LISTEN_PORT 1199
#define IDC_DEVICE_NAME 1200
#define IDC_DEVICE_PASSWORD 1201
#define IDC_READER_ADDRESS 1180
#define IDC_START 1016

#define IDC_CALL_SUBSTATION 1181
#define IDC_CALL_TAG 1178
#define IDC_CALL 1179
#define IDC_GREEN 1005
#define IDC_RED 1006
#define IDC_BUZZER 1007

#define IDC_SMS_SUBSTATION 1194
#define IDC_SMS_TAG 1193
#define IDC_SMS_NUMBER 1195
#define IDC_SMS_TEXT 1196
#define IDC_SMS_SEND 1197

#define IDC_DEVICE_STATE 1041
#define IDC_TAG_TOTAL 1043
#define IDC_OFFLINE_COUNT 1044
#define IDC_DETAILS 1198

#define IDC_PREV_PAGE 1042
#define IDC_NEXT_PAGE 1004

// Added beside the page's own controls: what the link is doing, below the
// status box, and which page of the table is shown, between the page buttons.
#define IDC_LINK_STATUS 1321
#define IDC_PAGE_INDICATOR 1322

#define IDT_PAGE_TICK 1
#define IDT_DETAILS_REFRESH 1

// Login settings of the dialing tool (its own addition to the system menu)
#define IDD_LOGIN_SETTINGS 140
#define IDC_LOGIN_NAME 1301
#define IDC_LOGIN_PASSWORD 1302
#define IDM_LOGIN_SETTINGS 0x0110

// Added to both tools: find, export, event log (system menu), the tag's trend
// window (a double-click on a row)
#define IDC_TOOL_ACCELERATORS 150
#define IDD_FIND_TAG 151
#define IDC_FIND_TAG 1311
#define IDC_FIND_SUBSTATION 1312
#define IDM_FIND_TAG 0x0120
#define IDM_EXPORT_TAGS 0x0130
#define IDM_EVENT_LOG 0x0140
#define IDT_FIND_MARK 2
#define IDT_EVENT_LOG 3
#define IDT_TREND_SAMPLE 1

// The diagnostics window (system menu); its template and controls in
// src/common/diagWindowIds.h
#define IDM_DIAGNOSTICS 0x0150
