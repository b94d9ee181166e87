// Ids of the diagnostics window, the same in every GUI program. Plain macros:
// the resource scripts include this file too.
#pragma once

#define IDD_DIAGNOSTICS 160
#define IDC_DIAG_COUNTERS 1401
#define IDC_DIAG_ADVICE 1402
#define IDC_DIAG_LIST 1403
#define IDC_DIAG_HEX 1404
#define IDC_DIAG_PAUSE 1405
#define IDC_DIAG_CLEAR 1406
#define IDC_DIAG_COPY 1407
#define IDC_DIAG_TAGS 1408
#define IDC_DIAG_SAVE 1409
#define IDT_DIAG_REFRESH 1
