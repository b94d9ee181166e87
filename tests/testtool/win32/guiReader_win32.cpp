/*
 * Encodes the reader's datagrams with the message types its role supplied and sends them to tool_,
 * which must be set beforehand; only the keep-alive waits for an answer.
 */
#include <gtest/gtest.h>

#include "guiReader.h"
#include "netMessages.h"

void Reader::sendTag(uint32_t tagId, uint8_t substation, uint8_t state, const Bytes& extra,
                     int8_t rssi) {
    // The encoder's return value then cuts the buffer to the used length.
    Bytes p(NET_LAYOUT_V4 + 6 + 7 + 1);
    p.resize(
        netTagReportEncode(p.data(), NET_LAYOUT_V4, tagId, substation, state, extra.data(), rssi));
    sock_.send(tool_, NET_VERSION_4, types_.tagReport, p);
}

void Reader::sendAnswer(uint8_t type) { sock_.send(tool_, NET_VERSION_4, type, Bytes()); }

void Reader::sendStates(const Bytes& states) {
    Bytes p(5 + states.size());
    p.resize(netSubstationListEncode(p.data(), 4, states.data(), uint8_t(states.size())));
    sock_.send(tool_, NET_VERSION_4, types_.keepAlive, p);
    Datagram ack;
    EXPECT_TRUE(sock_.receive(types_.keepAliveAck, &ack, 3000));
}
