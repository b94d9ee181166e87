/*
 * Turns a link event into the bytes of a capture record: the event's kind picks the direction and
 * the frame kind.
 */
#include "cfgCapture.h"

#include "pcapFormat.h"

bool cfgCaptureRecordData(const CfgDiagEvent& e, std::vector<uint8_t>* data) {
    bool received = true;
    uint8_t kind = PCAP_SERIAL_FRAME;
    switch (e.kind) {
        case CfgDiagKind::Sent:
            received = false;
            break;
        case CfgDiagKind::Received:
            break;
        case CfgDiagKind::BadCrc:
            kind = PCAP_SERIAL_BAD_CRC;
            break;
        case CfgDiagKind::Dropped:
        // Both kinds share one mark, so a capture does not tell them apart.
        case CfgDiagKind::ShortInfo:
            kind = PCAP_SERIAL_DROPPED;
            break;
        case CfgDiagKind::LateReply:
            kind = PCAP_SERIAL_LATE_REPLY;
            break;
        default:
            // Port events end here and leave *data untouched.
            return false;
    }
    *data = pcapSerialRecordData(received, kind, e.bytes, e.len);
    return true;
}
