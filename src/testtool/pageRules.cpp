#include "pageRules.h"

#include <cstdio>

const char* const PAGE_CAPTION = "提示";

PageMessage pageRefusal(const char* text) {
    PageMessage m;
    m.text = text;
    m.caption = PAGE_CAPTION;
    return m;
}

namespace {

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    return p;
}

PageMessage checkSubstation(const char* text, int32_t* substation) {
    if (!*text) return pageRefusal("请输入分站号");
    *substation = pageReadSigned(text);
    if (*substation < 0) return pageRefusal("分站号不能小于0");
    if (*substation > 33) return pageRefusal("分站号不能大于33");
    return {};
}

}  // namespace

int32_t pageReadSigned(const char* text) {
    const char* p = skipBlanks(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Holding v at 2147483648, one past INT32_MAX, keeps the 64-bit sum from overflowing on
        // long input and still serves both limits: 2147483648 gives INT32_MAX, and -2147483648
        // gives INT32_MIN.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // saturated either way
    }
    if (negative) return v > INT32_MAX ? INT32_MIN : int32_t(-v);
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

uint32_t pageReadUnsigned(const char* text) {
    const char* p = skipBlanks(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + uint64_t(*p - '0');
        // Returns before the sign is applied, so 4294967296 and -4294967296 both give 4294967295.
        if (v > UINT32_MAX) return UINT32_MAX;
    }
    // A minus sign wraps modulo 2 to the 32nd: -1 gives 4294967295.
    return negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
}

// The buzzer adds 1 to an even base, which is 0 for green, 2 for red and 4 for both, so red with
// the buzzer is 3. The buzzer alone gives -1, which pageCheckCall refuses.
int lightModeFromChecks(bool green, bool red, bool buzzer) {
    if (green && red) return buzzer ? 5 : 4;
    if (green) return buzzer ? 1 : 0;
    if (red) return buzzer ? 3 : 2;
    return -1;
}

int32_t pageListenPort(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    int32_t port = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        port = port * 10 + (*p - '0');
        if (port > 65535) return 0;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return digits > 0 && *p == '\0' ? port : 0;
}

PageMessage pageCheckListenStart(const char* port, const char* name, const char* password,
                                 StartRequest* out) {
    if (!*port) return pageRefusal("云端端口不能为空");
    // Only a port the operator can name is listened on: letters, 0 or a
    // number past 65535 would bind a port the reader is never told.
    const int32_t p = pageListenPort(port);
    if (p == 0) return pageRefusal("云端端口格式不对");
    if (!*name) return pageRefusal("设备名称不能为空");
    if (!*password) return pageRefusal("设备密码不能为空");
    out->port = uint16_t(p);
    return {};
}

PageMessage pageLinkOpenFailure(int serverOpenResult) {
    switch (serverOpenResult) {
        case 0:
            return {};
        case 2:
            return pageRefusal("侦听端口已被占用");
        default:
            return pageRefusal("打开侦听端口失败");
    }
}

PageMessage pageDialOpenFailure(int clientOpenResult) {
    return clientOpenResult == 0 ? PageMessage{} : pageRefusal("打开网络端口失败");
}

PageMessage pageCheckCall(const char* tag, const char* substation, bool green, bool red,
                          bool buzzer, CallRequest* out) {
    if (!*tag) return pageRefusal("请输入要呼叫的标签ID");
    out->tagId = pageReadUnsigned(tag);
    PageMessage m = checkSubstation(substation, &out->substation);
    if (m.refused()) return m;
    out->lightMode = lightModeFromChecks(green, red, buzzer);
    if (out->lightMode < 0) {
        // Not made by pageRefusal: this message sets the information icon and leaves the caption
        // at its default.
        m.text = "请选择一种灯模式";
        m.infoIcon = true;
        return m;
    }
    return {};
}

PageMessage pageCheckSms(const char* tag, const char* substation, const char* msgNo,
                         SmsRequest* out) {
    if (!*tag) return pageRefusal("请输入要接收短消息的标签ID");
    out->tagId = pageReadUnsigned(tag);
    PageMessage m = checkSubstation(substation, &out->substation);
    if (m.refused()) return m;
    if (!*msgNo) return pageRefusal("请输入短信编号");
    out->msgNo = pageReadSigned(msgNo);
    if (out->msgNo < 0) return pageRefusal("短信编号不能小于0");
    if (out->msgNo > 40000) return pageRefusal("短信编号不能大于40000");
    return {};
}

const char* tagDeviceStateText(int loggedIn) { return loggedIn ? "已连接" : "未连接"; }

std::string tagPageIndicatorText(int total, int pageIndex) {
    const int pages = total > 0 ? (total + TAG_PAGE_ROWS - 1) / TAG_PAGE_ROWS : 1;
    const int shown = pageIndex < 0 ? 1 : pageIndex >= pages ? pages : pageIndex + 1;
    return "第 " + std::to_string(shown) + "/" + std::to_string(pages) + " 页";
}

bool tagRowExpired(const TagRow& row) { return row.distanceCm == 0xFFFF; }

void tagRowTexts(const TagRow& row, std::string texts[TAG_COLUMNS]) {
    char b[64];
    std::snprintf(b, sizeof b, "%d", row.index + 1);
    texts[0] = b;
    std::snprintf(b, sizeof b, "%d", row.substation);
    texts[1] = b;
    std::snprintf(b, sizeof b, "%u", row.tagId);
    texts[2] = b;
    texts[3] = (row.state & 1) ? "欠压" : "正常";
    // The caller may reuse the array from row to row, and the loop below only appends, so the old
    // text has to go first.
    texts[4].clear();
    // The top three bits of state count the extra bytes, at most 7. With state 0x41 the count is 2
    // and bit 0 is set, so extra bytes 0a and ff are shown as "0a ff" and the column before reads
    // 欠压.
    for (int i = 0; i < (row.state >> 5); ++i) {
        std::snprintf(b, sizeof b, "%02x ", row.extra[i]);
        texts[4] += b;
    }
    // Takes off the blank after the last byte. The test is needed because pop_back on an empty
    // string is undefined.
    if (!texts[4].empty()) texts[4].pop_back();
    if (tagRowExpired(row)) {
        texts[5].clear();
    } else {
        std::snprintf(b, sizeof b, "%d / %d", row.maxRssi, row.distanceCm);
        texts[5] = b;
    }
    std::snprintf(b, sizeof b, "%d", row.activeCount);
    texts[6] = b;
}

// Returns null for state 2, which has no text, so a caller must test the result before using it as
// a string.
const char* substationStateText(uint8_t state) {
    switch (state) {
        case 0:
            return "正常";
        case 1:
            return "天线未连接";
        case 2:
            return nullptr;
        case 3:
            return "正常，但读卡器拥堵";
        default:
            return "其他故障";
    }
}
