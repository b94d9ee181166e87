#include "cfgFrame.h"
#include "cfgPageControls.h"
#include "serial.h"

namespace {

class SerialLink : public CfgPageLink {
  public:
    uint32_t probePorts() override { return serialProbePorts(); }
    bool open(const char* path) override { return serialOpen(path); }
    void close() override { serialClose(); }
    void sendRequest() override { cfgSendRequest(); }
    void sendFrame(const uint8_t* payload, int length) override { cfgSendFrame(payload, length); }
};

}  // namespace

CfgPageLink& cfgSerialLink() {
    static SerialLink link;
    return link;
}
