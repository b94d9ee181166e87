// Resource and control ids of sorvanta-cfg. Plain macros: the resource script
// includes this file too.
#pragma once

// Shell
#define IDS_CFG_TITLE 101
#define IDS_CFG_CLASS 102
#define IDI_CFG_LARGE 102
#define IDI_CFG_SMALL 103

// Page templates
#define IDD_PORT_PAGE 103
#define IDD_RS485_PAGE 105
#define IDD_WIFI_PAGE 107
#define IDD_SINGLE_ANTENNA_PAGE 111

// The eye pictures of both passwords
#define IDB_EYE_VISIBLE 109
#define IDB_EYE_MASKED 110

// Controls of the pages
#define IDC_PORT_LIST 1001
#define IDC_PORT_BUTTON 1002
#define IDC_APPLY 1004
#define IDC_VERSION 1005
#define IDC_GATEWAY 1007
#define IDC_SUBNET_MASK 1008
#define IDC_IP_ADDRESS 1009
#define IDC_WIFI_NAME 1010
#define IDC_WIFI_PASSWORD 1011
#define IDC_DHCP 1012
#define IDC_ANTENNA0_BAUD 1013
#define IDC_ANTENNA1_BAUD 1014
#define IDC_DUAL_ANTENNA 1015
#define IDC_MODE 1016
#define IDC_DEVICE_LABEL 1017
#define IDC_PASSWORD_LABEL 1018
#define IDC_DEVICE 1019
#define IDC_DEVICE_PASSWORD 1020
#define IDC_EYE 1021
#define IDC_PLATFORM_IP 1022
#define IDC_PLATFORM_PORT 1023
#define IDC_PLATFORM_IP_LABEL 1024
#define IDC_PLATFORM_PORT_LABEL 1025
#define IDC_DUAL_WARNING 1026
#define IDC_RS485_BAUD 1027
// The eye of the WIFI password: an addition beside edit 1011
#define IDC_WIFI_EYE 1028

// Timer of every page
#define IDT_REPLY 1

// Mode-0 login settings (an item of the main window's system menu)
#define IDD_WAIT_LOGIN 120
#define IDC_WAIT_LOGIN_NAME 1101
#define IDC_WAIT_LOGIN_PASSWORD 1102
#define IDM_WAIT_LOGIN 0x0120

// Profiles (items of the main window's system menu)
#define IDM_SAVE_PROFILE 0x0130
#define IDM_LOAD_PROFILE 0x0140

// The diagnostics window (system menu); its template and controls in
// src/common/diagWindowIds.h
#define IDM_DIAGNOSTICS 0x0150
