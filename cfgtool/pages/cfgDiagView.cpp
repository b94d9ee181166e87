/*
 * Turns each event of the configuration link into an entry of one log and offers that log to a
 * diagnostics window through a table of functions. attach puts kSink in front of the sink
 * installed before; from then on an event goes through sinkEvent into cfgDiagViewTake, which sets
 * its direction and advice, and then on to the earlier sink. The counters and the advice are
 * worked out from the log's counts per kind. detach puts the earlier sink back.
 */
#include "cfgDiagView.h"

#include <atomic>
#include "cfgCapture.h"
#include "pcapFormat.h"

namespace {

// Indexed by CfgDiagKind.
const char* const kResults[CFG_DIAG_KIND_COUNT] = {
    "已发送",
    "已接收",
    "迟到的应答",
    "丢弃：校验错误",
    "丢弃：无法识别的数据",
    "丢弃：设备信息太短，没有读卡器类型",
    "打开串口",
    "打开串口失败",
    "关闭串口",
};

bool isPortEvent(int code) {
    return code == int(CfgDiagKind::PortOpened) || code == int(CfgDiagKind::PortOpenFailed) ||
           code == int(CfgDiagKind::PortClosed);
}

bool isFrame(int code) { return !isPortEvent(code) && code != int(CfgDiagKind::Dropped); }

std::string addressOf(const DiagEvent& e) { return e.text; }

std::string typeOf(const DiagEvent& e) {
    // A frame of 5 bytes or fewer gets an empty type; 6 is the shortest that shows one.
    return isFrame(e.code) && e.bytes.size() > 5 ? cfgDiagTypeName(e.type) : "";
}

std::string resultOf(const DiagEvent& e) {
    return e.code >= 0 && e.code < CFG_DIAG_KIND_COUNT ? kResults[e.code] : "?";
}

DiagLog theLog({addressOf, typeOf, resultOf});

// A sink installed before the window opened keeps being told.
std::atomic<const CfgDiagSink*> before{nullptr};

void sinkEvent(const CfgDiagEvent& e) {
    cfgDiagViewTake(e);
    // Loaded once, so that a detach between the test and the call cannot turn the pointer null.
    const CfgDiagSink* b = before.load();
    if (b && b->event) b->event(e);
}
const CfgDiagSink kSink = {sinkEvent};

void attach() {
    const CfgDiagSink* b = cfgDiagInstalled();
    // Attaching twice would store kSink as its own predecessor, and sinkEvent would then call
    // itself without end.
    if (b == &kSink) return;
    before = b;
    cfgDiagInstall(&kSink);
}
void detach() {
    // The earlier sink is back before the pointer is cleared, so an event in between still reaches
    // it.
    cfgDiagInstall(before.load());
    before = nullptr;
}

std::string counters(const DiagLog& log) {
    auto n = [&log](CfgDiagKind k) { return std::to_string(log.count(int(k))); };
    const uint64_t portEvents = log.count(int(CfgDiagKind::PortOpened)) +
                                log.count(int(CfgDiagKind::PortOpenFailed)) +
                                log.count(int(CfgDiagKind::PortClosed));
    return "发送 " + n(CfgDiagKind::Sent) + "　接收 " + n(CfgDiagKind::Received) + "　迟到 " +
           n(CfgDiagKind::LateReply) + "\r\n校验错误 " + n(CfgDiagKind::BadCrc) + "　丢弃 " +
           std::to_string(log.count(int(CfgDiagKind::Dropped)) +
                          log.count(int(CfgDiagKind::ShortInfo))) +
           "　串口事件 " + std::to_string(portEvents);
}

std::string advice(const DiagLog& log) {
    // The log's own advice goes first. The text below needs all five incoming counts at zero, so
    // sent frames and port events alone do not silence it.
    std::string a = log.advice();
    if (!a.empty()) return a;
    for (CfgDiagKind k : {CfgDiagKind::Received, CfgDiagKind::LateReply, CfgDiagKind::BadCrc,
                          CfgDiagKind::Dropped, CfgDiagKind::ShortInfo})
        if (log.count(int(k))) return "";
    return "尚未收到读卡器的任何数据。";
}

// The bytes with their direction header, for a capture; port events have none.
bool captureData(const DiagEvent& e, std::vector<uint8_t>* data) {
    // Borrows e's bytes, so c must not outlive this call.
    CfgDiagEvent c{};
    c.kind = CfgDiagKind(e.code);
    c.bytes = e.bytes.data();
    c.len = e.bytes.size();
    return cfgCaptureRecordData(c, data);
}

const DiagSource kSource = {&theLog,    attach, detach, counters, advice, PCAP_LINKTYPE_USER0,
                            captureData};

}  // namespace

const DiagSource& cfgDiagSource() { return kSource; }

DiagLog& cfgDiagLog() { return theLog; }

void cfgDiagViewTake(const CfgDiagEvent& c) {
    DiagEvent e;
    e.timeUs = c.timeUs;
    e.code = int(c.kind);
    e.type = c.type;
    e.dir = c.kind == CfgDiagKind::Sent ? DiagDir::Out
            : isPortEvent(e.code)       ? DiagDir::None
                                        : DiagDir::In;
    e.text = c.port ? c.port : "";
    // Kinds without a case, such as Sent or LateReply, keep the advice already shown; a good reply
    // clears it.
    DiagAdvice op = DiagAdvice::Keep;
    std::string text;
    switch (c.kind) {
        case CfgDiagKind::BadCrc:
            op = DiagAdvice::Set;
            text = "收到的数据帧校验错误：请检查串口线和读卡器的串口设置。";
            break;
        case CfgDiagKind::Dropped:
            op = DiagAdvice::Set;
            text = "收到无法识别的数据：请确认串口连接的是读卡器的配置口。";
            break;
        case CfgDiagKind::PortOpenFailed:
            op = DiagAdvice::Set;
            text = "无法打开串口 " + e.text + "：请确认串口存在且没有被其他程序占用。";
            break;
        case CfgDiagKind::Received:
            op = DiagAdvice::Clear;
            break;
        default:
            break;
    }
    theLog.add(e, c.bytes, c.len, op, text);
}
