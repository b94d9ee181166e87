// The control page's decisions as plain functions: number reading, the
// validation order with its messages, the light-mode code, and the texts the
// tag table and the details list show. The Win32 page and the console tool
// both call these.
#pragma once

#include <cstdint>
#include <string>

#include "tagRecord.h"

// Signed reading: blanks, optional sign, digits up to the first other
// character; no digits gives 0; saturates at the 32-bit limits.
int32_t pageReadSigned(const char* text);
// The same in unsigned 32-bit arithmetic: '-' negates modulo 2^32 and
// overflow gives 4294967295.
uint32_t pageReadUnsigned(const char* text);

// Light and buzzer code of the three check boxes; -1 when no light is chosen.
int lightModeFromChecks(bool green, bool red, bool buzzer);

// A refusal as the operator sees it. caption null: the system's own caption.
struct PageMessage {
    const char* text = nullptr;
    const char* caption = nullptr;
    bool infoIcon = false;
    bool refused() const { return text != nullptr; }
};

extern const char* const PAGE_CAPTION;  // "提示"
// A refusal with the page's caption.
PageMessage pageRefusal(const char* text);

// Longest texts the page reads from its inputs.
constexpr size_t PAGE_NUMBER_TEXT_MAX = 19;
constexpr size_t PAGE_NAME_TEXT_MAX = 31;
constexpr size_t PAGE_SMS_TEXT_MAX = 109;

// The listening port a text names: a whole decimal number 1..65535, blanks
// around it allowed; 0 for any other text.
int32_t pageListenPort(const char* text);

struct StartRequest {
    uint16_t port = 0;
};
PageMessage pageCheckListenStart(const char* port, const char* name, const char* password,
                                 StartRequest* out);

// What the operator is told when the listening port does not open
// (netServerOpen result 1 or 2); nothing for 0.
PageMessage pageLinkOpenFailure(int serverOpenResult);
// What the operator is told when the dialing socket does not open
// (netClientOpen result other than 0); nothing for 0.
PageMessage pageDialOpenFailure(int clientOpenResult);

struct CallRequest {
    int32_t substation = 0;
    uint32_t tagId = 0;
    int lightMode = 255;
};
PageMessage pageCheckCall(const char* tag, const char* substation, bool green, bool red,
                          bool buzzer, CallRequest* out);

struct SmsRequest {
    int32_t substation = 0;
    uint32_t tagId = 0;
    int32_t msgNo = 0;
};
PageMessage pageCheckSms(const char* tag, const char* substation, const char* msgNo,
                         SmsRequest* out);

// ---- what the tag table and the details list show ----
constexpr int TAG_COLUMNS = 7;
const char* tagDeviceStateText(int loggedIn);  // "已连接" / "未连接"
// "第 2/4 页": the page shown (pageIndex from 0) of the pages total records
// fill, an empty table being one page.
std::string tagPageIndicatorText(int total, int pageIndex);
void tagRowTexts(const TagRow& row, std::string texts[TAG_COLUMNS]);
bool tagRowExpired(const TagRow& row);
// Null for state 2 (no such substation: not listed).
const char* substationStateText(uint8_t state);
