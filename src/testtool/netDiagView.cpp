/*
 * Supplies the diagnostics window with the link's frames. Observer passes each frame to
 * netDiagViewTake, which copies its facts into a DiagEvent, chooses the advice its verdict calls
 * for and adds both to theLog. kSource bundles that log with the functions that attach and detach
 * the observer, word the counters and advice, and build packets for a capture. acceptedReader
 * carries the address of the last login over to later frames.
 */
#include "netDiagView.h"

#include <atomic>

#include "netCapture.h"
#include "netMessages.h"
#include "pageLink.h"
#include "pcapFormat.h"

namespace {

// An empty reason marks a verdict that is neither a drop nor a refusal; counters leaves it out of
// its second line.
struct VerdictText {
    const char* result;  // the list's 结果
    const char* reason;  // the counters' name of a drop or refusal
};
// Indexed by NetVerdict.
const VerdictText kVerdicts[NET_VERDICT_COUNT] = {
    {"已发送", ""},
    {"已接受", ""},
    {"丢弃：不足一帧", "不足一帧"},
    {"丢弃：帧头错误", "帧头错误"},
    {"丢弃：长度不符", "长度不符"},
    {"丢弃：校验错误", "校验错误"},
    {"丢弃：类型不符", "类型不符"},
    {"丢弃：不是已登录的读卡器", "非登录读卡器"},
    {"丢弃：尚未登录", "尚未登录"},
    {"丢弃：上报过短", "上报过短"},
    {"丢弃：分站号大于33", "分站号大于33"},
    {"丢弃：状态0x0E", "状态0x0E"},
    {"拒绝：设备名称不符", "设备名称不符"},
    {"拒绝：无法生成验证码", "无法生成验证码"},
    {"拒绝：应答长度错误", "应答长度错误"},
    {"拒绝：没有待验证的登录", "没有待验证的登录"},
    {"拒绝：验证码已过期", "验证码已过期"},
    {"拒绝：设备密码不符", "设备密码不符"},
    {"登录成功", ""},
    {"读卡器拒绝登录", "读卡器拒绝登录"},
    {"丢弃：超过一帧", "超过一帧"},
    {"拒绝：未知的设备名称", "未知设备名称"},
};

// Events carry the verdict as a plain int, so a code outside the table gives "?" and not a read
// past its end. The rows must follow the order of NetVerdict; a missing last row would hold null
// pointers, which counters dereferences.
const VerdictText& verdictText(int code) {
    static const VerdictText unknown = {"?", "?"};
    return code >= 0 && code < NET_VERDICT_COUNT ? kVerdicts[code] : unknown;
}

// The device name as the reader sent it, up to its first NUL, with control
// bytes shown as '?': the advice line is one line of text.
std::string printableName(const char* name) {
    std::string s;
    // A null name gives an empty text, and 64 bytes are the most taken. The cast matters where
    // char is signed: bytes from 0x80 up would be negative there and turn into '?'.
    for (const char* p = name; p && *p && s.size() < 64; ++p)
        s += static_cast<unsigned char>(*p) < 0x20 ? '?' : *p;
    return s;
}

std::string addressOf(const DiagEvent& e) { return diagAddressText(e.peerIp, e.peerPort); }

std::string typeOf(const DiagEvent& e) {
    // A datagram of 5 bytes or fewer gets no type name.
    return e.bytes.size() > 5 ? netDiagTypeName(e.listening, e.type) : "";
}

std::string resultOf(const DiagEvent& e) {
    std::string r = verdictText(e.code).result;
    // netDiagViewTake fills text for this verdict only, with the name the reader sent.
    if (e.code == int(NetVerdict::NameRefused)) r += "（" + e.text + "）";
    return r;
}

DiagLog theLog({addressOf, typeOf, resultOf});

// The reader that logged in last (ip << 16 | port, 0 none): the advice on
// frames from elsewhere names it. Written on the link's threads only.
std::atomic<uint64_t> acceptedReader{0};

// The window's observer of the session's link, beside any other.
class Observer final : public NetDiagObserver {
  public:
    void frame(const NetDiagFrame& f) override { netDiagViewTake(f); }
};
Observer observer;
std::atomic<bool> attached{false};

void attach() {
    // exchange returns the old value, so of repeated calls only the first adds the observer;
    // detach mirrors this.
    if (attached.exchange(true)) return;
    pageLink().diagAdd(&observer, false);
}
void detach() {
    if (!attached.exchange(false)) return;
    pageLink().diagRemove(&observer);
}

std::string counters(const DiagLog& log) {
    uint64_t received = 0;
    // Every verdict but Sent counts as something received. With 3 Accepted, 1 LoginAccepted, 2
    // drops and 5 Sent the line shows 6 received, 4 accepted and 5 sent.
    for (int v = 0; v < NET_VERDICT_COUNT; ++v)
        if (v != int(NetVerdict::Sent)) received += log.count(v);
    const uint64_t accepted =
        log.count(int(NetVerdict::Accepted)) + log.count(int(NetVerdict::LoginAccepted));
    std::string s = "收到 " + std::to_string(received) + "　接受 " + std::to_string(accepted) +
                    "　发送 " + std::to_string(log.count(int(NetVerdict::Sent)));
    std::string dropped;
    for (int v = 0; v < NET_VERDICT_COUNT; ++v) {
        const char* reason = verdictText(v).reason;
        if (!*reason || log.count(v) == 0) continue;
        dropped += (dropped.empty() ? "" : "，") + std::string(reason) + " " +
                   std::to_string(log.count(v));
    }
    return s + "\r\n丢弃或拒绝：" + (dropped.empty() ? "无" : dropped);
}

std::string advice(const DiagLog& log) {
    std::string a = log.advice();
    if (!a.empty()) return a;
    // The log's own advice came first; the text below stands only while nothing but Sent has been
    // counted.
    for (int v = 0; v < NET_VERDICT_COUNT; ++v)
        if (v != int(NetVerdict::Sent) && log.count(v)) return "";
    return "尚未收到读卡器的任何数据。";
}

// The datagram as it travelled, for a capture.
bool captureData(const DiagEvent& e, std::vector<uint8_t>* data) {
    // f borrows the event's bytes and serves only for this call. The event holds no address for
    // this tool's side, so netCaptureToolIp derives one from the peer's.
    NetDiagFrame f{};
    f.dir = e.dir == DiagDir::In ? NetDiagDir::In : NetDiagDir::Out;
    f.peer = NetAddr{e.peerIp, e.peerPort};
    f.localPort = e.localPort;
    f.bytes = e.bytes.data();
    f.len = e.bytes.size();
    *data = netCapturePacket(f, netCaptureToolIp(e.peerIp));
    return true;
}

// Filled by position, so the order has to match the members of DiagSource.
const DiagSource kSource = {&theLog,    attach, detach, counters, advice, PCAP_LINKTYPE_IPV4,
                            captureData};

}  // namespace

const DiagSource& netDiagSource() { return kSource; }

DiagLog& netDiagLog() { return theLog; }

void netDiagViewTake(const NetDiagFrame& f) {
    DiagEvent e;
    e.timeUs = f.timeUs;
    e.dir = f.dir == NetDiagDir::In ? DiagDir::In : DiagDir::Out;
    e.code = int(f.verdict);
    e.type = f.type;
    e.listening = f.listening;
    e.peerIp = f.peer.ip;
    e.peerPort = f.peer.port;
    e.localPort = f.localPort;
    // A dropped report is listed all the same: it is what the operator looks for.
    e.bulk = f.tagReport && (f.verdict == NetVerdict::Accepted || f.verdict == NetVerdict::Sent);

    // Verdicts without a case of their own go to the log with Keep and no text.
    DiagAdvice op = DiagAdvice::Keep;
    std::string text;
    // The port takes the low 16 bits and the address those above: ip 5 and port 80 give 0x50050.
    // Without the cast the shift would lose the upper half of a 32-bit address.
    const uint64_t from = uint64_t(f.peer.ip) << 16 | f.peer.port;
    switch (f.verdict) {
        case NetVerdict::NameRefused:
            e.text = printableName(f.name);
            op = DiagAdvice::Set;
            text = "读卡器的设备名称是“" + e.text + "”，与本机设置的设备名称不同。";
            break;
        case NetVerdict::AnswerWrongDigest:
            op = DiagAdvice::Set;
            text = "读卡器的登录应答不符：读卡器的设备密码与本机设置的设备密码不同。";
            break;
        case NetVerdict::AnswerExpired:
            op = DiagAdvice::Set;
            text = "读卡器的登录应答来得太迟，验证码已过期（10 秒）。";
            break;
        case NetVerdict::NotFromReader: {
            op = DiagAdvice::Set;
            text = "收到来自 " + diagAddressText(f.peer.ip, f.peer.port) +
                   " 的数据，不是已登录的读卡器";
            // 0 until a login has been accepted; the text then names the sender alone.
            const uint64_t reader = acceptedReader.load();
            if (reader) text += " " + diagAddressText(uint32_t(reader >> 16), uint16_t(reader));
            text += "。";
            break;
        }
        case NetVerdict::LoginRefused:
            op = DiagAdvice::Set;
            text = "读卡器拒绝登录：请检查登录设置中的设备名称和设备密码。";
            break;
        case NetVerdict::LoginAccepted:
            // Outlives the cleared advice, because a later NotFromReader frame names this reader.
            acceptedReader = from;
            op = DiagAdvice::Clear;
            break;
        case NetVerdict::Accepted:
            // The dialing role's login: the reader's answer with result 0.
            if (!f.listening && f.dir == NetDiagDir::In && f.type == LOGIN_ACK) {
                acceptedReader = from;
                op = DiagAdvice::Clear;
            }
            break;
        default:
            break;
    }
    // The bytes go in beside the event, since e.bytes is not filled here.
    theLog.add(e, f.bytes, f.len, op, text);
}
